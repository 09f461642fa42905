/*
 * Plans the list of pages for a settings sheet from the definition's dialog section, or a built-in
 * list when that section is absent. The section found first stays current while the numbered tab
 * entries are read from it.
 */
#include "settings/sheetpages.h"

#include "definition/definitiontext.h"
#include "settings/settingstexts.h"

namespace {

SettingsPageSpec transmissionTypePage() {
    return {SettingsText::TransmissionTypeHeader, SettingsText::TransmissionTypeTitle,
            SettingsText::TransmissionTypeHelp};
}

SettingsPageSpec placeholderPage() {
    // The empty section header is what marks a placeholder; the blanks only give its tab a width.
    return {"", std::string(PlaceholderTitleLength, ' '), ""};
}

} // namespace

bool SettingsPageSpec::transmissionType() const {
    return sectionHeader == SettingsText::TransmissionTypeHeader;
}

std::vector<SettingsPageSpec> PlanSheetPages(DefinitionText& definition, SheetMode mode,
                                             int existingPages) {
    const bool wizard = mode == SheetMode::InitialSetup;
    std::vector<SettingsPageSpec> pages;
    if (!definition.FindSection(wizard ? "[QuickTuneDialog]" : "[ConfigurationDialog]")) {
        // A sheet keeps its page 0, which is the Transmission Type page already.
        if (existingPages == 0)
            pages.push_back(transmissionTypePage());
        if (!wizard) {
            pages.push_back(placeholderPage());
            pages.push_back(placeholderPage());
        }
        return pages;
    }
    // Starting at 1 leaves out Tab0 when the sheet keeps its page 0, so that page isn't added
    // twice.
    for (int n = existingPages > 0 ? 1 : 0; n < MaxSheetPages; ++n) {
        const std::string number = std::to_string(n);
        std::string tab;
        // A gap ends the list: with Tab0, Tab1 and Tab3 present, Tab3 is not reached.
        if (!definition.ReadEntry("Tab" + number, tab, SectionScope))
            break;
        SettingsPageSpec page;
        page.sectionHeader = "[" + tab + "]";
        // A missing title or help text becomes empty and does not drop the page.
        definition.ReadEntry("Text" + number, page.title, SectionScope, "");
        definition.ReadEntry("HelpText" + number, page.helpText, SectionScope, "");
        // A Transmission Type tab without help of its own explains the list as the built-in
        // page does.
        if (page.transmissionType() && page.helpText.empty())
            page.helpText = SettingsText::TransmissionTypeHelp;
        pages.push_back(std::move(page));
    }
    return pages;
}
