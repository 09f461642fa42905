// CSV export of data logs: columns from the dashboard states, every cell kind, the exact bytes
// of the file, and the logs and definitions it refuses.
#include "items/itemtext.h"
#include "items/recordformula.h"
#include "log/logcsv.h"
#include "log/logfile.h"
#include "log/logfilter.h"
#include "support/docfixture.h"
#include "support/filesizelimit.h"
#include "support/logbuilder.h"
#include "viewer/dataviewermodel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Items reading the record: engine rpm (u16 at 6), gear (s8 at 35), range (u8 at 28), shift
// word (u16 at 4), a calibration variable, and one item without a live reference.
const char* CsvItems = R"(
[DataItems]
DataItem NumericValue {
LogicalName Rpm
DisplayName Engine RPM
DisplayFormula %.0f = U:\0x4006:*I:Scale:
MaxValue 8000
DefMonState 1
}
DataItem EnumeratedText {
LogicalName Gear
DisplayName Gear
DisplayFormula D:\0x23:+1
MinValue -2
MaxValue 6
MinErrorTxt LowGear!!
EnumText0 Neutral
EnumText1 First
EnumText2 Second
DefMonState 2
}
DataItem PRNDLDisplay {
LogicalName Range
DisplayName Range
DisplayFormula U:\0x1C:
DefMonState 1
}
DataItem IntegerValue {
LogicalName Shift
DisplayName Shift word
DisplayFormula 0x%04X = U:\0x4004:
MaxValue 65535
DefLogState 1
}
DataItem NumericValue {
LogicalName Fixed
DisplayName Constant
DisplayFormula %.1f = 3*2
DefMonState 1
}
)";

struct CsvFixture {
    CsvFixture() {
        EXPECT_TRUE(f.define(testDefinition("Scale I8 1:0 Def:2\n", {}, CsvItems)));
        csv = f.scratch.path() + "/out.CSV";
    }
    DocFixture f;
    std::string csv;
};

void fill(std::uint64_t i, LogFormat::Record& r) {
    const int rpm = 700 + 100 * static_cast<int>(i);
    r[6] = static_cast<std::uint8_t>(rpm);
    r[7] = static_cast<std::uint8_t>(rpm >> 8);
    r[35] = static_cast<std::uint8_t>(i == 1 ? -4 : static_cast<int>(i) - 1); // gear - 1
    r[28] = static_cast<std::uint8_t>(0x80 + i);                              // drive, gear i+1
    r[4] = static_cast<std::uint8_t>(i == 2 ? 1 : 0);
}

TEST(LogCsv, ColumnsCellsAndLineEndsExactly) {
    CsvFixture x;
    x.f.settings.writeInt("Dashboard Data Items", "Shift", 1); // the stored state counts
    x.f.settings.writeInt("Dashboard Data Items", "Range", 0);
    const std::string log = writeTestLog(x.f.scratch, "cells.LOG", 4, fill);
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    EXPECT_EQ(readText(x.csv), "Engine RPM,Gear,Shift word,Constant\r\n"
                               "1400,Neutra,0x0000,eH\r\n"
                               "1600,LowGea,0x0000,eH\r\n"
                               "1800,Second,0x0001,eH\r\n"
                               "2000,,0x0000,eH\r\n"); // no enumerated text 3

    x.f.settings.writeInt("Dashboard Data Items", "Range", 1);
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    EXPECT_EQ(readText(x.csv).rfind("Engine RPM,Gear,Range,Shift word,Constant\r\n"
                                    "1400,Neutra,D1,0x0000,eH\r\n",
                                    0),
              0u);
    EXPECT_TRUE(x.f.notifier.messages.empty());
}

// Cells of a record that repeats the bytes a column reads are reused: every change of a read
// byte (a high byte, one bit) still shows, a change of unread bytes changes nothing. Each line
// is checked against the formula computed on its record alone.
TEST(LogCsv, RepeatedCellsFollowEveryByteTheirColumnReads) {
    CsvFixture x;
    x.f.settings.writeInt("Dashboard Data Items", "Shift", 1);
    x.f.settings.writeInt("Dashboard Data Items", "Gear", 1);
    const std::function<void(LogFormat::Record&)> steps[] = {
        [](LogFormat::Record&) {},                   // the base record
        [](LogFormat::Record&) {},                   // the same again
        [](LogFormat::Record& r) { r[7] += 1; },     // rpm's high byte
        [](LogFormat::Record& r) { r[100] = 0x77; }, // a byte nothing reads
        [](LogFormat::Record& r) { r[28] ^= 0x80; }, // one bit of the range
        [](LogFormat::Record& r) { r[35] = 1; },     // the gear
        [](LogFormat::Record& r) { r[5] = 0x40; },   // the shift word's high byte
        [](LogFormat::Record& r) { r[0] += 3; },     // the timestamp
    };
    std::vector<LogFormat::Record> records;
    const std::string log = writeTestLog(
        x.f.scratch, "repeats.LOG", std::size(steps), [&](std::uint64_t i, LogFormat::Record& r) {
            if (i == 0) {
                fill(0, r);
            } else {
                const std::array<std::uint8_t, 4> time{r[0], r[1], r[2], r[3]};
                r = records.back();
                std::copy(time.begin(), time.end(), r.begin());
            }
            steps[i](r);
            records.push_back(r);
        });
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    std::string expected = "Engine RPM,Gear,Range,Shift word,Constant\r\n";
    RecordFormula formula(x.f.doc.variables(), x.f.doc.tables());
    std::vector<DataItemBlock> items;
    ForEachDataItemBlock(x.f.doc.definition(), [&](const DataItemBlock& b) {
        items.push_back(b); // every item is a column here
        return true;
    });
    for (const LogFormat::Record& r : records) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const RecordFormula::Value v = formula.Compute(items[i].formula, r);
            expected += (i > 0 ? "," : "") + ItemText::LogCell(items[i], v.raw, v.x);
        }
        expected += "\r\n";
    }
    EXPECT_EQ(readText(x.csv), expected);
}

TEST(LogCsv, PartialRecordsForeignHeadersAndRefusals) {
    CsvFixture x;
    const std::string log = writeTestLog(x.f.scratch, "edges.LOG", 5, fill);
    // A partial record at the end is ignored; the header is never looked at.
    std::ofstream(log, std::ios::binary | std::ios::app).write(std::string(60, 'x').data(), 60);
    {
        std::fstream patch(log, std::ios::binary | std::ios::in | std::ios::out);
        patch.write("XXXXXX", 6);
    }
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    std::string text = readText(x.csv);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // A log of header and reserved block only: the header line alone.
    std::filesystem::resize_file(log, 4224);
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    EXPECT_EQ(readText(x.csv), "Engine RPM,Gear,Range,Constant\r\n");

    EXPECT_FALSE(ExportLogToCsv(&x.f.doc, x.csv, "/nonexistent/run.LOG"));
    EXPECT_FALSE(ExportLogToCsv(nullptr, x.csv, log));
    EXPECT_FALSE(ExportLogToCsv(&x.f.doc, "/nonexistent/dir/out.CSV", log));
    // No [DataItems]: false, and the CSV file written before stays as it was.
    x.f.doc.definition().LoadDefinitionContent("[Declarations]\n");
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log) == false);
    EXPECT_EQ(readText(x.csv), "Engine RPM,Gear,Range,Constant\r\n");
}

// A formula the evaluator refuses (nested too deeply) is no value: its cells stay empty, with
// one warning naming the item, instead of a column of zeros.
TEST(LogCsv, ARefusedFormulaGivesEmptyCellsAndOneWarning) {
    CsvFixture x;
    const std::string deep = std::string(300, '(') + "U:\\0x06:" + std::string(300, ')');
    x.f.doc.definition().LoadDefinitionContent(
        "[DataItems]\nDataItem NumericValue {\nLogicalName Deep\nDisplayName Too deep\n"
        "DisplayFormula %.0f = " +
        deep +
        "\nDefMonState 1\n}\nDataItem NumericValue {\nLogicalName Fine\nDisplayName Fine\n"
        "DisplayFormula %.1f = 3*2\nMaxValue 2000\nDefMonState 1\n}\n");
    const std::string log = writeTestLog(x.f.scratch, "torquill_csv_refused.LOG", 3);
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    EXPECT_EQ(readText(x.csv), "Too deep,Fine\r\n,6.0\r\n,6.0\r\n,6.0\r\n");
    ASSERT_EQ(x.f.notifier.messages.size(), 1u);
    EXPECT_EQ(x.f.notifier.messages[0].text,
              "The formula of the data item \"Too deep\" cannot be computed, so its column of the "
              "CSV file is left empty.");
    EXPECT_EQ(x.f.notifier.messages[0].caption, "CSV Export");
    EXPECT_EQ(x.f.notifier.messages[0].icon, MessageIcon::Warning);
}

// Every writer of logs and CSV files replaces its target only when the whole file is written:
// a write that fails half-way (file size limit) leaves an existing target as it was and no
// temporary file beside it.
TEST(LogOutputs, AnExistingTargetSurvivesAFailedWrite) {
    CsvFixture x;
    const std::string log = writeTestLog(x.f.scratch, "torquill_outputs_src.LOG", 2000, fill);
    LogFile source;
    ASSERT_TRUE(source.open(log));
    CDataViewerModel viewer(&x.f.doc, nullptr);
    ASSERT_TRUE(viewer.OpenLogFile(log));
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> write;
    };
    const Case cases[] = {
        {"CSV export", [&](const std::string& t) { return ExportLogToCsv(&x.f.doc, t, log); }},
        {"filtered log",
         [&](const std::string& t) {
             return LogFilter::writeFilteredLog(source, t, LogFilter::slotsFor({}));
         }},
        {"viewer CSV", [&](const std::string& t) { return viewer.SaveCsv(t, false); }},
        {"viewer copy", [&](const std::string& t) { return viewer.SaveCopy(t, false); }},
    };
    const ScratchDir out;
    const std::string target = out.path() + "/existing.out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "keep me";
        bool written = true;
        {
            const FileSizeLimit limit(16 * 1024);
            ASSERT_TRUE(limit.active());
            written = c.write(target);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(readText(target), "keep me");
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.path()))
            ++files;
        EXPECT_EQ(files, 1u);
        // Without the limit the same write replaces the target.
        EXPECT_TRUE(c.write(target));
        EXPECT_GT(std::filesystem::file_size(target), 16u * 1024u);
    }
}

// Names and texts with a comma, a quote or a line break are quoted as RFC 4180 says, so every
// line has as many fields as the header; Python's csv module reads them back whole.
TEST(LogCsv, FieldsWithCommasOrQuotesAreQuoted) {
    DocFixture f;
    ASSERT_TRUE(f.define(testDefinition("", {}, R"(
[DataItems]
DataItem NumericValue {
LogicalName Speed
DisplayName Speed, mph
DisplayFormula %.0f = U:\0x06:
MaxValue 70000
DefMonState 1
}
DataItem EnumeratedText {
LogicalName State
DisplayName Say "hi"
DisplayFormula U:\0x04:
MaxValue 2
EnumText0 a,b
EnumText1 "q"
EnumText2 plain
DefMonState 1
}
)")));
    const std::string csv = f.scratch.path() + "/quoted.CSV";
    const std::string log =
        writeTestLog(f.scratch, "quoted.LOG", 3, [](std::uint64_t i, LogFormat::Record& r) {
            r[6] = static_cast<std::uint8_t>(10 + i);
            r[4] = static_cast<std::uint8_t>(i);
        });
    ASSERT_TRUE(ExportLogToCsv(&f.doc, csv, log));
    EXPECT_EQ(readText(csv), "\"Speed, mph\",\"Say \"\"hi\"\"\"\r\n"
                             "10,\"a,b\"\r\n"
                             "11,\"\"\"q\"\"\"\r\n"
                             "12,plain\r\n");

    if (std::system("python3 -c '' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::string script =
        "python3 -c 'import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline=\"\")));"
        " print(len(rows), sorted(set(map(len, rows))), rows[0][0], rows[1][1])' " +
        csv;
    std::FILE* python = ::popen(script.c_str(), "r");
    ASSERT_NE(python, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, python) != nullptr;
    ::pclose(python);
    ASSERT_TRUE(read);
    EXPECT_STREQ(line, "4 [2] Speed, mph a,b\n");
}

TEST(LogCsv, NoColumnsGiveEmptyLinesAndUnknownNamesOneMessage) {
    CsvFixture x;
    for (const char* name : {"Rpm", "Gear", "Range", "Fixed"})
        x.f.settings.writeInt("Dashboard Data Items", name, 0);
    const std::string log = writeTestLog(x.f.scratch, "empty.LOG", 3);
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    EXPECT_EQ(readText(x.csv), "\r\n\r\n\r\n\r\n");

    // A formula naming an unknown variable: its message once, not once per record; raw -1000
    // is below the minimum.
    x.f.doc.definition().LoadDefinitionContent(
        "[DataItems]\nDataItem NumericValue {\nLogicalName Bad\nDisplayName Bad\n"
        "DisplayFormula %.0f = U:\\0x06:*I:Nowhere:\nDefMonState 1\n}\n");
    ASSERT_TRUE(ExportLogToCsv(&x.f.doc, x.csv, log));
    EXPECT_EQ(readText(x.csv), "Bad\r\neL\r\neL\r\neL\r\n");
    EXPECT_EQ(x.f.notifier.messages.size(), 1u);
}

TEST(LogCsv, WritingOverTheLogItselfIsRefused) {
    CsvFixture x;
    const std::string log = writeTestLog(x.f.scratch, "self.LOG", 3);
    const auto size = std::filesystem::file_size(log);
    EXPECT_FALSE(ExportLogToCsv(&x.f.doc, log, log));
    EXPECT_EQ(std::filesystem::file_size(log), size);
    LogFile source;
    ASSERT_TRUE(source.open(log));
    EXPECT_FALSE(LogFilter::writeFilteredLog(source, log, LogFilter::slotsFor({})));
    EXPECT_EQ(std::filesystem::file_size(log), size);
}

} // namespace
