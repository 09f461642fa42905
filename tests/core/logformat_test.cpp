/*
 * Checks the binary log format end to end: the bytes a test log is written with, what the reader
 * accepts, the names derived for logs and exports, and which records the filter copies. Tests
 * build a synthetic log in a scratch directory, change or filter the file, and open it again
 * through the reader. The filter tests stamp each record with its own index, so a filtered file
 * shows exactly which source records reached it. Options are first turned into slots, and those
 * decide both single records and whole files.
 */
#include "log/logfile.h"
#include "log/logfilter.h"
#include "log/logformat.h"

#include "support/logbuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rewrites the whole file from memory, so it would also lengthen a shorter file, padding it with
// zero bytes.
void truncateTo(const std::string& path, std::size_t size) {
    std::vector<std::uint8_t> bytes = readBytes(path);
    bytes.resize(size);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

// Indexes (record byte 8..11 hold the index) of every record of a log.
std::vector<std::uint32_t> recordIndexes(const std::string& path) {
    // The loop ends at the first index the reader refuses. A log that does not open gives an empty
    // list, which fails the comparison in the calling test instead of crashing it.
    LogFile log;
    std::vector<std::uint32_t> out;
    if (!log.open(path))
        return out;
    LogFormat::Record r;
    for (std::uint64_t i = 0; log.readRecord(i, r); ++i)
        out.push_back(LogFormat::timestampOf(r.data() + 8));
    return out;
}

// Removes a file made outside the scratch directory (the system's temporary directory), however
// the test ends.
struct RemovedOnExit {
    std::string path;
    ~RemovedOnExit() { std::remove(path.c_str()); }
};

// Stores the index low byte first, the order timestampOf reads back: 500 is 0x1F4 and becomes F4
// 01 00 00.
void markIndex(std::uint64_t i, LogFormat::Record& r) {
    for (int b = 0; b < 4; ++b)
        r[8 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i >> (8 * b));
}

// Both ends are included, so range(401, 599) holds 199 indexes.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(LogFormat, WriterLayoutAndReaderChecks) {
    ScratchDir dir;
    const std::string path = writeTestLog(dir, "layout.LOG", 5);
    const std::vector<std::uint8_t> bytes = readBytes(path);
    // The records start at 4224: a 128-byte header and a 4096-byte reserved block filled with
    // 0xFF, whose first and last bytes are checked below. Five records of 128 bytes make 4864 in
    // all.
    ASSERT_EQ(bytes.size(), 4224u + 5 * 128);
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 24);
    EXPECT_EQ(head,
              (std::vector<std::uint8_t>{'V', 'L', 'G', '0', '1', '\n', 1,   0,   0,   0,   4, 0,
                                         1,   0,   't', 'e', 's', 't',  '.', 'd', 'e', 'f', 0, 0}));
    EXPECT_EQ(bytes[128], 0xFF);
    EXPECT_EQ(bytes[4223], 0xFF);

    LogFile log;
    ASSERT_TRUE(log.open(path));
    EXPECT_EQ(log.recordCount(), 5u);
    EXPECT_EQ(log.timeBase(), 1000u);

    // A partial record at the end is ignored; short or foreign files fail.
    const std::string tail(60, 'x');
    std::ofstream(path, std::ios::binary | std::ios::app).write(tail.data(), 60);
    // Kept because the truncations below destroy the file. The foreign file is made from these
    // bytes, which just opened, so its changed first byte alone explains the refusal.
    const std::vector<std::uint8_t> partial = readBytes(path);
    ASSERT_TRUE(log.open(path));
    EXPECT_EQ(log.recordCount(), 5u);
    LogFormat::Record r;
    EXPECT_FALSE(log.readRecord(5, r));
    // Header and reserved block alone: a log whose controller sent no frame, valid and empty.
    truncateTo(path, 4224 + 100);
    ASSERT_TRUE(log.open(path));
    EXPECT_EQ(log.recordCount(), 0u);
    EXPECT_EQ(log.timeBase(), 0u);
    EXPECT_FALSE(log.readRecord(0, r));
    // One byte less than header and reserved block is no log. The object was open until now, and
    // the failed open must leave it closed rather than on the former file.
    truncateTo(path, 4223);
    EXPECT_FALSE(log.open(path));
    EXPECT_FALSE(log.isOpen());
    truncateTo(path, 100);
    EXPECT_FALSE(log.open(path));
    std::vector<std::uint8_t> foreign = partial;
    foreign[0] = 'X';
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(foreign.data()),
               static_cast<std::streamsize>(foreign.size()));
    EXPECT_FALSE(log.open(path));
    EXPECT_FALSE(log.open("/nonexistent/x.LOG"));
}

TEST(LogFormat, TimeAndNames) {
    EXPECT_DOUBLE_EQ(LogFormat::elapsedSeconds(0xFFFFFF00u, 256), 0.256);

    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 4;
    t.tm_hour = 15;
    t.tm_min = 3;
    t.tm_sec = 25;
    EXPECT_EQ(LogFormat::liveLogName("Truck.gdc", t), "Truck_Dec04,2026_15.03.25.log");
    EXPECT_EQ(LogFormat::liveLogName("Truck.old.gdc", t), "Truck.old_Dec04,2026_15.03.25.log");
    EXPECT_EQ(LogFormat::liveLogName("Untitled", t), "Untitled_Dec04,2026_15.03.25.log");

    const std::pair<const char*, const char*> csv[] = {
        {"/logs/Run.log", "/logs/Run.CSV"}, {"Run.log.bak", "Run.CSV"}, {"Run", "Run.CSV"}};
    for (const auto& [in, out] : csv)
        EXPECT_EQ(LogFormat::csvExportName(in), out);
    // The number after the marker is read as a whole, so 9 becomes 10. A marker without digits
    // counts as 0 and gives 1, and an extension other than .LOG stays part of the name.
    const std::pair<const char*, const char*> copies[] = {{"Run.LOG", "Run_cOPY_0.LOG"},
                                                          {"Run_cOPY_0.LOG", "Run_cOPY_1.LOG"},
                                                          {"Run_cOPY_9.LOG", "Run_cOPY_10.LOG"},
                                                          {"Run.dat", "Run.dat_cOPY_0.LOG"},
                                                          {"Run_cOPY_", "Run_cOPY_1.LOG"}};
    for (const auto& [in, out] : copies)
        EXPECT_EQ(LogFormat::logCopyName(in, false), out);
    EXPECT_EQ(LogFormat::logCopyName("Run.log", true), "Run_eDIT_0.LOG");
}

TEST(LogFilter, WindowsAroundPassingRecords) {
    // Upshift at 500 after a quiet stretch, and one right after the first record.
    ScratchDir dir;
    const std::string path = writeTestLog(dir, "source.LOG", 1000, [](auto i, auto& r) {
        markIndex(i, r);
        r[35] = 2;  // third gear
        r[41] = 80; // 40 % throttle
        if (i == 500 || i == 1)
            r[4] = 1;
    });
    LogFile log;
    ASSERT_TRUE(log.open(path));
    LogFilter::Options options;
    options.upshifts = true;
    const std::string target = LogFilter::createTemporaryLogPath();
    const RemovedOnExit cleanup{target};
    ASSERT_NE(target.find("~QMDLog"), std::string::npos);
    ASSERT_TRUE(LogFilter::writeFilteredLog(log, target, LogFilter::slotsFor(options)));
    // A passing record brings 99 neighbours on each side. Record 1 would reach from -98 to 100 and
    // is cut off at 0; record 500 gives 401 to 599.
    std::vector<std::uint32_t> expected = range(0, 100);
    const std::vector<std::uint32_t> window = range(401, 599);
    expected.insert(expected.end(), window.begin(), window.end());
    EXPECT_EQ(recordIndexes(target), expected);

    // Fourth gear only (the records are in third), or a throttle floor above their 40 %: nothing
    // passes, so only record 0 is copied.
    options = {};
    // The gear byte holds the gear minus one, so gear 4 asks for 3 while the records hold 2. The
    // target of the previous run is reused, so its old records must be gone too.
    options.minGear = options.maxGear = 4;
    ASSERT_TRUE(LogFilter::writeFilteredLog(log, target, LogFilter::slotsFor(options)));
    EXPECT_EQ(recordIndexes(target), std::vector<std::uint32_t>{0});
    options = {};
    // Throttle is stored in half percents: 41 % asks for at least 82, and the records hold 80.
    options.minTps = 41;
    ASSERT_TRUE(LogFilter::writeFilteredLog(log, target, LogFilter::slotsFor(options)));
    EXPECT_EQ(recordIndexes(target), std::vector<std::uint32_t>{0});
}

TEST(LogFilter, SlotBounds) {
    LogFormat::Record r{};
    // Captures the record by reference, so each change to r below counts in the next call.
    const auto passWith = [&](LogFilter::Options o) {
        return LogFilter::passes(LogFilter::slotsFor(o), r);
    };
    r[35] = 2;
    r[41] = 255;
    // 100 % would be 200 in half percents, yet 255 passes: the highest setting acts as no upper
    // limit.
    EXPECT_TRUE(passWith({}));                           // TPS max 100 admits 255
    EXPECT_FALSE(passWith({.maxTps = 99}));              // 198 at most
    EXPECT_TRUE(passWith({.minGear = 3, .maxGear = 3})); // gear byte 2
    r[35] = 0xFF;                                        // gear 0 as signed -1
    EXPECT_TRUE(passWith({.minGear = 0, .maxGear = 0}));
    r[35] = 2;
    EXPECT_FALSE(passWith({.tcc = true}));
    r[37] = 0x02;
    EXPECT_TRUE(passWith({.tcc = true}));
    r[37] = 0x01; // bit 0 alone is not an engagement
    EXPECT_FALSE(passWith({.tcc = true}));
    EXPECT_FALSE(passWith({.faults = true}));
    r[67] = 0x80;
    EXPECT_TRUE(passWith({.faults = true}));
    // This bit is not the one the upshift option looks for. With both shift options set, one
    // matching bit is enough; they are alternatives, not joint conditions.
    r[4] = 2;
    EXPECT_FALSE(passWith({.upshifts = true}));
    EXPECT_TRUE(passWith({.upshifts = true, .downshifts = true}));
}
