#pragma once

#include <string>
#include <vector>

class DefinitionText;

// Which pages a settings sheet shows: one per "Tab<n>" entry of the definition's
// "[ConfigurationDialog]" (System Settings) or "[QuickTuneDialog]" (Initial Setup wizard), the
// section "[<value>]" with the title "Text<n>" and the help text "HelpText<n>". Without the
// section the sheet offers the Transmission Type page alone (System Settings adds two blank
// placeholder tabs), so that a definition can be chosen.

enum class SheetMode { SystemSettings, InitialSetup };

struct SettingsPageSpec {
    std::string sectionHeader; // brackets included; empty for a placeholder page
    std::string title;
    std::string helpText;

    bool placeholder() const { return sectionHeader.empty(); }
    // The page that lists the product directory's definitions ("[ApplicationID]").
    bool transmissionType() const;
};

inline constexpr int MaxSheetPages = 20;
inline constexpr int PlaceholderTitleLength = 70;

// The pages to add to a sheet that holds `existingPages` already (0 when it is built, its
// page count when its pages are rebuilt; page 0 is then kept and tabs are read from 1 on).
// Tabs are read from their first number up to 19, stopping at the first number without entry.
std::vector<SettingsPageSpec> PlanSheetPages(DefinitionText& definition, SheetMode mode,
                                             int existingPages);
