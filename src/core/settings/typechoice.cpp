/*
 * Supplies what the Transmission Type page shows: the list's label, the entry that stands for the
 * loaded definition, and the picture, description and help of the current instance. The label
 * lookup moves the definition reader to the [ApplicationID] section, whereas ReadInstanceDetails
 * reads from whatever section is current, so the caller must select the instance first.
 */
#include "settings/typechoice.h"

#include "controls/controltexts.h"
#include "controls/executepath.h"
#include "document/gdxdoc.h"
#include "settings/sectioninstances.h"
#include "settings/settingstexts.h"

#include <algorithm>

namespace {

constexpr std::size_t TypePrefixLength = 4;

// An empty string agrees with nothing, as n is then 0. "ABCD12" agrees with "ABCD34", and "AB"
// agrees with "ABCD" because just two characters are compared.
bool sameTypePrefix(const std::string& a, const std::string& b) {
    const std::size_t n = std::min({TypePrefixLength, a.size(), b.size()});
    return n > 0 && a.compare(0, n, b, 0, n) == 0;
}

} // namespace

std::string TransmissionTypeLabel(CGDXDoc& doc, const std::string& pageTitle) {
    DefinitionText& definition = doc.definition();
    std::string title;
    if (definition.FindSection(SettingsText::TransmissionTypeHeader) &&
        definition.ReadEntryText("MasterComboTitle", title, MasterTitleLength, SectionHeadScope))
        return title;
    return ChooseTitle(pageTitle);
}

TypeMatch MatchTransmissionType(const std::vector<DefinitionChoice>& choices, CGDXDoc& doc) {
    const ApplicationIdentity& id = doc.identity();
    const int count = std::min(static_cast<int>(choices.size()), MaxListedDefinitions);
    for (int i = 0; i < count; ++i)
        if (!id.logicalName.empty() &&
            choices[static_cast<std::size_t>(i)].logicalName == id.logicalName)
            return {i, false};
    // A separate pass, so an exact LogicalName further down the list wins over an earlier entry
    // that agrees by type alone.
    for (int i = 0; i < count; ++i)
        if (sameTypePrefix(choices[static_cast<std::size_t>(i)].transmissionType,
                           id.transmissionType))
            return {i, true};
    return {};
}

InstanceDetails ReadInstanceDetails(CGDXDoc& doc) {
    const DefinitionText& definition = doc.definition();
    InstanceDetails details;
    std::string picture;
    if (definition.ReadEntry("DisplayPic", picture, SectionHeadScope)) {
        details.picturePath = ExecutePathInAppDir(doc.appDir(), picture);
        // An empty path means two things, no picture named or one refused; this flag tells them
        // apart.
        details.pictureRefused = !details.picturePath.has_value();
    }
    definition.ReadEntry("Description", details.description, SectionHeadScope, "");
    std::string help;
    if (definition.ReadEntry("HelpText", help, SectionHeadScope))
        details.helpText = HelpTextWithLineBreaks(help);
    return details;
}
