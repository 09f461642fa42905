/*
 * Formats the controller memory read earlier as a text report and an HTML report side by side.
 * FormatDiagnosticReport calls the section writers in reading order, and each appends to both
 * strings, so the order of calls is the order on the page. Values are taken from the regions by
 * byte offset through ReportRegion, and a region that was not read shows "--" in place of its
 * values with a message beside the table. The text report then goes on with the variable listing
 * and the hexadecimal dumps.
 */
#include "report/reportlayout.h"

#include <array>
#include <cstdarg>
#include <cstdio>

using namespace ReportLayout;

namespace {

// printf into the end of a string (every text here is short).
__attribute__((format(printf, 2, 3))) void appendf(std::string& out, const char* format, ...) {
    // Output longer than 511 characters is cut, so long texts such as HtmlHead are added with +=
    // instead.
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, which can exceed the buffer, so
    // the count is limited to what was stored. A negative result is an error and appends nothing.
    if (n > 0)
        out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                       : sizeof buffer - 1);
}

template <class... Args> std::string formatted(const char* format, Args... args) {
    // Goes through appendf and so shares its limit of 511 characters.
    std::string text;
    appendf(text, format, args...);
    return text;
}

// --- what is shown ------------------------------------------------------------------------------

constexpr const char* Unknown = "--"; // a value of a region that was not read

// Byte offset in the operating state region, like the offsets in Solenoids.
constexpr int SolenoidTemperatureOffset = 0x14FE;

// One row of the solenoid table. The offset leads to a 16-bit word in the operating state region
// that holds tenths of an ohm.
struct Solenoid {
    const char* label; // text file, 12 characters
    const char* name;  // HTML file
    int offset;
};
// The order here is the order of the rows; the offsets do not rise with it, so an offset cannot be
// worked out from the row.
constexpr std::array<Solenoid, 7> Solenoids{{
    {"Shift Sol. A", "Shift Solenoid A", 0x1508},
    {"Shift Sol. B", "Shift Solenoid B", 0x150C},
    {"Shift Sol. C", "Shift Solenoid C", 0x1514},
    {"Shift Sol. D", "Shift Solenoid D", 0x1510},
    {"Shift Sol. E", "Shift Solenoid E", 0x150E},
    {"Prs Ctl Sol.", "Pressure Control Solenoid", 0x1516},
    {"TCC Sol.    ", "TCC Solenoid", 0x1512},
}};

// One row of the initial learn table. The boost ratio is fixed text that is printed as it stands
// and enters no calculation.
struct Element {
    int index;         // element of the initial learn block: words 4 * index .. 4 * index + 3
    const char* label; // text file, 15 characters
    const char* name;  // HTML file
    const char* boostRatio;
};
// Index 5 has no row, so the index must come from the entry and not from its position in the
// array. Labels are padded to 15 characters to keep the text columns in line.
constexpr std::array<Element, 8> Elements{{
    {0, "Forward Clutch ", "Forward Clutch", "2.005"},
    {1, "Low/Rev Clutch ", "Low/Rev Clutch", "2.005"},
    {2, "Int. Clutch    ", "Int. Clutch", "1.66"},
    {3, "Direct Clutch  ", "Direct Clutch", "1.6"},
    {4, "O/D Clutch     ", "O/D Clutch", "2.005"},
    {6, "5th Gear Direct", "5th Gear Direct", "1.6"},
    {7, "6th Gear Int.  ", "6th Gear Int.", "1.0"},
    {8, "Rev. Direct Cl.", "Rev. Direct Cl.", "2.26"},
}};

// Names one learned table: t picks the block of current values and history, and d the direction
// within it. The heading stands above the table, and the name goes into the captions of its two
// parts.
struct LearnedTable {
    int t;
    int d;
    const char* heading;
    const char* name;
};
// Listed in the order of the report, not by t. The boost ratio is part of the heading text, so a
// changed ratio must be changed here as well as in Elements.
constexpr std::array<LearnedTable, 17> LearnedTables{{
    {6, 0, "Forward Clutch Apply Pressure in First Through Fourth Gears, Boost Ratio = 2.005",
     "Forward Clutch Apply Pressure"},
    {6, 1, "Forward Clutch Release Pressure for 4-5 Shift, Boost Ratio = 2.005",
     "Forward Clutch Release Pressure"},
    {0, 0,
     "Learned Values for Low-Reverse Clutch Apply Pressure in First Gear with Engine Braking, "
     "Boost Ratio = 2.005",
     "Low-Reverse Clutch Apply Pressure"},
    {1, 0,
     "Learned Values for Intermediate Clutch Apply Pressure in Second Gear, Boost Ratio = 1.66",
     "Intermediate Clutch Apply Pressure"},
    {1, 1,
     "Learned Values for Intermediate Clutch Release Pressure for 2-3 Shift, Boost Ratio = 1.66",
     "Intermediate Clutch Release Pressure"},
    {2, 0, "Learned Values for Direct Clutch Apply Pressure in Third Gear, Boost Ratio = 1.6",
     "Direct Clutch Apply Pressure"},
    {2, 1,
     "Learned Values for Direct Clutch Release Pressure for 3-4 and 3-2 Shifts, Boost Ratio = 1.6",
     "Direct Clutch Release Pressure"},
    {3, 0,
     "Learned Values for Overdrive Clutch Apply Pressure in Fourth-Sixth Gear, Boost Ratio = 2.005",
     "Overdrive Clutch Apply Pressure"},
    {3, 1, "Overdrive Clutch Release Pressure for 4-3 Shift, Boost Ratio = 2.005",
     "Overdrive Clutch Release Pressure"},
    {4, 0, "Learned Values for Direct Clutch Apply Pressure in Fifth Gear, Boost Ratio = 1.6",
     "5th Gear Direct Clutch Apply Pressure"},
    {4, 1,
     "Learned Values for Direct Clutch Release Pressure for 5-6 and 5-4 Shifts, Boost Ratio = 1.6",
     "5th Gear Direct Clutch Release Pressure"},
    {5, 0, "Learned Values for Intermediate Clutch Apply Pressure in Sixth Gear, Boost Ratio = 1.0",
     "6th Gear Intermediate Clutch Apply Pressure"},
    {5, 1,
     "Learned Values for Intermediate Clutch Release Pressure for 6-5 Shift, Boost Ratio = 1.0",
     "6th Gear Intermediate Clutch Release Pressure"},
    {11, 0,
     "Learned Values for Forward Clutch Apply Pressure During Garage Shift into Drive, Boost "
     "Ratio = 2.005",
     "Forward Clutch Garage Shift Apply Pressure"},
    {11, 1,
     "Learned Values for Direct Clutch Apply Pressure During Garage Shift into Reverse, Boost "
     "Ratio = 2.26",
     "Reverse Garage Shift Apply Pressure"},
    {10, 0, "Learned Values for Torque Converter Clutch Apply Pressure",
     "Torque Converter Clutch Apply Pressure"},
    {10, 1, "Learned Values for Torque Converter Clutch Shift Modulation Pressure",
     "Torque Converter Clutch Shift Modulation Pressure"},
}};

// Each load point takes six characters, the same width as a value cell in the rows below.
constexpr const char* LoadAxis =
    " 0     5     10    15    20    25    30    35    40    45    50    60    70    80    90+\n";
constexpr std::array<const char*, LoadColumns> LoadHeads{"0%",  "5%",  "10%", "15%", "20%",
                                                         "25%", "30%", "35%", "40%", "45%",
                                                         "50%", "60%", "70%", "80%", "90%+"};

// A current value is one byte, and 255 in it is shown as "----".
constexpr int NoCurrentValue = 255;
constexpr std::uint16_t EmptyWord = 0xFFFF;
// From here on the top four bits are 15, which would be a column behind the last load point.
constexpr std::uint16_t FirstColumnlessRecord = 0xF000;
constexpr std::uint16_t ValidatedBit = 0x0200;
// Together with ValidatedBit and the low byte this gives the layout of a history record. 0x3628 is
// column 3, direction 1, validated, with the value 0x28, shown as 40.
constexpr int DirectionShift = 10; // bits 10 and 11
constexpr int ColumnShift = 12;    // the top four bits

// --- HTML markup --------------------------------------------------------------------------------
// HTML 4.01 Strict: colours, alignment of tables and cell widths are CSS; line breaks between
// blocks stand in blocks of their own.

constexpr const char* Indent = "\t\t\t";
// Used for validated values and for the word "Green" in the introduction that explains them, so
// the two must stay alike.
constexpr const char* ValidColour = "#90EE90"; // light green

constexpr const char* HtmlHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
    "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "<title>Torquill Diagnostic Report</title>\n"
    "</head>\n"
    "<body style=\"background:#222222; color:#FFFFFF; text-align:center;\">\n";

void tableStart(std::string& html, const std::string& summary) {
    // Leaves the table open; the caller adds its rows and then the closing tag. The summary is
    // inserted unchanged into a quoted attribute, so it must not contain a double quote.
    appendf(html,
            "<TABLE BORDER=\"1\" CELLSPACING=\"3\" CELLPADDING=\"4\" WIDTH=\"95%%\" "
            "summary=\"%s\" style=\"margin-left:auto; margin-right:auto; background:#444444; "
            "max-width:1000px;\">\n",
            summary.c_str());
}

void headRow(std::string& html, const std::vector<std::pair<std::string, int>>& cells) {
    html += Indent;
    html += "<TR ALIGN=\"center\" VALIGN=\"middle\" style=\"background:#0d90d5; text-shadow: "
            "none;\">\n";
    // The text is inserted as markup, which lets a heading carry a line break. The widths are
    // percentages of the table.
    for (const auto& [text, width] : cells)
        appendf(html,
                "%s<TH ALIGN=\"center\" VALIGN=\"middle\" style=\"width:%d%%;\"><span "
                "style=\"color:#000000;\">%s</span></TH>\n",
                Indent, width, text.c_str());
    html += Indent;
    html += "</TR>\n";
}

void dataRow(std::string& html, const std::vector<std::string>& cells) {
    html += Indent;
    html += "<TR ALIGN=\"center\" VALIGN=\"middle\" style=\"background:#222222;\">\n";
    // Cells are markup too, as validated values arrive wrapped in a span. An empty string still
    // makes a cell and so keeps the later ones in their columns.
    for (const std::string& cell : cells)
        appendf(html, "%s<TD>%s</TD>\n", Indent, cell.c_str());
    html += Indent;
    html += "</TR>\n";
}

std::string validated(const std::string& value) {
    return formatted("<span style=\"color:%s;\">%s</span>", ValidColour, value.c_str());
}

void failedLine(std::string& text, std::string& html, const char* failedText) {
    // The text file gets only the end of this line, so callers add the blank line after it
    // themselves. The HTML paragraph must stand outside a table, either before tableStart or after
    // the closing tag.
    text += failedText;
    text += "\n";
    appendf(html, "<p>%s</p>\n", failedText);
}

// --- sections -----------------------------------------------------------------------------------

void writeTitle(std::string& text, std::string& html, std::string_view runTime) {
    const std::string time(runTime);
    text += "              Torquill Diagnostic Report:\n";
    appendf(text, "              Run Time: %s\n\n", time.c_str());
    html += HtmlHead;
    html += "<h1>Torquill Diagnostic Report</h1>\n";
    appendf(html, "<h3>Run Time: %s</h3>\n\n", time.c_str());
}

void writeSolenoidCheck(std::string& text, std::string& html, const ReportRegion& state) {
    // The stored byte is 40 above the temperature, so 65 is shown as 25C and values below 40 come
    // out negative.
    const std::string temperature =
        state.ok ? formatted("%dC", state.byte(SolenoidTemperatureOffset) - 40) : Unknown;
    text += "Most Recent Solenoid Check Results:\n\n";
    html += "<h3>Most Recent Solenoid Check Results:</h3>\n";
    // The failure message goes above the table, and the rows still follow with "--", so the report
    // keeps its shape.
    if (!state.ok) {
        failedLine(text, html, OperatingStateFailedText);
        text += "\n";
    }
    appendf(text, "Test Temperature = %s\n\n", temperature.c_str());
    appendf(html, "<p>Test Temperature = %s</p>\n", temperature.c_str());
    text += "Solenoid     |  Resistance in Ohms\n"
            "Name         |  (Normalized to 25C/77F)\n"
            "-------------+-------------------------------------------\n";
    tableStart(html, "Resistance of each solenoid in ohms");
    headRow(html, {{"Solenoid Name", 50}, {"Resistance in Ohms<br>(Normalized to 25C/77F)", 50}});
    for (const Solenoid& s : Solenoids) {
        // The word is in tenths: 203 is shown as 20.3.
        const std::string ohms =
            state.ok ? formatted("%.1f", state.word(s.offset) / 10.0) : Unknown;
        appendf(text, "%s |  %s\n", s.label, ohms.c_str());
        dataRow(html, {s.name, ohms});
    }
    text += "\n\n";
    html += "</TABLE>\n<div><br><br></div>\n<hr>\n<div><br></div>\n";
}

void writeLearningIntroduction(std::string& text, std::string& html) {
    const std::string dashes(110, '-');
    text += "              Adaptive Learning Report:\n";
    text += dashes + "\n";
    text += "All pressures shown are in units of 1/2 PSI of solenoid pressure per count "
            "(approximate).\n"
            "Actual clutch pressure will be equal to about one half of these values, times the "
            "boost ratio for that clutch.\n";
    text += dashes + "\n\n";
    html += "<h2>Adaptive Learning Report</h2>\n"
            "<p>All pressures shown are in units of 1 / 2 PSI of solenoid pressure per count "
            "(approximate).<br>\n"
            "Actual clutch pressure will be equal to about one half of these values, times the "
            "boost ratio for that clutch.<br>\n";
    // The word is coloured by the same function that marks the values, so this legend follows any
    // change of colour.
    html += validated("Green");
    html += " values indicate that validation has occurred for that load point.</p>\n"
            "<div><br></div>\n<hr>\n<div><br></div>\n";
}

// One value of the initial learn block: a pressure ("%4d") or a time in 0.01 s ("%4.2f").
std::string initialValue(const ReportRegion& block, int word, bool time) {
    // Padded to four characters like a number, so unread values keep the text columns aligned.
    if (!block.ok)
        return formatted("%4s", Unknown);
    // Words are counted from the start of the block and take two bytes each, so word 24 lies at
    // offset 48.
    const std::uint16_t value = block.word(2 * word);
    // Must come before the formatting, or an empty entry would be printed as 65535, or as 655.35
    // for a time.
    if (value == EmptyWord)
        return "----";
    // With 150 in the word, a time is shown as 1.50 and a pressure as 150.
    return time ? formatted("%4.2f", value / 100.0) : formatted("%4d", value);
}

void writeInitialLearnValues(std::string& text, std::string& html, const ReportRegion& block) {
    text += "Initial Learn Values:\n\n";
    html += "<h3 id=\"initial\">Initial Learn Values : </h3>\n";
    // Only the message depends on this test; the rows below are written either way, with
    // initialValue supplying the "--".
    if (!block.ok) {
        failedLine(text, html, InitialLearnFailedText);
        text += "\n";
    }
    text += "Friction       |  Apply    Release   Apply  Release  Boost\n"
            "Element        | Pressure  Pressure  Time    Time    Ratio\n"
            "---------------+-------------------------------------------\n";
    tableStart(html, "Initial learn values of each friction element");
    headRow(html, {{"Friction Element", 40},
                   {"Apply Pressure", 12},
                   {"Release Pressure", 12},
                   {"Apply Time", 12},
                   {"Release Time", 12},
                   {"Boost Ratio", 12}});
    for (const Element& e : Elements) {
        // Each element has four words in a row: apply pressure, release pressure, apply time and
        // release time. Index 6 therefore uses words 24 to 27.
        const int first = 4 * e.index;
        const std::string apply = initialValue(block, first, false);
        const std::string release = initialValue(block, first + 1, false);
        const std::string applyTime = initialValue(block, first + 2, true);
        const std::string releaseTime = initialValue(block, first + 3, true);
        appendf(text, "%s|  %s      %s     %s    %s    %s\n", e.label, apply.c_str(),
                release.c_str(), applyTime.c_str(), releaseTime.c_str(), e.boostRatio);
        dataRow(html, {e.name, apply, release, applyTime, releaseTime, e.boostRatio});
    }
    text += "\n\n";
    html += "</TABLE>\n<div><br></div>\n";
}

void writeDynamicLearnValues(std::string& text, std::string& html, const ReportMemory& memory) {
    text += "\nDynamic Learn Values:\n\n\n";
    html += "<h3 id=\"dynamic\">Dynamic Learn Values:</h3>\n";
    for (const LearnedTable& table : LearnedTables) {
        const std::string heading = table.heading;
        // The line of underscores is made as long as the heading it underlines.
        text += heading + "\n" + std::string(heading.size(), '_') + "\n\n";
        appendf(html, "<h3>%s</h3>\n", table.heading);
        // Both regions are passed because one table draws on two reads: the history comes from the
        // dynamic learn region and the current values from the operating state. Either can be
        // missing without the other.
        WriteLearnedTable(text, html, memory.dynamicLearn, memory.operatingState, table.t, table.d,
                          table.name);
    }
}

void writeEnd(std::string& text, std::string& html) {
    // Explains the asterisk that writeHistory puts behind validated values; the HTML report uses
    // colour instead and has its legend in the introduction.
    text += "An asterisk (*) following a value indicates that validation has occurred for that "
            "load point.\n\n\n";
    html += "</body>\n</html>\n";
}

// --- learned tables -----------------------------------------------------------------------------

void loadHeadRow(std::string& html) {
    std::vector<std::pair<std::string, int>> heads;
    // Takes 6 percent for each load point, so the 15 columns ask for 90 percent of the table
    // width.
    for (const char* head : LoadHeads)
        heads.emplace_back(head, 6);
    headRow(html, heads);
}

void loadCaption(std::string& text, std::string& html, const char* what, std::string_view name) {
    const std::string table(name);
    appendf(text, "%s for %s (vs. %%Load):\n", what, table.c_str());
    text += LoadAxis;
    // 15 columns of six characters would make 90; the line ends one short of that.
    text += std::string(89, '-') + "\n";
    appendf(html, "<p>%s for %s (vs. %%Load):</p>\n", what, table.c_str());
    // Opens the table and leaves it open, so each path through the callers has to close it.
    tableStart(html, formatted("%s for %s by percent load", what, table.c_str()));
    loadHeadRow(html);
}

// A row of "--" cells for a region that was not read.
void unknownRow(std::string& text, std::string& html) {
    std::vector<std::string> cells;
    for (int c = 0; c < LoadColumns; ++c) {
        // Four characters and two blanks make the same six-character cell as a value.
        appendf(text, "%4s  ", Unknown);
        cells.emplace_back(Unknown);
    }
    text += "\n";
    dataRow(html, cells);
}

void writeCurrentValues(std::string& text, std::string& html, const ReportRegion& state, int t,
                        int d, std::string_view name) {
    loadCaption(text, html, "Current Values", name);
    if (!state.ok) {
        unknownRow(text, html);
        // The table is closed before failedLine adds its paragraph, because a paragraph may not
        // stand directly in a table.
        html += "</TABLE>\n";
        failedLine(text, html, OperatingStateFailedText);
        text += "\n";
        return;
    }
    std::vector<std::string> cells;
    // Each t has 30 bytes, 15 for each direction. For t 6 and d 1 the row begins 195 bytes after
    // CurrentValuesOffset.
    const int first = CurrentValuesOffset + 30 * t + 15 * d;
    for (int c = 0; c < LoadColumns; ++c) {
        const int value = state.byte(first + c);
        // Both forms are four characters wide, so the two blanks added next complete the cell.
        const std::string cell = value == NoCurrentValue ? "----" : formatted("%4d", value);
        text += cell + "  ";
        cells.push_back(cell);
    }
    text += "\n\n";
    dataRow(html, cells);
    html += "</TABLE>\n";
}

// The column a history record belongs to in direction d, or -1.
int recordColumn(std::uint16_t record, int d) {
    // Records of the other direction are turned away here, since both directions share one history
    // table. The last test keeps the result within 0 to 14, which lets the caller use it as an
    // array index.
    if (record == EmptyWord || ((record >> DirectionShift) & 3) != d ||
        record >= FirstColumnlessRecord)
        return -1;
    return record >> ColumnShift;
}

void writeHistory(std::string& text, std::string& html, const ReportRegion& learn, int t, int d,
                  std::string_view name) {
    loadCaption(text, html, "Learning History", name);
    if (!learn.ok) {
        unknownRow(text, html);
        html += "</TABLE>\n";
        failedLine(text, html, DynamicLearnFailedText);
        text += "\n";
        html += "<div><br></div>\n";
        return;
    }
    constexpr int NoneShown = HistoryRecords; // every position lies below it
    // For each column, the position of the record shown last. Later passes accept only lower
    // positions, so no record is shown twice and every pass that finds something brings the loop
    // nearer its end.
    std::array<int, LoadColumns> lastShown;
    lastShown.fill(NoneShown);
    // The start depends on t alone; recordColumn sorts out the direction.
    const int first = HistoryTableBytes * t;
    // Each pass makes one row, taking for each column the highest position not shown yet. If
    // column 3 has records at positions 10 and 4 and column 5 has one at 7, the first row shows
    // those at 10 and 7, and the second shows the one at 4 with column 5 blank.
    for (;;) {
        // Wider than a record so that -1 can mean "nothing found" without clashing with a 16-bit
        // value.
        std::array<int, LoadColumns> slot;
        slot.fill(-1);
        bool any = false;
        for (int position = HistoryRecords - 1; position >= 0; --position) {
            const std::uint16_t record = learn.word(first + 2 * position);
            const int column = recordColumn(record, d);
            // Skips a record that has no column here, whose column is already filled in this row,
            // or that an earlier row has shown.
            if (column < 0 || slot[column] >= 0 || position >= lastShown[column])
                continue;
            slot[column] = record;
            lastShown[column] = position;
            any = true;
        }
        // Reached on the first pass when the table has no record for this direction; the report
        // then shows the headings without rows.
        if (!any)
            break;
        std::vector<std::string> cells;
        for (const int record : slot) {
            if (record < 0) {
                // Six blanks stand for a missing cell, so the values to the right stay under their
                // load points.
                text += "      ";
                cells.emplace_back();
                continue;
            }
            const int value = record & 0xFF;
            const bool valid = (record & ValidatedBit) != 0;
            // The asterisk replaces one of the two blanks, so validated and other values take the
            // same width.
            appendf(text, valid ? "%4d* " : "%4d  ", value);
            const std::string shown = formatted("%d", value);
            cells.push_back(valid ? validated(shown) : shown);
        }
        text += "\n";
        dataRow(html, cells);
    }
    text += "\n";
    html += "</TABLE>\n<div><br></div>\n";
}

} // namespace

std::uint8_t ReportRegion::byte(int offset) const {
    // An offset outside the region gives 0 rather than reading past the buffer. The result does
    // not tell this apart from a stored 0, and ok is not looked at, so callers test ok first.
    return offset >= 0 && static_cast<std::size_t>(offset) < bytes.size()
               ? bytes[static_cast<std::size_t>(offset)]
               : 0;
}

std::uint16_t ReportRegion::word(int offset) const {
    // Both bytes must lie inside the region; a word that starts on the last byte gives 0 as a
    // whole, not half a value.
    if (offset < 0 || static_cast<std::size_t>(offset) + 1 >= bytes.size())
        return 0;
    // The low byte comes first, so the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(byte(offset) | byte(offset + 1) << 8);
}

void WriteLearnedTable(std::string& text, std::string& html, const ReportRegion& dynamicLearn,
                       const ReportRegion& operatingState, int t, int d, std::string_view name) {
    // Current values come first and the history below them, each as a table of its own with its
    // own failure message.
    writeCurrentValues(text, html, operatingState, t, d, name);
    writeHistory(text, html, dynamicLearn, t, d, name);
}

std::string HexDump(std::string_view title, const ReportRegion& region,
                    std::string_view failedText) {
    std::string dump(title);
    // The message goes between the title and the column heads; the grid is still printed below it.
    if (!region.ok) {
        dump += failedText;
        dump += "\n\n";
    }
    dump += "         0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F";
    dump += "\n       +------------------------------------------------";
    for (std::size_t i = 0; i < region.bytes.size(); ++i) {
        // Begins a new line every 16 bytes. The row number is printed in three hexadecimal digits
        // with a fixed 0 behind it, so byte 0x1500 starts the row "0x1500".
        if (i % 16 == 0)
            appendf(dump, "\n0x%.3zX0 |", i / 16);
        // Whatever a failed read left in the buffer is not shown; each byte becomes "--", so the
        // dump keeps its size.
        if (region.ok)
            appendf(dump, " %02x", region.bytes[i]);
        else
            dump += " --";
    }
    dump += "\n\n\n";
    return dump;
}

ReportTexts FormatDiagnosticReport(const ReportMemory& memory, std::string_view runTime,
                                   std::string_view variableListing) {
    ReportTexts r;
    writeTitle(r.text, r.html, runTime);
    writeSolenoidCheck(r.text, r.html, memory.operatingState);
    writeLearningIntroduction(r.text, r.html);
    writeInitialLearnValues(r.text, r.html, memory.initialLearn);
    writeDynamicLearnValues(r.text, r.html, memory);
    // Ends the HTML document, so nothing may be added to r.html after this. What follows goes into
    // the text report alone.
    writeEnd(r.text, r.html);

    r.text += variableListing;
    r.text += "\n";
    // The dumps come in their own order, with the operating state last under the title "RAM Data".
    // The one-time adaptive region appears nowhere else in the report.
    r.text +=
        HexDump("         Dynamic Learn Data\n\n", memory.dynamicLearn, DynamicLearnFailedText);
    r.text +=
        HexDump("         Initial Learn Data\n\n", memory.initialLearn, InitialLearnFailedText);
    r.text += HexDump("         One-Time Adaptive Data\n\n", memory.oneTimeAdaptive,
                      OneTimeAdaptiveFailedText);
    r.text += HexDump("         RAM Data\n\n", memory.operatingState, OperatingStateFailedText);
    return r;
}
