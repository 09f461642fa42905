// Calibrations of the former program: the type map, the import of every value and the
// rules that bend it (comment joining, four-wheel drive, the 4L80E solenoid pattern) and
// files that end early.

#include "base/batchingnotifier.h"
#include "document/calibrationload.h"
#include "document/oldimport.h"
#include "support/docfixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;
const std::string SamplePath = AppDir + "/samples/OldTruck_4L80E.gdc";

// Compared as a whole with the box shown after an import, so a change of wording in the program
// has to be repeated here.
const std::string OldFormatText =
    "You have just loaded a data file from the old Ardentor XCU application program. It is "
    "highly recommended that you select \"Save As\" from the file menu and save it under a new "
    "file name before making any changes. If this file is saved without changing the file "
    "name, then the original file format will be lost and you will no longer be able to open "
    "this file in the old application (if needed).";

// Line numbers of the sample file (0: the "GDC01" line).
constexpr int TypeLine = 3;
// These are zero-based indexes into sampleLines(). They hold only while no line has been inserted
// or removed before them, so an edit that lengthens the comment cannot use them afterwards.
constexpr int BaseTpsLine = 155;
constexpr int CcOssOnLine = 156;
constexpr int FourWheelDriveLine = 171;
constexpr int LastLine = 175;

std::vector<std::string> sampleLines() {
    std::ifstream in(SamplePath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Joins the first count lines, each closed with CR LF. Because indexes start at 0, passing
// LastLine as the count leaves out exactly that line.
std::string joined(const std::vector<std::string>& lines, std::size_t count = SIZE_MAX) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < count; ++i)
        text += lines[i] + "\r\n";
    return text;
}

std::int16_t cellsOf(const CGDXDoc& doc, int t, int c) {
    return doc.tables().cell(t, c);
}

TEST(OldTypeMap, FirstLineBeginningWithTheTypeWins) {
    ScratchDir dir;
    const std::string map = dir.write("OldTypetoDef.map", "// old types\n4L60E=abc.def\n"
                                                          "4L60E-X = second.def\n4L80E\n"
                                                          "4L80E = heavy.def \r\n"
                                                          "Evil=../../secret.def\n");
    // A type matches a line that begins with it, in either letter case, so 4L6 finds the 4L60E
    // line. The 4L80E line without an equals sign is passed over, blanks and the CR around a name
    // are dropped, and of a path only the file name is kept. The empty type must find nothing,
    // although every line begins with it.
    const std::pair<const char*, const char*> cases[] = {
        {"4l60e", "abc.def"},   {"4L6", "abc.def"}, {"4L80E", "heavy.def"},
        {"Evil", "secret.def"}, {"5R55E", ""},      {"", ""}};
    for (const auto& [type, expected] : cases) {
        // The stale value shows that the lookup clears its output when no line matches. The result
        // is still true then: it tells that the map could be read, not that the type was found.
        std::string name = "stale";
        EXPECT_TRUE(LookupOldType(map, type, name)) << type;
        EXPECT_EQ(name, expected) << type;
    }
    std::string name = "stale";
    EXPECT_FALSE(LookupOldType(dir.path() + "/none.map", "4L60E", name));
    EXPECT_EQ(name, "");
}

TEST(OldImport, TheSampleTruckArrivesInTheFourL80EDefinition) {
    DocFixture f(AppDir);
    CGDXDoc& doc = f.doc;
    const CalibrationLoadResult result = OpenCalibrationFile(doc, SamplePath);
    ASSERT_EQ(result.status, CalibrationLoadStatus::OldImported);
    // The document keeps the path of the old file and counts as unmodified, although its content
    // was converted on loading.
    EXPECT_EQ(doc.GetPathName(), SamplePath);
    EXPECT_FALSE(doc.IsModified());
    ASSERT_EQ(f.notifier.messages.size(), 1u) << f.notifier.messages[0].text;
    EXPECT_EQ(f.notifier.messages[0].text, OldFormatText);
    EXPECT_EQ(f.notifier.messages[0].caption, "Old File Format Detected");
    EXPECT_EQ(f.notifier.messages[0].icon, MessageIcon::Information);

    const ApplicationIdentity& id = doc.identity();
    EXPECT_EQ(id.definitionFileName, "4L80E.def");
    EXPECT_EQ(id.transmissionType, "4L80E");
    EXPECT_EQ(id.subType, "Heavy duty");
    EXPECT_EQ(id.description, "4L80E 3/4 ton pickup, towing");
    EXPECT_EQ(doc.identification().FirmwareVersionMinor, 0xFFFF);
    // Resolving a string gives a row index, negative when the name is unknown, so it is checked
    // before the row is read. The comment's text is held in the name of that row, its two file
    // lines joined by a blank.
    const int comment = doc.ResolveString("UserComment");
    ASSERT_GE(comment, 0);
    EXPECT_EQ(doc.variables().row(comment).name, "Customer truck, 4L80E rebuilt in 2009. Shift "
                                                 "points raised for towing a 9000 lb trailer.");

    const std::pair<const char*, float> floats[] = {{"AxleRatio", 4.10f},
                                                    {"TireDiam", 31.0f},
                                                    {"SSFactor", 26.5f},
                                                    {"LowRangeRatio", 2.72f},
                                                    {"AuxRangeRatio", 2.72f}};
    for (const auto& [name, value] : floats)
        EXPECT_FLOAT_EQ(doc.ResolveFloat(name).get(), value) << name;
    const std::pair<const char*, std::uint32_t> integers[] = {
        {"WOTTPS", 0},          {"BaseTPS", 38},        {"CCOssOn", 58},
        {"CCOssOff", 53},       {"CCMinGear", 4},       {"CCMinTpsOn", 10},
        {"CCMinTpsOff", 4},     {"CCMaxTpsOn", 150},    {"CCMaxTpsOff", 185},
        {"CCOssMinTpsOR", 83},  {"MANDownshift21", 17}, {"MANUpshift12", 63},
        {"DriveGearTeeth", 40}, {"DrivenGearTeeth", 1}, {"PSOM", 1},
        {"FourWheelDrive", 1},  {"LowRangeCal", 1}};
    for (const auto& [name, value] : integers)
        EXPECT_EQ(doc.ResolveInteger(name).get(), value) << name;
    // Only the masked bits are compared, here bits 3 and 5 of SYCONFIG and bits 0 and 1 of
    // SYCONFIG2. The other bits may hold anything.
    EXPECT_EQ(doc.ResolveInteger("SYCONFIG").get() & 0x28u, 0x28u);
    EXPECT_EQ(doc.ResolveInteger("SYCONFIG2").get() & 0x03u, 0x03u);

    // Old blocks 0..5 go to tables 0, 2, 4, 1, 3, 5; block 6 to table 24.
    const std::pair<int, std::array<int, 10>> tables[] = {
        {0, {15, 17, 18, 21, 25, 31, 36, 42, 49, 56}},
        {2, {26, 28, 31, 35, 42, 49, 57, 65, 74, 86}},
        {4, {44, 46, 50, 56, 63, 69, 78, 86, 94, 108}},
        {1, {8, 10, 11, 13, 15, 18, 22, 26, 32, 39}},
        {3, {18, 19, 21, 24, 29, 35, 42, 49, 56, 69}},
        {5, {36, 38, 40, 44, 50, 57, 64, 72, 81, 97}},
        {24, {45, 52, 64, 78, 95, 112, 132, 152, 175, 205}}};
    for (const auto& [t, cells] : tables)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(cellsOf(doc, t, c), cells[c]) << "table " << t << " cell " << c;
}

// Each case edits a fresh copy of the sample lines, loads it into a new document and checks just
// the values that its edit should bend.
TEST(OldImport, LinesThatBendTheImport) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> edit;
        std::function<void(CGDXDoc&)> check;
    };
    const Case cases[] = {
        {"comment over three lines",
         [](auto& l) {
             l[1] = "\"First line";
             l[2] = "second \"quoted\" line";
             l.insert(l.begin() + 3, "third line\"");
         },
         [](CGDXDoc& doc) {
             EXPECT_EQ(doc.variables().row(doc.ResolveString("UserComment")).name,
                       "First line second quoted line third line");
         }},
        {"two-wheel drive", [](auto& l) { l[FourWheelDriveLine] = "0"; },
         [](CGDXDoc& doc) {
             // Without four-wheel drive the auxiliary ratio becomes 1.0, while the low range ratio
             // keeps the 2.72 of the file.
             EXPECT_EQ(doc.ResolveInteger("FourWheelDrive").get(), 0u);
             EXPECT_FLOAT_EQ(doc.ResolveFloat("LowRangeRatio").get(), 2.72f);
             EXPECT_FLOAT_EQ(doc.ResolveFloat("AuxRangeRatio").get(), 1.0f);
         }},
        {"4L80E with the last line 0", [](auto& l) { l[LastLine] = "0"; },
         [](CGDXDoc& doc) { EXPECT_EQ(doc.ResolveInteger("SYCONFIG2").get() & 1u, 1u); }},
        {"4L60E with the last line 0",
         [](auto& l) {
             l[TypeLine] = "\"4l60e\"";
             l[LastLine] = "0";
         },
         [](CGDXDoc& doc) {
             EXPECT_EQ(doc.identity().definitionFileName, "4L60E.def");
             EXPECT_EQ(doc.ResolveInteger("SYCONFIG2").get() & 1u, 0u);
             EXPECT_EQ(doc.ResolveInteger("SYCONFIG2").get() & 2u, 2u);
         }},
        {"unreadable numbers keep the value before",
         [](auto& l) {
             // Two bad lines in a row: both variables get 40, the number carried over from before
             // them. CCOssOff still reads its own 53, so a bad line is used up and does not shift
             // the ones after it.
             l[BaseTpsLine] = "x";
             l[CcOssOnLine] = "";
         },
         [](CGDXDoc& doc) {
             EXPECT_EQ(doc.ResolveInteger("BaseTPS").get(), 40u);
             EXPECT_EQ(doc.ResolveInteger("CCOssOn").get(), 40u);
             EXPECT_EQ(doc.ResolveInteger("CCOssOff").get(), 53u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = sampleLines();
        ASSERT_EQ(lines.size(), 176u);
        c.edit(lines);
        DocFixture f(AppDir);
        ASSERT_EQ(LoadCalibration(f.doc, joined(lines)).status, CalibrationLoadStatus::OldImported);
        EXPECT_EQ(f.notifier.messages.size(), 1u);
        c.check(f.doc);
    }
}

TEST(OldImport, AFileThatEndsEarlyEndsTheImport) {
    const std::vector<std::string> lines = sampleLines();
    std::vector<std::string> emptyComment = lines;
    // The remaining 174 lines are still in the text, but an empty first comment line ends the
    // import just as the end of the file does.
    emptyComment[1] = "";
    std::vector<std::string> unclosed(lines.begin(), lines.begin() + 2);
    unclosed.push_back("no closing quote");
    const std::pair<const char*, std::string> cases[] = {
        {"header only", joined(lines, 1)},
        {"empty first comment line", joined(emptyComment)},
        {"comment never closed", joined(unclosed)},
        {"in the blocks", joined(lines, 60)},
        {"before the last line", joined(lines, LastLine)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        DocFixture f(AppDir);
        const CalibrationLoadResult result = LoadCalibration(f.doc, text);
        EXPECT_EQ(result.status, CalibrationLoadStatus::OldImported);
        // The warning about the early end comes next to last and the general notice last. Other
        // messages may precede them, so both are counted from the back, which needs at least two.
        ASSERT_GE(f.notifier.messages.size(), 2u);
        const auto& warning = f.notifier.messages[f.notifier.messages.size() - 2];
        EXPECT_EQ(warning.caption, "Old File Format Detected");
        EXPECT_EQ(warning.icon, MessageIcon::Warning);
        EXPECT_EQ(f.notifier.messages.back().text, OldFormatText);
    }
    // Up to where it ended, the values arrived.
    DocFixture f(AppDir);
    LoadCalibration(f.doc, joined(lines, LastLine));
    EXPECT_EQ(f.doc.ResolveInteger("BaseTPS").get(), 38u);
    EXPECT_EQ(f.doc.tables().cell(24, 9), 205);
}

TEST(OldImport, WithoutTheMapTheGenericDefinitionStaysAndOneBoxListsEveryTarget) {
    // An empty application directory offers neither the type map nor a definition file, so the
    // names the import fills have nothing to resolve to.
    ScratchDir bare;
    DocFixture f(bare.path());
    const std::string text = joined(sampleLines());
    ASSERT_EQ(LoadCalibration(f.doc, text).status, CalibrationLoadStatus::OldImported);
    // The type is still taken from the file although no definition could be loaded for it.
    EXPECT_EQ(f.doc.identity().definitionFileName, "generic.init");
    EXPECT_EQ(f.doc.identity().transmissionType, "4L80E");
    // UserComment, five reals, 17 integers (WOTTPS to LowRangeCal) and the four option-bit
    // writes did not resolve: one box lists them, each resolver text once under its names.
    ASSERT_EQ(f.notifier.messages.size(), 2u);
    const RecordingNotifier::Message& list = f.notifier.messages[0];
    EXPECT_EQ(list.caption, "Messages While Loading the Calibration");
    EXPECT_EQ(list.icon, MessageIcon::Warning);
    // Groups and names stand in the order of their first failure. SYCONFIG and SYCONFIG2 appear
    // once each although four writes to them failed, so repeated names are folded together.
    EXPECT_EQ(list.text,
              "UserComment\n" + std::string(VariableTable::UnresolvedStringText) +
                  "\n\nAxleRatio, TireDiam, SSFactor, LowRangeRatio, AuxRangeRatio\n" +
                  VariableTable::UnresolvedFloatText +
                  "\n\nWOTTPS, BaseTPS, CCOssOn, CCOssOff, CCMinGear, CCMinTpsOn, CCMinTpsOff, "
                  "CCMaxTpsOn, CCMaxTpsOff, CCOssMinTpsOR, MANDownshift21, MANUpshift12, "
                  "SYCONFIG, DriveGearTeeth, DrivenGearTeeth, PSOM, FourWheelDrive, LowRangeCal, "
                  "SYCONFIG2\n" +
                  VariableTable::UnresolvedIntegerText);
    EXPECT_EQ(f.notifier.messages.back().text, OldFormatText);
}

TEST(LoadMessages, OneBoxListsTheErrorsAndWarningsOfALoadInTheirPlace) {
    RecordingNotifier shown;
    BatchingNotifier messages(shown);
    {
        // Messages sent while the batch lives are held until its destructor runs, which is why the
        // inner blocks matter here. A question cannot wait, as its caller needs the answer, so it
        // overtakes the message sent before it.
        const NotifierBatch batch(messages, "Load");
        messages.message("one", "A", MessageIcon::Information);
        messages.message("bad", "X", MessageIcon::Warning);
        EXPECT_EQ(messages.message("Sure?", "Q", MessageIcon::Question, MessageButtons::YesNo),
                  MessageResult::Ok)
            << "a question is asked at once";
        {
            const NotifierBatch inner(messages, "Inner");
            messages.message("bad", "Y", MessageIcon::Warning);
            messages.message("worse", "Z", MessageIcon::Error);
            messages.message("bad", "X", MessageIcon::Warning);
        }
        // The one message is the question. The end of the inner batch shows nothing, and its title
        // is not used later either.
        EXPECT_EQ(shown.messages.size(), 1u) << "held until the outermost batch ends";
        messages.message("two", "B", MessageIcon::None);
    }
    // Seven calls give four boxes: the question, then "one", the list, and "two". The four
    // warnings and errors share the list, which stands where the first of them was sent.
    ASSERT_EQ(shown.messages.size(), 4u);
    EXPECT_EQ(shown.messages[0].caption, "Q");
    EXPECT_EQ(shown.messages[1].text, "one");
    EXPECT_EQ(shown.messages[2].caption, "Load");
    // The list takes the gravest icon among its entries: one error among warnings makes it an
    // error.
    EXPECT_EQ(shown.messages[2].icon, MessageIcon::Error);
    // Equal texts are merged under their captions, so "bad" is written once for X and Y, and the
    // second X adds nothing.
    EXPECT_EQ(shown.messages[2].text, "X, Y\nbad\n\nZ\nworse");
    EXPECT_EQ(shown.messages[3].text, "two");

    // A single error of a batch is shown as it came.
    {
        const NotifierBatch batch(messages, "Load");
        // With nothing to merge, the message keeps its own caption "E" instead of the batch title,
        // and its text gets no caption line above it.
        messages.message("alone", "E", MessageIcon::Error);
    }
    ASSERT_EQ(shown.messages.size(), 5u);
    EXPECT_EQ(shown.messages[4].caption, "E");
    EXPECT_EQ(shown.messages[4].text, "alone");
}

} // namespace
