#pragma once

#include <string>
#include <vector>

class CGDXDoc;

// A definition file of the product directory that the user can choose as the transmission
// type: its file name and the three [ApplicationID] values read without loading it.
struct DefinitionChoice {
    std::string fileName;
    std::string logicalName;
    std::string transmissionType;
    std::string description;
};

// The selectable definitions of a product directory: every "*.def" file whose [ApplicationID]
// names a transmission type, in file name order.
std::vector<DefinitionChoice> ListDefinitionFiles(const std::string& productDirectory);

// Makes `choice` the document's definition: identity from the choice, the file loaded from the
// product directory, variables cleared (level 0), [ApplicationID] read, [Declarations] parsed
// with the document's fresh-calibration flag as rebuild flag, views rebuilt, document modified.
// False, changing nothing, when the file cannot be read.
bool LoadChosenDefinition(CGDXDoc& doc, const DefinitionChoice& choice);

// A controller's first contact: identifies it (as `doc.IdentifyController(0, true)`) and, when
// no transmission type is chosen yet, makes the product's first selectable definition the
// calibration, unmodified. False when the controller did not answer.
bool StartWithController(CGDXDoc& doc);
