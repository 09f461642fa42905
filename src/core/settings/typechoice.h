#pragma once

#include "document/definitionchoice.h"

#include <optional>
#include <string>
#include <vector>

class CGDXDoc;

// The Transmission Type page: the product directory's definition files listed by the
// transmission type their [ApplicationID] names, the entry that stands for the loaded
// definition, and the details (picture and description) shown beside the list.

// The definition files a Transmission Type page lists.
inline constexpr int MaxListedDefinitions = 50;

// The label of the list: the loaded definition's [ApplicationID] MasterComboTitle, else
// "Choose <page title>:".
std::string TransmissionTypeLabel(CGDXDoc& doc, const std::string& pageTitle);

// Which entry stands for the loaded definition.
struct TypeMatch {
    int entry = -1;    // -1: none
    bool load = false; // the entry agrees by transmission type only: load it
};
// The first entry with the document's LogicalName; else the first whose transmission type
// agrees with the document's in its first four characters (fewer when either is shorter, at
// least one), to be loaded; else none.
TypeMatch MatchTransmissionType(const std::vector<DefinitionChoice>& choices, CGDXDoc& doc);

// The current instance's details beside a master combo (SectionHeadScope of the current
// section): DisplayPic, Description and HelpText.
struct InstanceDetails {
    std::optional<std::string> picturePath; // inside the application directory, when named
    std::string description;
    std::optional<std::string> helpText; // line breaks made
    bool pictureRefused = false;         // named, but leading out of the application directory
};
InstanceDetails ReadInstanceDetails(CGDXDoc& doc);
