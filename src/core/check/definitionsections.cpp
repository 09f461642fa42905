// DefinitionCheck: the sections read by the live engine, the tuning graph and the settings
// pages.

#include "check/definitioncheck.h"

#include "base/scannumber.h"
#include "calibration/calibrationlimits.h"
#include "graph/graphlimits.h"
#include "items/dataitems.h"
#include "items/itemlimits.h"
#include "live/faultmodel.h"
#include "live/livelimits.h"
#include "log/logformat.h"
#include "shift/shiftkeys.h"

#include <algorithm>

namespace {

// Displays the dashboard holds, rows of the graph controls bar, controls of one settings page.
constexpr int MaxDashboardDisplays = 50;
constexpr int MaxGraphBarRows = 35;
// A count equal to a limit still passes; checkOptions compares with > once it has walked the
// controls of one section.
constexpr int MaxPageEditBoxes = 15;
constexpr int MaxPageTextBoxes = 10;
constexpr int MaxPageButtons = 20;
constexpr int MaxPageComboBoxes = 9;
// Tabs a settings dialog reads.
constexpr int MaxDialogTabs = 20;

// Where the fault words of the live frame of type 45 lie in the live frame buffer.
constexpr int FaultFrameStart = 64;
// One past the last byte, so a group 16 bits wide at offset 126 ends at 128 and fits, while one at
// 127 ends at 129 and is reported.
constexpr int FaultFrameEnd = 128;

// checkDataItems passes each of these to entry before its own tests and drops the results; the
// numbered EnumText keys are looked up there one by one.
const char* const DataItemKeys[] = {"LogicalName",    "DisplayName",   "DefMonState",
                                    "DefLogState",    "NumTicks",      "MinValue",
                                    "MaxValue",       "MinErrorTxt",   "MaxErrorTxt",
                                    "DisplayFormula", "CrosshairMode", "CrosshairFormula"};

// Indexed by the same constants as TraceAttributes::formulas, from StoreToIntFormula to
// ProxyFormula, so the order here must match theirs. Otherwise checkTrace would check one formula
// and name another.
const char* const TraceFormulaKeys[] = {"StoreToIntFormula", "IntToStoreFormula",
                                        "DispToIntFormula", "IntToDispFormula", "ProxyFormula"};

// The number is appended without padding: numbered("EnumText", 0) gives "EnumText0".
std::string numbered(const char* key, int n) {
    return key + std::to_string(n);
}

// Returns a string of its own, so the result can be stored or compared after the view it came from
// is gone.
std::string trimmed(std::string_view text) {
    return std::string(scan::trimBlanks(text));
}

// A name from the file as messages show it: cut as the logical-name readers cut it.
std::string nameOf(std::string text) {
    // The minimum keeps resize from lengthening a short name, which would pad it with NUL
    // characters.
    text.resize(std::min(text.size(), MaxLogicalNameLength));
    return text;
}

} // namespace

// --- [DataItems] ---------------------------------------------------------------------------------

void DefinitionCheck::checkDataItems() {
    DefinitionText& d = doc_.definition();
    std::set<std::string> names;
    std::set<int> roles;
    int items = 0;
    int shown = 0;
    int plotted = 0;
    // The lambda runs once for each block and adds to the names, roles and counters declared
    // above, so repeats are found across the whole section and the totals are compared after the
    // walk.
    const bool found = ForEachDataItemBlock(d, [&](const DataItemBlock& item) {
        const std::size_t position = scopeStart(BlockScope);
        const std::string what = "DataItem " + item.logicalName;
        ++items;
        // The two states count differently: a DefMonState other than 0 counts as shown, a negative
        // one too, but DefLogState counts as plotted only above 0.
        shown += item.defMonState != 0;
        plotted += item.defLogState > 0;
        for (const char* key : DataItemKeys)
            entry(key, BlockScope);
        // An empty name is reported without entering the set. Of two items with the same name the
        // first stays silent and the second is reported, because its insert fails.
        if (item.logicalName.empty() || !names.insert(item.logicalName).second)
            problem(position, what + ": missing or repeated LogicalName");
        if (item.displayName.find(',') != std::string::npos)
            problem(position, what + ": a comma in DisplayName breaks the CSV export");
        if (!item.knownKind)
            problem(position, what + ": not NumericValue, EnumeratedText, PRNDLDisplay or "
                                     "IntegerValue (shown as a number)");
        // The raw entry supplies the position for messages, while the formula that is checked is
        // the one already split from its format in item. checkFormula fills live, which the next
        // two tests read.
        const auto formula = entry("DisplayFormula", BlockScope);
        LiveUse live;
        if (!formula || item.formula.empty())
            problem(position, what + ": no DisplayFormula");
        else
            checkFormula(item.formula, positionOf(*formula), what + " DisplayFormula", &live);
        // Asking for the entry first keeps a block that has no DisplayFormula at all from getting
        // this second message.
        if (formula && !live.used)
            problem(position, what + ": DisplayFormula reads no live value");
        if (item.defLogState > 0 && live.beyondLogRecord)
            problem(position, what + ": logged, but reads beyond the " +
                                  std::to_string(LogFormat::RecordSize) + " bytes of a log record");
        if (item.kind == NumericValue)
            checkRealFormat(item.outputFormat, position, what + " DisplayFormula");
        if (item.kind == IntegerValue) {
            // A sample integer: checkFormat compares the conversions in the format with the kinds
            // of the arguments listed here.
            const FormatArg args[] = {FormatArg::Integer(7)};
            checkFormat(item.outputFormat, args, position, what + " DisplayFormula");
        }
        if (item.kind == EnumeratedText) {
            // Runs one index past the last one allowed, so the text that is one too many has its
            // length checked as well. The length is taken without surrounding blanks.
            for (int n = 0; n < static_cast<int>(ItemLimits::MaxEnumTexts) + 1; ++n)
                if (const auto text = entry(numbered("EnumText", n), BlockScope);
                    text && scan::trimBlanks(*text).size() > ItemLimits::EnumTextLength)
                    problem(positionOf(*text), what + ": EnumText longer than " +
                                                   std::to_string(ItemLimits::EnumTextLength) +
                                                   " characters");
            // Allowed indexes are 0 to MaxEnumTexts - 1, so an entry numbered MaxEnumTexts by
            // itself proves that there are too many.
            if (item.enumTexts.empty() ||
                entry(numbered("EnumText", ItemLimits::MaxEnumTexts), BlockScope))
                problem(position, what + ": needs 1 to " +
                                      std::to_string(ItemLimits::MaxEnumTexts) +
                                      " EnumText entries, numbered from 0");
        }
        // The results of these four calls are dropped; the comparison after them uses the values
        // already parsed into item. MinValue equal to MaxValue is accepted.
        entryInt("DefMonState", BlockScope);
        entryInt("DefLogState", BlockScope);
        entryFloat("MinValue", BlockScope);
        entryFloat("MaxValue", BlockScope);
        if (item.minValue > item.maxValue)
            problem(position, what + ": MinValue above MaxValue");
        // Only the first character of the mode counts, in either case, so "x" and "Xaxis" both
        // mean X. The cast to unsigned char is needed because toupper is undefined for negative
        // char values. B is accepted only when streaming() holds.
        if (!item.crosshairMode.empty()) {
            const char m =
                static_cast<char>(std::toupper(static_cast<unsigned char>(item.crosshairMode[0])));
            if (m != 'X' && m != 'Y' && !(m == 'B' && streaming()))
                problem(position,
                        what + ": CrosshairMode " + item.crosshairMode + " has no effect here");
            const auto cross = entry("CrosshairFormula", BlockScope);
            if (!cross)
                problem(position, what + ": CrosshairMode without CrosshairFormula");
            else
                checkFormula(*cross, positionOf(*cross), what + " CrosshairFormula");
        }
        checkCallOut(BlockScope, what);
        // The roles set is handed on from item to item, which is how a role given twice in the
        // section is noticed.
        checkShiftRole(what, position, roles);
        return true;
    });
    if (!found)
        return;
    // Selects the section again after the block walk, because scopeStart(SectionScope) below
    // reports the start of whichever section is current.
    d.FindSection("[DataItems]");
    if (items == 0)
        problem(scopeStart(SectionScope), "[DataItems] without DataItem blocks");
    // Three separate limits share one message: all items against the monitor, shown ones against
    // the dashboard and plotted ones against the viewer. With 51 shown items the second test fires
    // even if the others hold.
    if (items > static_cast<int>(ItemLimits::MaxDataItems) || shown > MaxDashboardDisplays ||
        plotted > kViewerTraceCount)
        problem(scopeStart(SectionScope),
                "more data items than the monitor, dashboard or viewer hold");
}

// --- [GraphicalTuning] --------------------------------------------------------------------------

void DefinitionCheck::checkGraphicalTuning() {
    DefinitionText& d = doc_.definition();
    if (!d.FindSection("[GraphicalTuning]"))
        return;
    // TraceNum and Link are looked up in this set, so they must equal the address of a declared
    // table. Tables declared with a count of 0 are left out and cannot be named.
    std::set<int> tables;
    for (const VariableEntry& row : doc_.variables().rows())
        if (isTableKind(row.kind) && row.count != 0)
            tables.insert(row.address);
    const TuningShiftSettings shift = ReadTuningShiftSettings(d);
    for (const std::string& p : shift.problems)
        problem(scopeStart(SectionScope), "[GraphicalTuning]: " + p);
    // The block walk below starts from the current section, so the section is selected once more
    // after the shift settings have been read.
    d.FindSection("[GraphicalTuning]");
    int rows = 0;
    // The EnableButton of the last Trace row that set one, or -1 when a following EnableButton 2
    // has no row to join.
    int previousButton = -1;
    std::string kind;
    for (bool more = d.FindBlock("GraphElement", kind); more;
         more = d.FindBlock("GraphElement", kind, true)) {
        const std::size_t position = scopeStart(BlockScope);
        const std::string what = "GraphElement " + nameOf(entryText("LogicalName", BlockScope));
        if (entryText("DisplayName", BlockScope).empty())
            problem(position, what + ": no DisplayName");
        // A label takes a row but leaves previousButton alone. A Trace with EnableButton 1, a
        // Label and a Trace with EnableButton 2 therefore pass, whereas a ControlButton in place
        // of the Label resets the value and the last Trace is reported.
        if (kind == "Label") {
            ++rows;
            continue;
        }
        checkAssignments("EnableCondition", BlockScope, what);
        checkAssignments("DisableCondition", BlockScope, what);
        if (kind == "ControlButton" || kind == "TraceLinkButton") {
            ++rows;
            // The kind test sits in the loop condition, so a TraceLinkButton gets no BitValState
            // check and a ControlButton gets two, for BitValState0 and BitValState1.
            for (int s = 0; kind == "ControlButton" && s < 2; ++s)
                checkAssignments(numbered("BitValState", s), BlockScope, what, true);
            previousButton = -1;
            continue;
        }
        if (kind != "Trace") {
            problem(position, what + ": unknown element kind " + Quoted(kind));
            continue;
        }
        // A missing EnableButton reads as -1. Values 0 and 1 each take a new row; 2 shares the row
        // of the 1 before it and so adds nothing to the count.
        const int button = entryInt("EnableButton", BlockScope).value_or(-1);
        if (button == 0 || button == 1)
            ++rows;
        if (button == 2 && previousButton != 1)
            problem(position, what + ": EnableButton 2 does not follow an EnableButton 1 row");
        // Traces with -1 or 255 are passed over: the sequence 1, 255, 2 is accepted. A second 2 in
        // a row is reported, since the first one has replaced the 1.
        if (button != -1 && button != 255)
            previousButton = button;
        checkTrace(what, position, tables);
        checkTraceShift(what, position, shift.forwardGears);
    }
    if (rows > MaxGraphBarRows)
        problem(scopeStart(SectionScope),
                "more than " + std::to_string(MaxGraphBarRows) + " rows in the graph controls bar");
}

// A Trace element: its table, its conversion as the trace attributes read it, its pad rule.
void DefinitionCheck::checkTrace(const std::string& what, std::size_t position,
                                 const std::set<int>& tables) {
    const auto traceNum = entryInt("TraceNum", BlockScope);
    // Everything after this needs the attributes of a declared table, so a TraceNum that is
    // missing or unknown ends the check of this element with a single message.
    if (!traceNum || !tables.contains(*traceNum)) {
        problem(position, what + ": TraceNum names no declared table");
        return;
    }
    // Read has to come before the at() call below, which fetches the attributes that the formula
    // checks use. It takes them from the current block and returns the linked table, if there is
    // one.
    const auto link = doc_.traces().Read(*traceNum, doc_.definition());
    entryInt("Link", BlockScope);
    entryInt("TraceMode", BlockScope);
    if (link && !tables.contains(*link))
        problem(position, what + ": Link names no declared table");
    checkAssignments("SingleLabelEnable", BlockScope, what);
    checkAssignments("ProxyEnable", BlockScope, what);
    checkAssignments("UnitTextAltEnable", BlockScope, what);
    const TraceAttributes& a = doc_.traces().at(*traceNum);
    // A formula that is present is checked in every mode. One that is absent matters only in
    // formula mode, where the four conversions are required and ProxyFormula stays optional.
    for (int k = StoreToIntFormula; k <= ProxyFormula; ++k) {
        const auto f = entry(TraceFormulaKeys[k], BlockScope);
        if (f)
            checkFormula(a.formulas[static_cast<std::size_t>(k)], positionOf(*f),
                         what + " " + TraceFormulaKeys[k]);
        else if (a.mode == TraceModeFormulas && k != ProxyFormula)
            problem(position, what + ": TraceMode 1 without " + TraceFormulaKeys[k]);
    }
    if (const auto f = entry("MaxNativeValueFormula", BlockScope))
        checkFormula(a.maxNativeFormula, positionOf(*f), what + " MaxNativeValueFormula");
    if (const auto f = entry("MinNativeValueFormula", BlockScope))
        checkFormula(a.minNativeFormula, positionOf(*f), what + " MinNativeValueFormula");
    if (entry("ProxyEnable", BlockScope) && !entry("ProxyFormula", BlockScope))
        problem(position, what + ": ProxyEnable without ProxyFormula");
    if (const auto pad = entry("PadEnable", BlockScope))
        checkPadRule(*pad, what);
    checkCallOut(BlockScope, what);
}

// The shift keys of a Trace element: a known kind, the gears it names among ForwardGears.
void DefinitionCheck::checkTraceShift(const std::string& what, std::size_t position,
                                      int forwardGears) {
    const TraceShiftKeys keys = ReadTraceShiftKeys(doc_.definition());
    // These keys mean something only together with ShiftKind, so each one found without it gets
    // its own message before the function returns.
    for (const char* key : {"ShiftFrom", "ShiftTo", "ShiftGears", "ShiftSchedule", "ShiftModes",
                            "SpeedUnit", "MphCondition"})
        if (entry(key, BlockScope) && !entry("ShiftKind", BlockScope))
            problem(position, what + ": " + key + " without ShiftKind");
    if (!entry("ShiftKind", BlockScope))
        return;
    for (const std::string& p : keys.problems)
        problem(position, what + ": " + p);
    checkAssignments("MphCondition", BlockScope, what);
    if (keys.isShift()) {
        // Zero stands for a gear that was not given. Returning here keeps the direction and range
        // tests below from reporting the same gap again.
        if (keys.from == 0 || keys.to == 0) {
            problem(position, what + ": ShiftKind " + ShiftKindName(keys.kind) +
                                  " needs ShiftFrom and ShiftTo");
            return;
        }
        // Up needs ShiftTo above ShiftFrom, and the other kind of shift needs it below. Up from 3
        // to 2 fails the first half; a downward 2 to 2 passes that half, as both sides are false,
        // and is caught by the equality test.
        if ((keys.kind == ShiftKind::Up) != (keys.to > keys.from) || keys.to == keys.from)
            problem(position, what + ": ShiftFrom " + std::to_string(keys.from) + " to ShiftTo " +
                                  std::to_string(keys.to) + " is no " + ShiftKindName(keys.kind) +
                                  "shift");
    }
    if (keys.kind == ShiftKind::None)
        return;
    // Each gear keeps the key it came from, so the message can name that key. ShiftFrom and
    // ShiftTo are added only for a shift, the ShiftGears list for any kind that gets this far.
    std::vector<std::pair<const char*, int>> gears;
    if (keys.isShift())
        gears = {{"ShiftFrom", keys.from}, {"ShiftTo", keys.to}};
    for (const int g : keys.gears)
        gears.emplace_back("ShiftGears", g);
    // Without ForwardGears each gear would fail the range test below, so one message replaces a
    // whole series.
    if (!gears.empty() && forwardGears == 0) {
        problem(position, what + ": names gears, but [GraphicalTuning] has no ForwardGears");
        return;
    }
    // Gears are numbered from 1: with ForwardGears 6, gears 0 and 7 are both reported.
    for (const auto& [key, gear] : gears)
        if (gear < 1 || gear > forwardGears)
            problem(position, what + ": " + key + " " + std::to_string(gear) +
                                  " names a gear the definition does not have (ForwardGears " +
                                  std::to_string(forwardGears) + ")");
}

// The ShiftRole of a data item: a known role, each role given once.
void DefinitionCheck::checkShiftRole(const std::string& what, std::size_t position,
                                     std::set<int>& roles) {
    const auto role = entry("ShiftRole", BlockScope);
    // Tested before the return for a missing role, so that a mask on an item without any ShiftRole
    // is reported too. A role that cannot be parsed also differs from ConverterState and gives the
    // message.
    if (entry("EngagedMask", BlockScope)) {
        entryInt("EngagedMask", BlockScope);
        if (!role || ParseShiftRole(*role) != ShiftRole::ConverterState)
            problem(position, what + ": EngagedMask without ShiftRole ConverterState");
    }
    if (!role)
        return;
    const auto r = ParseShiftRole(*role);
    if (!r) {
        problem(position, what + ": ShiftRole " + Quoted(*role) + " is no role of a shift");
        return;
    }
    // The insert fails when an earlier item in the same checkDataItems run has taken the role.
    if (!roles.insert(static_cast<int>(*r)).second)
        problem(position, what + ": ShiftRole " + ShiftRoleName(*r) +
                              " already given to an item before (the first counts)");
}

// The pad rule as the image passes read it: enabled, second number 0..99, a variable that
// resolves, cells of the table.
void DefinitionCheck::checkPadRule(std::string_view text, const std::string& what) {
    const std::size_t position = positionOf(text);
    const PadRule rule = ParsePadRule(text);
    // An accepted rule starts with 1, followed by a number from 0 to 99. Any other text is
    // reported once and its variable and cells are not looked at.
    if (!rule.valid || rule.enable != 1 || rule.second < 0 || rule.second > 99) {
        problem(position, what + ": PadEnable is not 1:number:variable cells: " + Quoted(text));
        return;
    }
    // The message list is shared, so it is emptied first; otherwise older messages would be
    // reported at this position. The resolved value is not needed, only the messages that
    // resolving leaves behind.
    messages_.list.clear();
    doc_.ResolveInteger(rule.variable);
    reportMessages(position, what + " PadEnable");
    if (rule.cells.empty())
        problem(position, what + ": PadEnable lists no cell");
    // Cells are numbered from 0, so CellsPerTable itself is already outside.
    for (const std::int16_t cell : rule.cells)
        if (cell < 0 || cell >= CellsPerTable)
            problem(position,
                    what + ": PadEnable cell " + std::to_string(cell) + " is no table cell");
}

// --- [FaultCodes] -------------------------------------------------------------------------------

void DefinitionCheck::checkFaultCodes() {
    DefinitionText& d = doc_.definition();
    if (!d.FindSection("[FaultCodes]"))
        return;
    // Taken before the block walk, so that the messages about the section keep pointing at its
    // start.
    const std::size_t section = scopeStart(SectionScope);
    if (!streaming())
        problem(section, "[FaultCodes] in a polled product never shows");
    int blocks = 0;
    std::vector<std::size_t> groupBlocks; // the block of each group the fault display reads
    std::string kind;
    for (bool more = d.FindBlock("FaultBits", kind); more;
         more = d.FindBlock("FaultBits", kind, true)) {
        ++blocks;
        int width = 0;
        bool history = false;
        // Blocks of an unknown kind are counted in blocks but not added to groupBlocks. That keeps
        // the index in groupBlocks in step with the groups the model loads further down.
        if (!CFaultModel::GroupKind(kind, width, history))
            problem(scopeStart(BlockScope), "FaultBits " + Quoted(kind) +
                                                ": not Word, Byte, HistoryWord or HistoryByte "
                                                "(left out)");
        else
            groupBlocks.push_back(scopeStart(BlockScope));
        entryInt("DataAddress", BlockScope);
    }
    if (blocks == 0 || blocks > static_cast<int>(LiveLimits::MaxFaultGroups))
        problem(section, "[FaultCodes] needs 1 to " + std::to_string(LiveLimits::MaxFaultGroups) +
                             " FaultBits blocks");
    // A second pass loads the section through the fault model itself, so addresses and labels are
    // judged as that class reads them. groups() is read only after LoadFaultCodes has run.
    CFaultModel faults(&doc_, nullptr);
    faults.LoadFaultCodes();
    // Both lengths bound the loop, because the two lists are built separately and the position is
    // taken from the one by the index of the other.
    for (std::size_t g = 0; g < faults.groups().size() && g < groupBlocks.size(); ++g) {
        const FaultGroup& group = faults.groups()[g];
        const std::size_t position = groupBlocks[g];
        const int end = group.address + group.width / 8;
        if (group.address < FaultFrameStart || end > FaultFrameEnd)
            problem(position, "FaultBits: DataAddress " + std::to_string(group.address) +
                                  " outside the live frame of type 45 (offsets " +
                                  std::to_string(FaultFrameStart) + ".." +
                                  std::to_string(FaultFrameEnd - 1) + ")");
        // Labels are numbered by bit from 0, so a group 8 bits wide is tested for ErrorLabel0 to
        // ErrorLabel7.
        for (int bit = 0; bit < group.width; ++bit)
            if (group.labels[static_cast<std::size_t>(bit)] == CFaultModel::UndefinedErrorText)
                problem(position, "FaultBits: no ErrorLabel" + std::to_string(bit) + " (shown as " +
                                      Quoted(CFaultModel::UndefinedErrorText) + ")");
    }
}

// --- settings pages
// -------------------------------------------------------------------------------

void DefinitionCheck::checkDialog(const std::string& header) {
    DefinitionText& d = doc_.definition();
    if (!d.FindSection(header))
        return;
    // The tabs are collected before any page is checked: checkPage selects other sections, after
    // which SectionScope would no longer mean the dialog's own section.
    std::vector<std::pair<std::string, std::size_t>> tabs;
    for (int n = 0; n < MaxDialogTabs; ++n) {
        const auto tab = entry(numbered("Tab", n), SectionScope);
        // The first missing number ends the list. With Tab0, Tab1 and Tab3 only the first two
        // pages are checked.
        if (!tab)
            break;
        if (!entry(numbered("Text", n), SectionScope))
            problem(positionOf(*tab),
                    header + ": Tab" + std::to_string(n) + " without Text" + std::to_string(n));
        tabs.emplace_back(trimmed(*tab), positionOf(*tab));
    }
    if (tabs.empty())
        problem(scopeStart(SectionScope), header + " without tabs");
    for (const auto& [tab, position] : tabs)
        checkPage("[" + tab + "]", position);
}

// Checks the page behind one tab. The [ApplicationID] page needs no names and may be absent
// without a message. Any other header may occur several times, each occurrence being one instance
// of the page, and must occur at least once with both LogicalName and DisplayName. If none does,
// the message points at the tab, as there is no section to point at.
void DefinitionCheck::checkPage(const std::string& header, std::size_t tabPosition) {
    DefinitionText& d = doc_.definition();
    if (header == "[ApplicationID]") {
        if (!d.FindSection(header))
            return;
        if (const auto pic = entry("DisplayPic", SectionHeadScope))
            checkFileNamed(*pic, positionOf(*pic), "[ApplicationID] DisplayPic");
        checkOptions(header);
        return;
    }
    std::string logical;
    std::string display;
    int instances = 0;
    for (bool more = d.FindSectionNames(header, logical, display); more;
         more = d.FindSectionNames(header, logical, display, true)) {
        ++instances;
        const std::string what = header + " " + logical;
        checkAssignments("EnableCondition", SectionHeadScope, what);
        checkAssignments("DisableCondition", SectionHeadScope, what);
        checkAssignments("BitValFixed", SectionScope, what);
        if (const auto pic = entry("DisplayPic", SectionHeadScope))
            checkFileNamed(*pic, positionOf(*pic), what + " DisplayPic");
        checkOptions(what);
    }
    if (instances == 0) {
        problem(tabPosition, "tab " + header + ": no section with LogicalName and DisplayName");
        return;
    }
    // The instances of a page with a master combo box are told apart by BitValFixed.
    if (instances > 1)
        for (bool more = d.FindSection(header); more; more = d.FindSection(header, true))
            if (!entry("BitValFixed", SectionScope))
                problem(scopeStart(SectionScope), header + ": instance without BitValFixed");
}

// Works on the section that is current when it is called, so callers select it first. It walks the
// UserOption blocks, checks each control by its kind and counts the controls against the page
// limits at the end.
void DefinitionCheck::checkOptions(const std::string& page) {
    DefinitionText& d = doc_.definition();
    const DefinitionText::Range section = d.sectionRange();
    // Grows as the walk goes down the page, so a push button sees only the edit boxes above it.
    std::vector<std::string> editBoxes;
    int edits = 0;
    int texts = 0;
    int buttons = 0;
    int combos = 0;
    std::string kind;
    for (bool more = d.FindBlock("UserOption", kind); more;
         more = d.FindBlock("UserOption", kind, true)) {
        const std::size_t position = scopeStart(BlockScope);
        const std::string name = nameOf(entryText("LogicalName", BlockScope));
        const std::string what = page + " " + nameOf(kind) + " " + name;
        if (name.empty())
            problem(position, what + ": no LogicalName");
        checkAssignments("EnableCondition", BlockScope, what);
        checkAssignments("DisableCondition", BlockScope, what);
        int states = 0;
        if (kind == "ComboBox" || kind == "RadioButton") {
            const char* list = kind == "ComboBox" ? "ListTxt" : "TxtState";
            // The number of states is the length of the unbroken run from 0: ListTxt0, ListTxt1
            // and ListTxt3 give 2 states. MaxMatchingStates caps the count.
            while (states < MaxMatchingStates && entry(numbered(list, states), BlockScope))
                ++states;
            if (states == 0)
                problem(position, what + ": no " + list + "0");
            // A group of radio buttons counts as one button for each state plus one more, so three
            // states use up 4 of the 20 buttons.
            if (kind == "ComboBox")
                ++combos;
            else
                buttons += states + 1;
        } else if (kind == "CheckBox") {
            states = 2;
            ++buttons;
        }
        if (states > 0) {
            for (int s = 0; s < states; ++s)
                checkAssignments(numbered("BitValState", s), BlockScope, what, true);
            // States are numbered from 0, so an entry at index states is one too many: a combo box
            // with two list texts may have BitValState0 and BitValState1, but not BitValState2.
            if (entry(numbered("BitValState", states), BlockScope))
                problem(position, what + ": more BitValState entries than states");
            // A missing DefState counts as 0, which names the first state.
            if (entryInt("DefState", BlockScope).value_or(0) >= states)
                problem(position, what + ": DefState names no state");
        } else if (kind == "EditBox") {
            ++edits;
            editBoxes.push_back(name);
            checkEditBox(what, position);
        } else if (kind == "TextBox") {
            ++texts;
            if (const auto target = entry("TargetVar", BlockScope)) {
                // As in checkPadRule, the shared list is emptied so that only messages from this
                // lookup are reported here.
                messages_.list.clear();
                doc_.ResolveString(trimmed(*target));
                reportMessages(positionOf(*target), what + " TargetVar");
            }
        } else if (kind == "PushButton") {
            ++buttons;
            checkPushButton(what, position, editBoxes);
        } else {
            problem(position, what + ": unknown UserOption kind");
        }
        // The next FindBlock call continues from the current place, so the walk ends if the
        // section chosen on entry is no longer the current one.
        if (d.sectionRange().begin != section.begin)
            break;
    }
    if (edits > MaxPageEditBoxes || texts > MaxPageTextBoxes || buttons > MaxPageButtons ||
        combos > MaxPageComboBoxes)
        problem(section.begin, page + ": more controls than a page holds");
}

void DefinitionCheck::checkEditBox(const std::string& what, std::size_t position) {
    if (const auto display = entry("DisplayFormula", BlockScope)) {
        std::string format;
        std::string formula;
        // Separates the output format from the formula, since each has its own check. An edit box
        // may leave the format out.
        SplitDisplayFormula(*display, format, formula);
        if (!format.empty())
            checkRealFormat(format, positionOf(*display), what + " DisplayFormula");
        checkFormula(formula, positionOf(*display), what + " DisplayFormula");
    }
    for (const char* key : {"StoreFormula", "StoreFormula2", "StoreFormula3"})
        if (const auto store = entry(key, BlockScope))
            checkFormulaLine(*store, positionOf(*store), what + " " + key);
    // The defaults stand in for a missing limit, so one entry alone can fail: MinValue 20000
    // without a MaxValue is compared with 10000 and reported.
    const float minValue = entryFloat("MinValue", BlockScope).value_or(0.1f);
    const float maxValue = entryFloat("MaxValue", BlockScope).value_or(10000.0f);
    if (minValue > maxValue)
        problem(position, what + ": MinValue above MaxValue");
}

void DefinitionCheck::checkPushButton(const std::string& what, std::size_t position,
                                      const std::vector<std::string>& editBoxesBefore) {
    // TargetLName decides what the button does: with it the button needs an ActionFormula, and
    // Execute is looked at only without it.
    if (const auto target = entry("TargetLName", BlockScope)) {
        if (std::find(editBoxesBefore.begin(), editBoxesBefore.end(), trimmed(*target)) ==
            editBoxesBefore.end())
            problem(positionOf(*target),
                    what + ": TargetLName names no edit box above it on the page");
        const auto action = entry("ActionFormula", BlockScope);
        if (!action) {
            problem(position, what + ": TargetLName without ActionFormula");
            return;
        }
        std::string format;
        std::string formula;
        SplitDisplayFormula(*action, format, formula);
        // Unlike the edit box check, this one passes the format on even when it is empty.
        checkRealFormat(format, positionOf(*action), what + " ActionFormula");
        checkFormula(formula, positionOf(*action), what + " ActionFormula");
        if (const auto fail = entry("RangeFailFmt", BlockScope)) {
            // Three sample real numbers, so the format is checked against three floating-point
            // arguments.
            const FormatArg args[] = {FormatArg::Real(1), FormatArg::Real(2), FormatArg::Real(3)};
            checkFormat(*fail, args, positionOf(*fail), what + " RangeFailFmt");
        }
        return;
    }
    const auto execute = entry("Execute", BlockScope);
    if (!execute)
        problem(position, what + ": push button without TargetLName or Execute");
    else
        checkFileNamed(*execute, positionOf(*execute), what + " Execute");
}
