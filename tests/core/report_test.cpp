// The diagnostic report's files from known memory contents: whole text and HTML files against
// reviewed copies, the rules of the learned tables, regions that could not be read, and the
// HTML checked by tidy as HTML 4.01 Strict.
#include "report/diagnosticreport.h"
#include "report/reportlayout.h"
#include "support/reporttime.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ReportLayout;

const fs::path FixtureDir = fs::path(TORQUILL_SOURCE_DIR) / "tests" / "fixtures" / "report";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put16(ReportRegion& r, int offset, int value) {
    r.bytes[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
    r.bytes[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A history record: load column, direction, validated, learned value.
int record(int column, int direction, bool valid, int value) {
    return column << 12 | direction << 10 | (valid ? 0x200 : 0) | value;
}

void putRecord(ReportRegion& learn, int t, int position, int value) {
    put16(learn, HistoryTableBytes * t + 2 * position, value);
}

// Every region read, with contents that exercise each rule of the report.
ReportMemory knownMemory() {
    ReportMemory m;
    for (ReportRegion* r :
         {&m.operatingState, &m.dynamicLearn, &m.initialLearn, &m.oneTimeAdaptive})
        r->ok = true;

    ReportRegion& ram = m.operatingState;
    ram.bytes[0x14FE] = 64; // 24 C
    const int ohms[7][2] = {{0x1508, 52},    {0x150C, 48}, {0x1514, 131}, {0x1510, 0},
                            {0x150E, 65535}, {0x1516, 49}, {0x1512, 100}};
    for (const auto& [offset, value] : ohms)
        put16(ram, offset, value);
    for (int i = 0; i < 12 * 30; ++i)
        ram.bytes[static_cast<std::size_t>(CurrentValuesOffset + i)] = 255;
    const int forwardApply[15] = {0, 5, 255, 17, 70, 71, 72, 73, 74, 75, 76, 80, 90, 100, 254};
    for (int c = 0; c < 15; ++c)
        ram.bytes[static_cast<std::size_t>(CurrentValuesOffset + 30 * 6 + c)] =
            static_cast<std::uint8_t>(forwardApply[c]);
    ram.bytes[CurrentValuesOffset + 30 * 6 + 15 + 5] = 77; // release, 25 %
    ram.bytes[0x0010] = 0x5A;
    ram.bytes[0x27FF] = 0xAB;

    ReportRegion& learn = m.dynamicLearn;
    std::fill(learn.bytes.begin(), learn.bytes.end(), 0xFF); // erased
    // Forward clutch (table 6): column 3 learned three times (the middle one validated), column
    // 0 once, a release record, a record of no column and one of direction 2.
    putRecord(learn, 6, 0, record(3, 0, false, 40));
    putRecord(learn, 6, 1, record(3, 0, true, 41));
    putRecord(learn, 6, 2, record(0, 0, false, 10));
    putRecord(learn, 6, 3, 0xF123);
    putRecord(learn, 6, 4, record(5, 1, true, 77));
    putRecord(learn, 6, 5, record(3, 2, false, 50));
    putRecord(learn, 6, 7, record(3, 0, false, 42)); // position 6 stays empty
    putRecord(learn, 6, 1023, record(14, 0, true, 0));
    // Low/reverse clutch (table 0): only column 3.
    for (int p = 0; p < 3; ++p)
        putRecord(learn, 0, 100 + p, record(3, 0, p == 2, 60 + p));

    ReportRegion& initial = m.initialLearn;
    std::fill(initial.bytes.begin(), initial.bytes.end(), 0xFF);
    const int words[9][4] = {{70, 61, 250, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                             {58, 49, 47, 30},      {62, 53, 54, 35},
                             {56, 47, 61, 40},      {999, 999, 999, 999},
                             {52, 43, 0, 65534},    {60, 51, 42, 30},
                             {75, 66, 49, 35}};
    for (int e = 0; e < 9; ++e)
        for (int w = 0; w < 4; ++w)
            put16(initial, 8 * e + 2 * w, words[e][w]);

    for (std::size_t i = 0; i < m.oneTimeAdaptive.bytes.size(); ++i)
        m.oneTimeAdaptive.bytes[i] = static_cast<std::uint8_t>(3 * i);
    return m;
}

const char* const Listing = "Current Cal File: /tmp/Known.gdc\n(variable listing)\n";
const char* const RunTime = "Dec 14, 2026 15:40:12";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        list.push_back(line);
    return list;
}

// The lines of the text report from the one equal to `first` up to the next empty line.
std::vector<std::string> block(const std::string& text, const std::string& first) {
    std::vector<std::string> found;
    bool in = false;
    for (const std::string& line : lines(text)) {
        if (line == first)
            in = true;
        else if (in && line.empty())
            break;
        if (in)
            found.push_back(line);
    }
    return found;
}

// The rows of a learning history in the text report (after its caption, axis and dashes).
std::vector<std::string> historyRows(const std::string& text, const std::string& name) {
    std::vector<std::string> rows = block(text, "Learning History for " + name + " (vs. %Load):");
    return rows.size() > 3 ? std::vector<std::string>(rows.begin() + 3, rows.end())
                           : std::vector<std::string>{};
}

TEST(DiagnosticReport, WholeFilesFromKnownMemory) {
    const ReportTexts r = FormatDiagnosticReport(knownMemory(), RunTime, Listing);
    EXPECT_EQ(r.text, readFile(FixtureDir / "known.txt"));
    EXPECT_EQ(r.html, readFile(FixtureDir / "known.html"));
}

TEST(DiagnosticReport, LearningHistoryRows) {
    const std::string text = FormatDiagnosticReport(knownMemory(), RunTime, Listing).text;
    const std::string blank(6, ' ');
    // Newest record of each column first; the record without a column, the one of direction
    // 2 and the release record are not in the apply table.
    const std::vector<std::string> forward = historyRows(text, "Forward Clutch Apply Pressure");
    ASSERT_EQ(forward.size(), 3u);
    EXPECT_EQ(forward[0],
              "  10  " + blank + blank + "  42  " + std::string(6 * 10, ' ') + "   0* ");
    EXPECT_EQ(forward[1], blank + blank + blank + "  41* " + std::string(6 * 11, ' '));
    EXPECT_EQ(forward[2], blank + blank + blank + "  40  " + std::string(6 * 11, ' '));
    EXPECT_EQ(
        historyRows(text, "Forward Clutch Release Pressure"),
        std::vector<std::string>{std::string(6 * 5, ' ') + "  77* " + std::string(6 * 9, ' ')});
    // Records only in column 3: every row still has 15 cells of 6 characters.
    const std::vector<std::string> low = historyRows(text, "Low-Reverse Clutch Apply Pressure");
    ASSERT_EQ(low.size(), 3u);
    for (const std::string& row : low)
        EXPECT_EQ(row.size(), 90u) << row;
    EXPECT_EQ(low[0].substr(18, 6), "  62* ");
    EXPECT_EQ(low[2].substr(18, 6), "  60  ");
    EXPECT_TRUE(historyRows(text, "Direct Clutch Apply Pressure").empty());
}

TEST(DiagnosticReport, ValuesAndTheirMarks) {
    const ReportTexts r = FormatDiagnosticReport(knownMemory(), RunTime, Listing);
    // Current values: 0 prints "   0", 255 "----".
    const std::vector<std::string> current =
        block(r.text, "Current Values for Forward Clutch Apply Pressure (vs. %Load):");
    ASSERT_EQ(current.size(), 4u);
    EXPECT_EQ(current[3].substr(0, 18), "   0     5  ----  ");
    // Initial learn: 0xFFFF "----", the time word 250 "2.50".
    EXPECT_NE(r.text.find("Forward Clutch |    70        61     2.50    ----    2.005\n"),
              std::string::npos);
    EXPECT_NE(r.text.find("Low/Rev Clutch |  ----      ----     ----    ----    2.005\n"),
              std::string::npos);
    EXPECT_EQ(r.text.find("999"), std::string::npos) << "element 5 is not shown";
    // Validated values are light green in the HTML file.
    EXPECT_NE(r.html.find("<TD><span style=\"color:#90EE90;\">41</span></TD>"), std::string::npos);
    // The RAM dump ends with the row 0x27F0, counted from 0 within the region.
    EXPECT_NE(r.text.find("\n0x27F0 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ab\n\n\n"),
              std::string::npos);
    EXPECT_TRUE(r.text.ends_with("0x27F0 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ab\n\n\n"));
}

TEST(DiagnosticReport, RegionsNotReadShowDashesAndSaySo) {
    ReportMemory m = knownMemory();
    m.operatingState.ok = false;
    m.dynamicLearn.ok = false;
    const ReportTexts r = FormatDiagnosticReport(m, RunTime, Listing);
    // No byte of a region that was not read is shown.
    EXPECT_EQ(r.text.find(" ab\n"), std::string::npos);
    EXPECT_EQ(r.text.find("  42  "), std::string::npos);
    EXPECT_EQ(r.text.find("5.2"), std::string::npos);
    EXPECT_NE(r.text.find("Test Temperature = --\n"), std::string::npos);
    EXPECT_NE(r.text.find("Shift Sol. A |  --\n"), std::string::npos);
    const std::string unknownRow = [] {
        std::string row;
        for (int c = 0; c < 15; ++c)
            row += "  --  ";
        return row;
    }();
    EXPECT_EQ(historyRows(r.text, "Forward Clutch Apply Pressure"),
              (std::vector<std::string>{unknownRow, DynamicLearnFailedText}));
    EXPECT_EQ(block(r.text, "Current Values for Forward Clutch Apply Pressure (vs. %Load):")[3],
              unknownRow);
    EXPECT_NE(r.text.find("         RAM Data\n\n" + std::string(OperatingStateFailedText) +
                          "\n\n         0  1  2"),
              std::string::npos);
    EXPECT_TRUE(
        r.text.ends_with("\n0x27F0 | -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n\n\n"));
    // The regions that were read are shown as usual.
    EXPECT_NE(r.text.find("Forward Clutch |    70        61     2.50    ----    2.005\n"),
              std::string::npos);
    EXPECT_NE(r.html.find(std::string("<p>") + OperatingStateFailedText + "</p>"),
              std::string::npos);
    EXPECT_NE(r.html.find(std::string("<p>") + DynamicLearnFailedText + "</p>"), std::string::npos);
}

TEST(DiagnosticReport, NamesAndRunTimeInEnglish) {
    std::tm t = fixedTime(); // one-digit day, hour and second are padded
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_sec = 2;
    EXPECT_EQ(CDiagnosticReport::NameSuffix(t), "_Dec04,2026_05.40.02");
    EXPECT_EQ(CDiagnosticReport::RunTimeText(t), "Dec 04, 2026 05:40:02");
}

// tidy's verdict on an HTML file: its exit status (0 clean, 1 warnings, 2 errors) and what
// it said; -1 when tidy is not installed.
int tidyCheck(const std::string& path, std::string& said) {
    if (std::system("command -v tidy >/dev/null 2>&1") != 0)
        return -1;
    const std::string out = path + ".tidy";
    const std::string command = "tidy -errors -quiet '" + path + "' 2>'" + out + "'";
    const int status = std::system(command.c_str());
    said = readFile(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(DiagnosticReport, HtmlIsValidStrict) {
    const ReportMemory known = knownMemory();
    ReportMemory failed = knownMemory();
    failed.operatingState.ok = failed.dynamicLearn.ok = failed.initialLearn.ok = false;
    const ScratchDir dir;
    for (const ReportMemory* m : {&known, static_cast<const ReportMemory*>(&failed)}) {
        const std::string html = FormatDiagnosticReport(*m, RunTime, Listing).html;
        EXPECT_TRUE(html.starts_with("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                                     "\"http://www.w3.org/TR/html4/strict.dtd\">\n"));
        const std::string path = dir.write("report.html", html);
        std::string said;
        const int status = tidyCheck(path, said);
        if (status < 0)
            GTEST_SKIP() << "tidy is not installed";
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(said, "");
    }
}

} // namespace
