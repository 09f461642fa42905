/*
 * Turns the [DataItems] section of a definition into item structures and picks those the live
 * engine keeps. ForEachDataItemBlock moves the shared reader from block to block, has
 * ReadDataItemBlock read the keys where it stands, and hands the result to a visitor.
 * ReadMonitorDataItems passes such a visitor, which adds the stored dashboard state and the log
 * test, drops unused items and numbers the rest. The reader's position is the state they depend
 * on, so a block has to be found before its keys are read.
 */
#include "items/dataitems.h"

#include "base/settingsstore.h"
#include "definition/definitionlimits.h"
#include "definition/definitiontext.h"

#include <cstdio>

namespace {

// The result points into the characters of `s` and must not outlive them.
std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Matches case-sensitively; `known` alone tells an unrecognised word from a real NumericValue.
int kindOf(std::string_view head, bool& known) {
    known = true;
    if (head == "NumericValue")
        return NumericValue;
    if (head == "EnumeratedText")
        return EnumeratedText;
    if (head == "PRNDLDisplay")
        return PRNDLDisplay;
    if (head == "IntegerValue")
        return IntegerValue;
    known = false; // shown as a number
    return NumericValue;
}

} // namespace

// "%.1f = X*2" gives format "%.1f" and formula "X*2"; "=X" has its sign at position 0 and stays
// whole as the formula. `text` must not view `format`, which is overwritten before the formula is
// cut out.
void SplitDisplayFormula(std::string_view text, std::string& format, std::string& formula) {
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos && equals > 0) {
        std::string_view before = text.substr(0, equals);
        const std::size_t last = before.find_last_not_of(' ');
        format = std::string(last == std::string_view::npos ? std::string_view{}
                                                            : before.substr(0, last + 1));
        formula = std::string(trimmed(text.substr(equals + 1)));
        return;
    }
    format.clear();
    formula = std::string(trimmed(text));
}

DataItemBlock ReadDataItemBlock(const DefinitionText& d, std::string_view head) {
    DataItemBlock item;
    item.kind = kindOf(head, item.knownKind);
    d.ReadEntryText("LogicalName", item.logicalName, MaxLogicalNameLength, BlockScope, "");
    d.ReadEntryText("DisplayName", item.displayName, MaxDisplayNameLength, BlockScope, "");
    std::int32_t value = 0;
    d.ReadEntryInt("DefMonState", value, BlockScope, 0);
    item.defMonState = value;
    // Back to the default before the next read, so nothing of the previous key can remain.
    value = 0;
    d.ReadEntryInt("DefLogState", value, BlockScope, 0);
    item.defLogState = value;
    value = 1;
    d.ReadEntryInt("NumTicks", value, BlockScope, 1);
    item.numTicks = value;
    d.ReadEntryFloat("MinValue", item.minValue, BlockScope, 0.0f);
    d.ReadEntryFloat("MaxValue", item.maxValue, BlockScope, 255.0f);
    d.ReadEntry("MinErrorTxt", item.minErrorText, BlockScope, "eL");
    d.ReadEntry("MaxErrorTxt", item.maxErrorText, BlockScope, "eH");
    std::string displayFormula;
    d.ReadEntry("DisplayFormula", displayFormula, BlockScope, "");
    SplitDisplayFormula(displayFormula, item.outputFormat, item.formula);
    d.ReadEntryText("CrosshairMode", item.crosshairMode, ItemLimits::CrosshairModeLength,
                    BlockScope, "");
    d.ReadEntry("CrosshairFormula", item.crosshairFormula, BlockScope, "");
    // The position in enumTexts equals the number in the key, which the display relies on when it
    // indexes by value. Reading therefore ends at the first absent key: with EnumText0, EnumText1
    // and EnumText3 only two texts are kept.
    if (item.kind == EnumeratedText) {
        std::string text;
        char key[24];
        for (std::size_t i = 0; i < ItemLimits::MaxEnumTexts; ++i) {
            std::snprintf(key, sizeof key, "EnumText%zu", i);
            if (!d.ReadEntryText(key, text, ItemLimits::EnumTextLength, BlockScope))
                break;
            item.enumTexts.push_back(text);
        }
    }
    return item;
}

// The visitor gets a temporary and must copy what it keeps. Stopping early still returns true, as
// the result only reports the section.
bool ForEachDataItemBlock(DefinitionText& definition,
                          const std::function<bool(const DataItemBlock&)>& visit) {
    if (!definition.FindSection("[DataItems]"))
        return false;
    std::string head;
    for (bool more = definition.FindBlock("DataItem", head, false); more;
         more = definition.FindBlock("DataItem", head, true)) {
        if (!visit(ReadDataItemBlock(definition, head)))
            break;
    }
    return true;
}

int DashboardStateOf(const SettingsStore& settings, const DataItemBlock& item) {
    return settings.getInt(DashboardItemsSection, item.logicalName, item.defMonState);
}

// Dashboard and log slots count independently. At level 2, items with (dashboard state,
// DefLogState) of (1,0), (0,2) and (1,1) get dashboard slots 0, none, 1 and log slots none, 0, 1.
std::vector<DataItem> ReadMonitorDataItems(DefinitionText& definition,
                                           const SettingsStore& settings, int dataLevel,
                                           bool* sectionFound) {
    std::vector<DataItem> items;
    int shown = 0;
    int logged = 0;
    const bool found = ForEachDataItemBlock(definition, [&](const DataItemBlock& block) {
        DataItem item;
        // Fills only the base part; both slots stay NoSlot unless assigned below.
        static_cast<DataItemBlock&>(item) = block;
        item.dashboardState = DashboardStateOf(settings, block);
        const bool isLogged = LoggedAtLevel(block, dataLevel);
        if (item.dashboardState == 0 && !isLogged && block.crosshairMode.empty())
            return true; // neither shown, logged nor moving the crosshair: no slot
        if (item.dashboardState != 0)
            item.dashboardSlot = shown++;
        if (isLogged)
            item.logSlot = logged++;
        item.tickCounter = item.numTicks;
        items.push_back(std::move(item));
        // Ends the walk once the list is full; skipped blocks do not count towards the capacity.
        return items.size() < ItemLimits::MaxDataItems;
    });
    if (sectionFound != nullptr)
        *sectionFound = found;
    return items;
}
