#pragma once

#include "items/itemlimits.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class DefinitionText;
class SettingsStore;

// How a data item's value is shown: the word after "DataItem" in the block head.
enum DataItemKind : int {
    NumericValue = 0,   // the formula's value with the output format
    EnumeratedText = 1, // one of the item's enumerated texts
    PRNDLDisplay = 2,   // a gear position text of the raw value's low byte
    IntegerValue = 3,   // the raw value as an integer with the output format
};

// Settings section holding each item's dashboard state under its logical name.
inline constexpr const char* DashboardItemsSection = "Dashboard Data Items";

// What one DataItem block of [DataItems] says (keys read in its block scope).
struct DataItemBlock {
    int kind = NumericValue;
    bool knownKind = true;   // the head word is one of the four
    std::string logicalName; // up to 50 characters
    std::string displayName; // up to 80
    int defMonState = 0;
    int defLogState = 0;
    int numTicks = 1;
    float minValue = 0.0f;
    float maxValue = 255.0f;
    std::string minErrorText = "eL";
    std::string maxErrorText = "eH";
    std::string outputFormat;  // printf-style, from DisplayFormula before its "="
    std::string formula;       // DisplayFormula after its "=", trimmed
    std::string crosshairMode; // up to 10 characters
    std::string crosshairFormula;
    std::vector<std::string> enumTexts; // EnumeratedText only: up to 12 of up to 9 characters
};

// A data item as the live engine keeps it.
struct DataItem : DataItemBlock {
    int dashboardState = 0;
    int dashboardSlot = ItemLimits::NoSlot;
    int logSlot = ItemLimits::NoSlot;
    int tickCounter = 1;
    // False when the formula cannot be computed away from the main thread (a memory reference
    // or a name that does not resolve); the live viewer then gets it as missing.
    bool feedsViewer = true;

    bool logged() const { return logSlot >= 0; }
};

// Splits a DisplayFormula at its first "=" when that stands after the first character: the
// format is the text before it without trailing blanks, the formula the text after it,
// trimmed. Otherwise the whole text, trimmed, is the formula and the format is empty.
void SplitDisplayFormula(std::string_view text, std::string& format, std::string& formula);

// Reads the DataItem block the definition reader stands in; `head` is the word after
// "DataItem".
DataItemBlock ReadDataItemBlock(const DefinitionText& definition, std::string_view head);

// Calls `visit` for every DataItem block of [DataItems], in order, with the reader standing in
// that block, until it returns false. False when the definition has no [DataItems] section.
bool ForEachDataItemBlock(DefinitionText& definition,
                          const std::function<bool(const DataItemBlock&)>& visit);

// The dashboard state of an item: the stored setting, else its DefMonState.
int DashboardStateOf(const SettingsStore& settings, const DataItemBlock& item);

// Whether an item is logged (and plotted by the data viewer) at the user's data level.
inline bool LoggedAtLevel(const DataItemBlock& item, int dataLevel) {
    return item.defLogState > 0 && item.defLogState <= dataLevel;
}

// The live engine's items: those shown on the dashboard, logged at `dataLevel` or with a
// crosshair mode, at most 100, with their dashboard and log slots numbered in order.
std::vector<DataItem> ReadMonitorDataItems(DefinitionText& definition,
                                           const SettingsStore& settings, int dataLevel,
                                           bool* sectionFound = nullptr);
