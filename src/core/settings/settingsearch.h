#pragma once

#include <string>
#include <string_view>
#include <vector>

class CGDXDoc;

// Finding a setting of a sheet by the words of its label or help text: every word of the
// query (case ignored) must occur in the option's DisplayName or HelpText. The options are
// read from the definition as the pages would build them (the instance each page shows),
// without building anything, so the search leaves the calibration alone.

struct SettingsSearchPage {
    std::string sectionHeader; // empty: a placeholder page, never searched
    std::string instanceName;  // the instance the page shows (empty: the first)
    std::string title;
    std::string helpText;
    bool transmissionType = false;
};

struct SettingMatch {
    int page = -1;
    std::string logicalName; // the option; empty for the page's master combo
    std::string label;
    bool master = false;
};

// Matches in page order and, within a page, the master combo first, then the options in text
// order. An empty query (no word) matches nothing. The definition reader's position is kept.
std::vector<SettingMatch> FindSettings(CGDXDoc& doc, const std::vector<SettingsSearchPage>& pages,
                                       std::string_view query);
