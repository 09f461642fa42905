// log info, csv and filter, and controller log against torquill-sim on a pseudo-terminal.
// The recording suite starts with "Live": its program runs the stream reader thread.
#include "cliprocess.h"
#include "log/logfile.h"
#include "log/logtimeline.h"
#include "support/framelog.h"
#include "support/logbuilder.h"
#include "support/scratchdir.h"
#include "support/simprocess.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;

// Binary mode keeps the "\r\n" line ends that the CSV tests compare. A file that cannot be opened
// gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LogDir {
    LogDir() { settings = dir.write("s.ini", ""); }
    CliRun run(std::vector<std::string> args, const CliStart& start = {}) const {
        args.insert(args.end(), {"--app-dir", AppDir, "--settings", settings});
        return runCliProgram(args, start);
    }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    // A calibration made from a product definition.
    std::string calibration(const std::string& def, const std::string& name = "cal.gdc") const {
        const std::string out = path(name);
        const CliRun r = run({"cal", "new", "--def", AppDir + "/" + def, "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }
    ScratchDir dir;
    std::string settings;
};

// 1000 records: an upshift at 500, a gap of 200 ticks before record 700, third gear, 40 %
// throttle, engine rpm 1000 + i.
std::string sampleLog(const LogDir& d, const std::string& name) {
    return writeTestLog(d.dir, name, 1000, [](std::uint64_t i, LogFormat::Record& r) {
        // Records are 20 ticks apart. The 180 added from record 700 on widens that one step to 200
        // ticks and leaves the later steps at 20.
        std::uint32_t ts = 1000 + 20 * static_cast<std::uint32_t>(i) + (i >= 700 ? 180 : 0);
        // The timestamp fills the first four bytes, lowest byte first.
        for (int b = 0; b < 4; ++b)
            r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
        // The engine speed is stored in two bytes, low byte first; record 401 holds 1401, which
        // the filter test looks for.
        r[6] = static_cast<std::uint8_t>((1000 + i) & 0xFF);
        r[7] = static_cast<std::uint8_t>((1000 + i) >> 8);
        // Stored one below the gear number: the filter test selects these records with --gear 3:3.
        r[35] = 2;
        // Half percent steps, so 80 stands for the 40 % that --tps 40:100 still accepts.
        r[41] = 80;
        r[4] = i == 500 ? 1 : 0;
    });
}

TEST(LogCli, InfoCountsRecordsDurationAndGaps) {
    LogDir d;
    const std::string log = sampleLog(d, "info.LOG");
    CliRun r = d.run({"log", "info", log});
    EXPECT_EQ(r.status, 0) << r.err;
    // The last timestamp is 999 * 20 + 180 = 20160 ticks after the first. At 2000 ticks a second
    // that is 10.08 s.
    EXPECT_EQ(r.out, "Records: 1000\nDuration: 10.08 s\nGaps: 1\n");
    r = d.run({"log", "info", "--json", log});
    EXPECT_EQ(r.out, "{\"records\":1000,\"duration\":10.08,\"gaps\":1}\n");

    // 100 bytes are less than the header and reserved block, so the file no longer counts as a
    // log.
    std::filesystem::resize_file(log, 100);
    r = d.run({"log", "info", log});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torquill-cli: " + log +
                         " is not a data log (no header, wrong magic or a short reserved block)\n");
}

// What is not a data log (empty, a few bytes, a header cut short, another magic) is refused
// alike by log info and log csv, and no CSV is written.
TEST(LogCli, CsvRefusesWhatIsNotADataLog) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    std::string wrongMagic = readFile(sampleLog(d, "magic.LOG"));
    wrongMagic[0] = 'X';
    const std::pair<const char*, std::string> inputs[] = {
        {"empty", ""},
        {"five bytes", "VLG01"},
        {"short header", wrongMagic.substr(0, 100)},
        {"wrong magic", wrongMagic}};
    for (const auto& [what, bytes] : inputs) {
        SCOPED_TRACE(what);
        const std::string log = d.path("not.LOG"), csv = d.path("not.CSV");
        { std::ofstream(log, std::ios::binary) << bytes; }
        const std::string refusal = "torquill-cli: " + log +
                                    " is not a data log (no header, wrong magic or a short "
                                    "reserved block)\n";
        EXPECT_EQ(d.run({"log", "info", log}).err, refusal);
        const CliRun r = d.run({"log", "csv", log, "--cal", cal, "--out", csv});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, refusal);
        EXPECT_FALSE(std::filesystem::exists(csv));
    }
}

// A controller restart halfway: the time steps back. One gap, and the duration adds up both
// parts instead of jumping by the 32-bit clock.
TEST(LogCli, InfoTakesAControllerRestartAsANewSegment) {
    LogDir d;
    const std::string log =
        writeTestLog(d.dir, "restart.LOG", 200, [](std::uint64_t i, LogFormat::Record& r) {
            const std::uint32_t ts = i < 100 ? 500000 + 20 * static_cast<std::uint32_t>(i)
                                             : 60 + 20 * static_cast<std::uint32_t>(i - 100);
            for (int b = 0; b < 4; ++b)
                r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
        });
    const CliRun r = d.run({"log", "info", log});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Records: 200\nDuration: 1.98 s\nGaps: 1\n");
}

// --time puts each record's elapsed seconds first, counted on across a restart as `log info`
// counts the duration; without it the columns are as they were.
TEST(LogCli, CsvTimeColumnCountsOnAcrossARestart) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    const std::string log =
        writeTestLog(d.dir, "timed.LOG", 200, [](std::uint64_t i, LogFormat::Record& r) {
            const std::uint32_t ts = i < 100 ? 500000 + 20 * static_cast<std::uint32_t>(i)
                                             : 61 + 20 * static_cast<std::uint32_t>(i - 100);
            for (int b = 0; b < 4; ++b)
                r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
        });
    const std::string plain = d.path("plain.CSV");
    const std::string timed = d.path("timed.CSV");
    ASSERT_EQ(d.run({"log", "csv", log, "--cal", cal, "--out", plain}).status, 0);
    const CliRun r = d.run({"log", "csv", log, "--cal", cal, "--out", timed, "--time"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream withTime(readFile(timed));
    std::istringstream without(readFile(plain));
    std::string a, b;
    std::vector<std::string> times;
    while (std::getline(withTime, a) && std::getline(without, b)) {
        const std::size_t comma = a.find(',');
        ASSERT_NE(comma, std::string::npos);
        EXPECT_EQ(a.substr(comma + 1), b); // the same columns behind the time
        times.push_back(a.substr(0, comma));
    }
    ASSERT_EQ(times.size(), 201u);
    EXPECT_EQ(times[0], "Time (s)");
    EXPECT_EQ(times[1], "0.0000");
    EXPECT_EQ(times[100], "0.9900");
    EXPECT_EQ(times[101], "0.9900"); // the restart goes on from where the time stood
    EXPECT_EQ(times[200], "1.9800"); // as log info's duration: 1.98 s
}

// A log started on a controller that never sent a frame: header and reserved block (and a
// partial record) only. Every command takes it as a log of 0 records.
TEST(LogCli, ALogWithoutRecordsIsEmptyForEveryCommand) {
    LogDir d;
    const std::string log = writeTestLog(d.dir, "torquill_cli_empty.LOG", 0);
    // The zero bytes stand for a record that was begun and not finished; the commands must not
    // count it.
    std::ofstream(log, std::ios::binary | std::ios::app) << std::string(100, '\0');
    CliRun r = d.run({"log", "info", log});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Records: 0\nDuration: 0.00 s\nGaps: 0\n");
    const std::string out = d.path("out.LOG");
    r = d.run({"log", "filter", log, "--out", out, "--upshifts"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 of 0 records kept\n");
    // An empty log is 4224 bytes long, header and reserved block. The 100 bytes of the unfinished
    // record are not copied.
    EXPECT_EQ(std::filesystem::file_size(out), 4224u);
    r = d.run({"log", "info", out});
    EXPECT_EQ(r.out, "Records: 0\nDuration: 0.00 s\nGaps: 0\n");
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    const std::string csv = d.path("out.CSV");
    r = d.run({"log", "csv", log, "--cal", cal, "--out", csv});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = readFile(csv);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1); // the header line alone
}

TEST(LogCli, FilterKeepsTheWindowsAndRefusesBadRanges) {
    LogDir d;
    const std::string log = sampleLog(d, "filter.LOG");
    const std::string out = d.path("up.LOG");
    CliRun r = d.run({"log", "filter", log, "--out", out, "--upshifts"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "200 of 1000 records kept\n"); // record 0 and 401 .. 599
    LogFile filtered;
    ASSERT_TRUE(filtered.open(out));
    LogFormat::Record rec;
    ASSERT_TRUE(filtered.readRecord(1, rec));
    EXPECT_EQ(rec[6] | rec[7] << 8, 1401);

    r = d.run({"log", "filter", log, "--out", out, "--gear", "3:3", "--tps", "40:100"});
    EXPECT_EQ(r.out, "1000 of 1000 records kept\n");
    r = d.run({"log", "filter", log, "--out", out, "--tps", "41:100"});
    EXPECT_EQ(r.out, "1 of 1000 records kept\n");

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--gear", "0:11"}, "--gear wants MIN:MAX, each from -2 to 10, MIN not above MAX"},
        {{"--gear", "-3:4"}, "--gear wants MIN:MAX, each from -2 to 10, MIN not above MAX"},
        {{"--gear", "3:1"}, "--gear wants MIN:MAX, each from -2 to 10, MIN not above MAX"},
        {{"--tps", "50"}, "--tps wants MIN:MAX, each from 0 to 100, MIN not above MAX"},
        {{"--tps", "0:101"}, "--tps wants MIN:MAX, each from 0 to 100, MIN not above MAX"},
        {{"--tps", "60:40"}, "--tps wants MIN:MAX, each from 0 to 100, MIN not above MAX"},
    };
    for (const auto& [options, message] : refused) {
        std::vector<std::string> args{"log", "filter", log, "--out", out};
        args.insert(args.end(), options.begin(), options.end());
        r = d.run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "torquill-cli: " + message + "\n");
    }
    // Writing over the source is refused and the source stays whole.
    const auto size = std::filesystem::file_size(log);
    r = d.run({"log", "filter", log, "--out", log, "--upshifts"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torquill-cli: " + log + " is the log itself\n");
    EXPECT_EQ(std::filesystem::file_size(log), size);
}

TEST(LogCli, CsvWithTheCalibrationsItemsAndTheSettingsStates) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    const std::string log = sampleLog(d, "csv.LOG");
    const std::string out = d.path("run.CSV");
    CliRun r = d.run({"log", "csv", log, "--cal", cal, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = readFile(out);
    // Lines end with "\r\n", so the header is taken without both characters, and the offset of the
    // first row below adds 2.
    const std::string header = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(header.rfind("Engine RPM,", 0), 0u) << header;
    // One line for the header and one for each of the 1000 records.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1001);
    EXPECT_EQ(text.substr(header.size() + 2, 6), " 1000,"); // "%5.0f" of record 0's rpm

    // The settings decide which items are columns.
    std::ofstream(d.settings) << "[Dashboard Data Items]\nTach1=0\n";
    // The temporary stream is closed at the end of its statement, so the new settings are in the
    // file before the program starts.
    r = d.run({"log", "csv", log, "--cal", cal, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    text = readFile(out);
    EXPECT_EQ(text.find("Engine RPM"), std::string::npos);

    // The default name; refusals.
    r = d.run({"log", "csv", log, "--cal", cal});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without --out the CSV file goes beside the log, with .CSV in place of the four characters
    // .LOG.
    const std::string csvName = log.substr(0, log.size() - 4) + ".CSV";
    EXPECT_TRUE(std::filesystem::exists(csvName));
    r = d.run({"log", "csv", log, "--cal", cal, "--out", log});
    EXPECT_EQ(r.err, "torquill-cli: " + log + " is the log itself\n");
    const std::string calBytes = readFile(cal);
    // The calibration is an input too and must not be overwritten. Its bytes are compared before
    // and after, because the message alone would not prove that it was left untouched.
    r = d.run({"log", "csv", log, "--cal", cal, "--out", cal});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torquill-cli: " + cal + " is the calibration itself\n");
    EXPECT_EQ(readFile(cal), calBytes);
    r = d.run({"log", "csv", d.path("none.LOG"), "--cal", cal});
    EXPECT_EQ(r.err, "torquill-cli: cannot read " + d.path("none.LOG") + "\n");
    r = d.run({"log", "csv", log, "--cal", d.path("none.gdc")});
    EXPECT_EQ(r.status, 1);
    // Only the start is compared: the path and a colon, with the reason for the failure left open.
    EXPECT_EQ(r.err.rfind("torquill-cli: " + d.path("none.gdc") + ": ", 0), 0u) << r.err;
}

// The names in a directory, sorted.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An export stopped by SIGINT or SIGTERM leaves no temporary file and the old output as it
// was, says so, and ends by the signal.
TEST(LogCli, AStoppedExportLeavesNothingBehind) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    // Long enough that the export is still under way when the signal comes.
    const std::string log = writeTestLog(d.dir, "big.LOG", 400000);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string out = d.dir.write("out.CSV", "the old export\n");
        const std::vector<std::string> before = namesIn(d.dir.path());
        CliProcess cli({"log", "csv", log, "--cal", cal, "--out", out, "--app-dir", AppDir,
                        "--settings", d.settings});
        ASSERT_GT(cli.pid(), 0);
        ASSERT_TRUE(waitUntil([&] { return namesIn(d.dir.path()).size() > before.size(); }))
            << "the temporary file appears";
        ::kill(cli.pid(), signal);
        const CliRun r = cli.finish();
        EXPECT_EQ(r.signal, signal);
        EXPECT_EQ(r.err, std::string("torquill-cli: stopped by ") +
                             (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                             "; its unfinished output was removed\n");
        EXPECT_EQ(namesIn(d.dir.path()), before);
        EXPECT_EQ(readFile(out), "the old export\n");
    }
}

// Under a file size limit (which a shell's ulimit sets, with SIGXFSZ at its default) every
// export fails with the reason instead of dying of the signal, leaves no temporary file and
// the old output as it was.
TEST(LogCli, ExportsUnderAFileSizeLimitFailAndSaySo) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    const std::string log = sampleLog(d, "limit.LOG");
    const std::string image = d.path("i.bin");
    ASSERT_EQ(d.run({"cal", "image", cal, "--out", image}).status, 0);
    const std::string out = d.path("out");
    const std::vector<std::vector<std::string>> commands{
        {"log", "csv", log, "--cal", cal, "--out", out},
        {"log", "filter", log, "--out", out},
        {"cal", "load-image", cal, image, "--out", out},
        {"cal", "image", cal, "--out", out},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        d.dir.write("out", "old");
        const std::vector<std::string> before = namesIn(d.dir.path());
        const CliRun r = d.run(args, CliStart{{}, 100});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "torquill-cli: cannot write " + out + " (File too large)\n");
        EXPECT_EQ(namesIn(d.dir.path()), before);
        EXPECT_EQ(readFile(out), "old");
    }
}

// A data item whose formula the evaluator refuses: an empty column and one warning on stderr,
// never a column of zeros.
TEST(LogCli, CsvLeavesARefusedColumnEmptyWithAWarning) {
    LogDir d;
    // The brackets are balanced, so the formula is well formed; it is refused for its depth of 300
    // alone, the same depth that eval refuses as nested too deeply.
    const std::string def = d.dir.write(
        "deep.def",
        "[ApplicationID]\nLogicalName D\nTransmissionType T\nProdName P\n"
        "[Declarations]\n$TotalBlockSize 0x400\n$DynamicBlockSize 0x200\n"
        "$NumDynamicTableCells 10\n$NumDynamicTableEntries 20\n$DynamicBlockStart 0x200\n"
        "$DynamicBlockLayout 1\n$DynamicInterpolation 1\n$StaticBlockSize 0x200\n"
        "$StaticBlockStart 0\n$NVMType 1\n"
        "[DataItems]\nDataItem NumericValue {\nLogicalName Deep\nDisplayName Deep\n"
        "DisplayFormula %.0f = " +
            std::string(300, '(') + "1" + std::string(300, ')') + "\nDefMonState 1\n}\n");
    const std::string cal = d.path("deep.gdc");
    CliRun r = d.run({"cal", "new", "--def", def, "--out", cal});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = writeTestLog(d.dir, "torquill_cli_deep.LOG", 2);
    const std::string out = d.path("deep.CSV");
    r = d.run({"log", "csv", log, "--cal", cal, "--out", out});
    EXPECT_EQ(r.status, 0) << r.err;
    // The header and two rows, one per record. The refused item is the only column, so each row
    // consists of its line end.
    EXPECT_EQ(readFile(out), "Deep\r\n\r\n\r\n");
    // One warning for the column, although two records were to be computed, and the export still
    // succeeds.
    EXPECT_EQ(r.err, "CSV Export: The formula of the data item \"Deep\" cannot be computed, so its "
                     "column of the CSV file is left empty.\n");
}

TEST(LiveCli, ControllerLogRecordsEveryFrameAndPrintsWhatItRecorded) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    // The driving cycle runs 20 times faster: two seconds of recording cover 40 s of driving.
    constexpr int Speed = 20;
    SimProcess sim({"--product", "pid205", "--speed", std::to_string(Speed)});
    ASSERT_TRUE(sim.running());
    const std::string out = d.path("drive.LOG");
    const auto start = std::chrono::steady_clock::now();
    CliRun r = d.run(
        {"controller", "log", "--port", sim.path(), "--cal", cal, "--seconds", "2", "--out", out});
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.status, 0) << r.err;
    LogFile log;
    ASSERT_TRUE(log.open(out));
    const std::uint64_t records = log.recordCount();
    ASSERT_GE(records, 2u);
    EXPECT_TRUE(oneRecordPerFrame(log, EveryFrameTicks));
    // The line names the log, its records and the driving time they span.
    LogFormat::Record last;
    ASSERT_TRUE(log.readRecord(records - 1, last));
    const double span =
        LogFormat::elapsedSeconds(log.timeBase(), LogFormat::timestampOf(last.data()));
    char line[64];
    std::snprintf(line, sizeof line, "%llu records, %.2f s\n",
                  static_cast<unsigned long long>(records), span);
    EXPECT_EQ(r.out, out + ": " + line);
    // Every record is a frame of its own, 10 ms of driving at least after the one before; all
    // were made while the command ran, on a clock 20 times faster than the wall clock.
    // (Ticks count in 1/2000 s: compared in ticks, so that 0.01 s steps do not round.)
    EXPECT_GE(std::lround(span * 2000.0), 20L * static_cast<long>(records - 1));
    EXPECT_LE(span, Speed * wall.count());
}

// The controller goes away during the recording: the command says when, keeps the log and
// fails, without waiting for the rest of the time asked for.
TEST(LiveCli, ControllerLogOfAControllerThatIsKilled) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    // Held by pointer so that the test can end the simulator while the command is still running.
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--product", "pid205"});
    ASSERT_TRUE(sim->running());
    // Copied now, because the expected message needs the port after the simulator is gone.
    const std::string port = sim->path();
    const std::string out = d.path("killed.LOG");
    CliRun r;
    const auto start = std::chrono::steady_clock::now();
    // The command blocks until it ends, so it runs in a thread of its own. `r` is written there
    // and may be read only after the join.
    std::thread command([&] {
        r = d.run(
            {"controller", "log", "--port", port, "--cal", cal, "--seconds", "30", "--out", out});
    });
    // Gives the command time to connect and to record some frames before the loss.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    sim.reset(); // the controller's process ends: its terminal hangs up
    command.join();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Well below the 30 s asked for, so a command that sat out its time would fail, with room left
    // for a slow machine.
    EXPECT_LT(took, 20.0) << "the command ends at the loss";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string head = "torquill-cli: the live stream from " + port + " was lost at ";
    ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    // atof reads the seconds that follow the known start of the message and stops at the text
    // behind them.
    const double lostAt = std::atof(r.err.substr(head.size()).c_str());
    // The loss comes two seconds after the command was started, less the time it took to connect.
    // The wide limits allow for that and for a busy machine.
    EXPECT_GT(lostAt, 0.5);
    EXPECT_LT(lostAt, 5.0);
    LogFile log;
    ASSERT_TRUE(log.open(out)) << "the log is kept";
    EXPECT_GT(log.recordCount(), 10u);
    // The count in the message must be that of the file, so every record reported as kept has
    // really been written.
    EXPECT_NE(r.err.find("; " + out + " keeps " + std::to_string(log.recordCount()) + " records, "),
              std::string::npos)
        << r.err;
    // The log must also be readable by the other commands, in spite of the broken end of the
    // recording.
    EXPECT_EQ(d.run({"log", "info", out}).status, 0);
}

// A byte lost on the line costs the frame it belonged to; the recording goes on and says so.
TEST(LiveCli, ControllerLogWithALostByte) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    // The fault makes the simulator lose data once, and the message below has to report exactly
    // one drop.
    SimProcess sim({"--product", "pid205", "--fault", "drop:s:data:6420"});
    ASSERT_TRUE(sim.running());
    const std::string out = d.path("byte.LOG");
    const CliRun r = d.run(
        {"controller", "log", "--port", sim.path(), "--cal", cal, "--seconds", "2", "--out", out});
    // A lost frame is only a warning: the command still succeeds and reports it on stderr.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("torquill-cli: bytes of the live stream from " + sim.path() +
                         " were lost; broken frames were dropped 1 time\n"),
              std::string::npos)
        << r.err;
    LogFile log;
    ASSERT_TRUE(log.open(out));
    // Frames are at least 10 ms apart, so two seconds hold about 200 at most. More than 150 leaves
    // no room for a pause of half a second.
    EXPECT_GT(log.recordCount(), 150u) << "not a second lost to a reconnection";
}

// The disk fills during the recording (a file size limit, as a shell sets it): the command
// ends at the failed write, says how much the log keeps and fails; the log stays valid.
TEST(LiveCli, ControllerLogOnAFullDisk) {
    LogDir d;
    const std::string cal = d.calibration("PID205/1/TransSim.def");
    SimProcess sim({"--product", "pid205"});
    ASSERT_TRUE(sim.running());
    const std::string out = d.path("full.LOG");
    const std::size_t limit = LogFormat::DataOffset + 30 * LogFormat::RecordSize + 1;
    const CliRun r = d.run(
        {"controller", "log", "--port", sim.path(), "--cal", cal, "--seconds", "60", "--out", out},
        CliStart{{}, limit});
    EXPECT_EQ(r.signal, 0) << "no death by SIGXFSZ";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    LogFile log;
    ASSERT_TRUE(log.open(out));
    EXPECT_EQ(log.recordCount(), 30u);
    EXPECT_EQ(std::filesystem::file_size(out), limit - 1);
    LogTimeline timeline;
    ASSERT_TRUE(timeline.scan(out));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s\n", timeline.duration());
    EXPECT_EQ(r.err, "torquill-cli: Data log: could not write " + out +
                         " (File too large) after 30 records, " + seconds);
    EXPECT_EQ(d.run({"log", "info", out}).status, 0);
}

TEST(LiveCli, ControllerLogRefusals) {
    LogDir d;
    // Neither the port nor the calibration is usable, yet the message is about --seconds, so that
    // value is checked before either is opened.
    CliRun r =
        d.run({"controller", "log", "--port", "/dev/null", "--cal", "x.gdc", "--seconds", "0"});
    EXPECT_EQ(r.err, "torquill-cli: --seconds wants a number of seconds above 0, at most 86400\n");
    // A definition with NVM type 0, whose controller answers requests and sends no live frames.
    // The calibration alone is reason enough to refuse.
    const std::string polled = d.calibration("PID4/5/4L60E.def");
    SimProcess sim;
    ASSERT_TRUE(sim.running());
    r = d.run({"controller", "log", "--port", sim.path(), "--cal", polled, "--seconds", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "torquill-cli: " + polled +
                         ": its controller is polled (NVM type 0); only a streaming controller "
                         "sends live frames to log\n");
    // The document's identification: a controller of another product has no such definition.
    const std::string sixSpeed = d.calibration("PID6/3/6SpeedRWD.def", "six.gdc");
    // A pid205 controller against a calibration for PID6/3: here the calibration is for a
    // streaming product, and it is the controller that does not match.
    SimProcess simulator({"--product", "pid205"});
    ASSERT_TRUE(simulator.running());
    r = d.run(
        {"controller", "log", "--port", simulator.path(), "--cal", sixSpeed, "--seconds", "1"});
    EXPECT_EQ(r.status, 1);
    // Only the start of the message is compared; what follows about the versions is left open.
    EXPECT_EQ(r.err.rfind("torquill-cli: " + sixSpeed + ": Incompatible Controller Version ", 0),
              0u)
        << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
