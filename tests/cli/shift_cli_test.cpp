// cal curves, set-curve and check, log shifts: the shift curves of the shipped products, a
// curve moved as a drag moves it, schedule problems, the shifts of a synthetic log and of
// logs the virtual controller records.

#include "cliprocess.h"
#include "log/logfile.h"
#include "log/logformat.h"
#include "support/logbuilder.h"
#include "support/scratchdir.h"
#include "support/simprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

// Tests that run the command-line program as a separate process and judge it by exit status,
// standard output and error text. Each test makes its own scratch directory, so files written by
// one run (a changed calibration, a log) feed the next run and no state passes between tests.
// Expected numbers come either from constants worked out for a hand-built log or from a second,
// simpler reading of the same recorded log. The helpers parse curve listings and build log records
// byte by byte.
const std::string AppDir = TORQUILL_APP_DIR;
const std::string Demo = AppDir + "/samples/TransSim_Demo.gdc";

using ShiftDir = CliAppDir;

// The ten values of a curve from the text of cal curves.
std::vector<double> valuesOf(const std::string& listing, const std::string& logicalName) {
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        // The match is anchored at the line start and includes the tab, so Up12Mph does not pick
        // up the line of PUp12Mph, which contains the same letters.
        if (line.rfind(logicalName + "\t", 0) != 0)
            continue;
        // The numbers follow the last tab of the line, separated by blanks; whatever columns stand
        // between the name and them are skipped.
        std::istringstream values(line.substr(line.rfind('\t') + 1));
        std::vector<double> out;
        double v = 0;
        // Reading stops at ten values or at the first text that is no number, so a short line
        // gives a shorter vector without a failure here.
        while (out.size() < 10 && values >> v)
            out.push_back(v);
        return out;
    }
    // ADD_FAILURE marks the test failed but lets it run on; a fatal ASSERT cannot be used in a
    // function that returns a value.
    ADD_FAILURE() << "no curve " << logicalName;
    return {};
}

// Stores the low 16 bits of v, low byte first: 420 is 0x01A4 and becomes A4 at `at` and 01 at `at
// + 1`.
void put16(LogFormat::Record& r, std::size_t at, int v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// 500 records 10 ms apart: a 1-2 upshift at record 300 (35 % throttle, 30 km/h), its ratio
// moving 3.54 -> 2.13 from 3.2 to 3.4 s, a turbine flare of 40 rpm, then a converter clutch
// apply at record 450 in second gear.
std::string upshiftLog(const ShiftDir& d) {
    return writeTestLog(d.dir, "up.LOG", 500, [](std::uint64_t i, LogFormat::Record& r) {
        const double t = static_cast<double>(i) * 10.0;
        // Share of the ratio change done, held to 0..1. Starting at 3195 ms keeps the edges off
        // the 10 ms grid: record 319 still has 0, record 320 has 0.025, record 339 has 0.975 and
        // record 340 is clamped to 1.
        const double p = std::clamp((t - 3195.0) / 200.0, 0.0, 1.0);
        // With the 500 written at offset 10, the turbine falls from 500 * 3.54 = 1770 to 500 *
        // 2.13 = 1065. Records 305 to 314 carry 40 more (1810), before the ratio starts to move,
        // which gives the expected flareRpm of 40.
        const int turbine = static_cast<int>(std::lround(500 * (3.54 - 1.41 * p))) +
                            (t >= 3050 && t < 3150 ? 40 : 0);
        // The event word is on for records 300 to 349. Its low byte holds the shift bit and its
        // high byte the gears, 0x21 for 1-2.
        put16(r, 4, t >= 3000 && t < 3500 ? 0x2101 : 0);
        put16(r, 6, turbine + 100);
        put16(r, 8, turbine);
        put16(r, 10, 500);
        put16(r, 12, 300);
        put16(r, 14, 100);
        put16(r, 30, t >= 3500 ? 420 : 0);
        // Turns to 1 at record 338 (3380 ms, p = 0.925), 380 ms after the command at record 300;
        // the JSON test expects that same shift time.
        r[35] = p >= 0.9 ? 1 : 0;
        // Bit 1 comes on at record 450, where the JSON test expects the converter clutch apply.
        r[37] = i >= 450 ? 0x03 : 0x01;
        // Throttle is in half percent: 70 is 35 %.
        r[41] = 70;
    });
}

} // namespace

TEST(ShiftCli, CurvesOfEveryShippedSampleAndTheirScheduleIsSane) {
    const ShiftDir d;
    const CliRun demo = d.run({"cal", "curves", Demo, "--json"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(demo.out.rfind("{\"throttle\":[0,10,20,30,40,50,60,70,80,90],\"curves\":[{"
                             "\"logicalName\":\"Up12Mph\",\"name\":\"1-2 Up\",\"enabled\":true,"
                             "\"values\":[8.6992,9.94194,",
                             0),
              0u)
        << demo.out;
    // These pieces may stand anywhere in the output, so their order is not tested. They cover both
    // directions, two schedules, disabled curves and a clutch release, which has a kind but no
    // gears.
    for (const char* piece :
         {"\"shift\":{\"from\":1,\"to\":2,\"kind\":\"up\",\"schedule\":\"Normal\"}}",
          "{\"logicalName\":\"Up23Mph\",\"name\":\"2-3 Up\",\"enabled\":false,",
          "\"shift\":{\"from\":2,\"to\":1,\"kind\":\"down\",\"schedule\":\"Normal\"}}",
          "\"shift\":{\"from\":1,\"to\":2,\"kind\":\"up\",\"schedule\":\"Performance\"}}",
          "\"name\":\"TCC Apply\",\"enabled\":false,",
          "\"shift\":{\"from\":null,\"to\":null,\"kind\":\"release\",\"schedule\":\"Normal\"}}",
          "\"name\":\"Line Pressure\",\"enabled\":false,"})
        EXPECT_NE(demo.out.find(piece), std::string::npos) << piece;
    EXPECT_NE(demo.out.find("\"shift\":null}]}\n"), std::string::npos);

    // A calibration without problems gives status 0 and prints nothing; with problems, the status
    // is 1 and each takes a line, as the next test shows.
    for (const char* sample : {"TransSim_Demo.gdc", "SixSpeed_RWD.gdc", "Truck_4L80E.gdc"}) {
        SCOPED_TRACE(sample);
        const CliRun check = d.run({"cal", "check", AppDir + "/samples/" + sample});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.out, "");
    }
}

TEST(ShiftCli, SetCurveMovesOneCurveAsADragWouldAndChecksFindProblems) {
    const ShiftDir d;
    const std::vector<double> before = valuesOf(d.run({"cal", "curves", Demo}).out, "Up12Mph");
    const std::string moved = d.path("moved.gdc");
    // set-curve accepts the display name, as here, or the logical name, as in the Up23Mph call
    // below. The text listing is looked up by logical name.
    CliRun r = d.run({"cal", "set-curve", Demo, "1-2 Up", "--add", "5", "--out", moved});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string listing = d.run({"cal", "curves", moved}).out;
    const std::vector<double> after = valuesOf(listing, "Up12Mph");
    ASSERT_EQ(after.size(), 10u);
    for (std::size_t c = 0; c < 10; ++c) // whole km/h stored: within half a km/h of +5 mph
        EXPECT_NEAR(after[c] - before[c], 5.0, 0.5 / 1.609344 + 0.05) << c;
    const std::string original = d.run({"cal", "curves", Demo}).out;
    // Guards against an edit spilling into another curve of the same file, including the 1-2
    // upshift of the performance schedule.
    for (const char* other : {"Dn21Mph", "Up23Mph", "PUp12Mph", "TCCApplyMph"})
        EXPECT_EQ(valuesOf(listing, other), valuesOf(original, other)) << other;

    // Values beyond the limits stop where a drag stops: MinNativeValueFormula 5 km/h and
    // MaxShiftSpeed.
    const std::string clamped = d.path("clamped.gdc");
    r = d.run({"cal", "set-curve", Demo, "Up23Mph", "--values", "0,0,0,0,0,0,0,0,0,500", "--out",
               clamped});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> low = valuesOf(d.run({"cal", "curves", clamped}).out, "Up23Mph");
    // 5 km/h is 3.107 mph, listed as 3.1.
    EXPECT_DOUBLE_EQ(low[0], 3.1);
    EXPECT_LT(low[9], 500);
    const CliRun crossing = d.run({"cal", "check", clamped});
    EXPECT_EQ(crossing.status, 1);
    // The 40 % column is the fifth value, a 0 raised to 3.1 mph, while 1-2 Up has 15.5343 there.
    // An upshift curve must not lie below that of the gear before.
    EXPECT_NE(crossing.out.find("2-3 Up at 40%: 3.1 mph, below 1-2 Up (15.5 mph)\n"),
              std::string::npos)
        << crossing.out;
    EXPECT_NE(crossing.out.find("3-2 Down at Idle: 9.9 mph, not 3 counts below 2-3 Up (3.1 mph)\n"),
              std::string::npos);

    const std::string hunting = d.path("hunting.gdc");
    // Only the fourth value, the 30 % column, is out of place: 15 mph is stored as 24 km/h and
    // shown as 14.9, above the 13.0 of 1-2 Up. The 5s become 8 km/h, well below even the 14 km/h
    // (8.6992 mph) that starts 1-2 Up, so exactly one line is expected.
    ASSERT_EQ(d.run({"cal", "set-curve", Demo, "2-1 Down", "--values", "5,5,5,15,5,5,5,5,5,5",
                     "--out", hunting})
                  .status,
              0);
    const CliRun check = d.run({"cal", "check", hunting});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "2-1 Down at 30%: 14.9 mph, not 3 counts below 1-2 Up (13.0 mph)\n");
}

TEST(ShiftCli, RefusalsAreOneLineAndLeaveNoFile) {
    const ShiftDir d;
    // A valid log, so that the usage case below is refused for its missing --cal alone.
    const std::string log = upshiftLog(d);
    const std::string out = d.path("never.gdc");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each err is the start of the message after the program name. The last row gives only the
    // path and colon, leaving the reason open.
    const Case cases[] = {
        {{"cal", "set-curve", Demo, "1-2 Up", "--add", "1", "--values", "1", "--out", out},
         "usage: cal set-curve FILE.gdc CURVE (--values V1,...,V10 | --add D) --out NEW.gdc"},
        {{"cal", "set-curve", Demo, "1-2 Up", "--values", "1,2,3", "--out", out},
         "--values wants ten numbers separated by commas"},
        {{"cal", "set-curve", Demo, "1-2 Up", "--add", "x", "--out", out}, "--add wants a number"},
        {{"cal", "set-curve", Demo, "9-9 Up", "--add", "1", "--out", out},
         Demo + ": no curve 9-9 Up on the tuning view (or several of that display name)"},
        {{"log", "shifts", Demo, "--cal", Demo},
         Demo + " is not a data log (no header, wrong magic or a short reserved block)"},
        {{"log", "shifts", log}, "usage: log shifts FILE.LOG --cal FILE.gdc [--json]"},
        {{"cal", "check", log}, log + ": "},
    };
    for (const Case& c : cases) {
        const CliRun r = d.run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err.rfind("torquill-cli: " + c.err, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The set-curve cases share this output path, so one check after the loop covers them all.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ShiftCli, LogShiftsJsonOfASyntheticDrive) {
    const ShiftDir d;
    // The curve speed at 35 % is (13.0488 + 15.5343) / 2 = 14.29 mph, and 18.64 - 14.29 = 4.35. A
    // single shift prints that with one decimal as 4.3, the summary mean with two as 4.35.
    const CliRun r = d.run({"log", "shifts", upshiftLog(d), "--cal", Demo, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 30 km/h is 18.6 mph; 35 % throttle lies halfway between the 30 % (13.0488 mph) and the
    // 40 % (15.5343 mph) columns of 1-2 Up.
    EXPECT_EQ(r.out,
              "{\"speedUnit\":\"mph\",\"shifts\":[{\"record\":300,\"time\":3.00,\"from\":1,"
              "\"to\":2,\"kind\":\"up\",\"throttle\":35.0,\"speed\":18.6,\"curve\":\"1-2 Up\","
              "\"curveSpeed\":14.3,\"offset\":4.3,\"shiftTimeMs\":380,\"flareRpm\":40,"
              "\"samples\":16,\"lowConfidence\":false}],\"lockups\":[{\"record\":450,"
              "\"time\":4.50,\"kind\":\"apply\",\"gear\":2,\"throttle\":35.0,\"speed\":18.6,"
              "\"curve\":\"TCC Apply\",\"curveSpeed\":48.8,\"offset\":-30.1,\"slipRpm\":null}],"
              "\"summary\":[{\"curve\":\"1-2 Up\",\"count\":1,\"meanOffset\":4.35,"
              "\"maxOffset\":4.3,\"meanShiftTimeMs\":380},{\"curve\":\"TCC Apply\",\"count\":1,"
              "\"meanOffset\":-30.14,\"maxOffset\":-30.1,\"meanShiftTimeMs\":null}]}\n");
}

// Each shift event the virtual controller logs is found once, with its speeds and the
// controller's shift time.
TEST(ShiftCli, EveryShiftOfARecordedDriveIsFoundOnce) {
    for (const char* product : {"pid205", "pid6"}) {
        SCOPED_TRACE(product);
        const ShiftDir d;
        const std::string cal = d.path("cal.gdc");
        const std::string def =
            std::string(product) == "pid6" ? "PID6/3/6SpeedRWD.def" : "PID205/1/TransSim.def";
        ASSERT_EQ(d.run({"cal", "new", "--def", AppDir + "/" + def, "--out", cal}).status, 0);
        SimProcess sim({"--product", product, "--speed", "10"});
        ASSERT_TRUE(sim.running());
        const std::string log = d.path("drive.LOG");
        const CliRun logged = d.run({"controller", "log", "--port", sim.path(), "--cal", cal,
                                     "--seconds", "3", "--out", log});
        // What is measured here is the log as recorded: a stream lost on a busy machine ends
        // the recording early but keeps its records.
        ASSERT_TRUE(logged.status == 0 || logged.err.find(" was lost at ") != std::string::npos)
            << logged.err;
        // The commands in the log: an event word's shift bits coming on or its gears changing.
        LogRecordReader reader;
        ASSERT_TRUE(reader.open(log));
        std::vector<std::uint64_t> commands;
        int previous = 0;
        for (std::uint64_t i = 0; const std::uint8_t* rec = reader.next(); ++i) {
            const int word = rec[4] | rec[5] << 8;
            // Zero means no shift: either none of bits 0, 1 and 3 is set, or bit 3 marks a garage
            // shift. Otherwise the key keeps the shift bits and the gear byte, so 0x2101 stays
            // 0x2101 and 0x2109 becomes 0.
            const int key = (word & 0x0B) == 0 || (word & 0x08) != 0 ? 0 : word & 0xFF03;
            if (key != 0 && key != previous)
                commands.push_back(i);
            // Updated on idle records too, so the same gear change counts again after a pause,
            // while a run of equal words counts once.
            previous = key;
        }
        // Without this, a drive with no shifts would pass by comparing two empty lists.
        ASSERT_FALSE(commands.empty());
        const CliRun shifts = d.run({"log", "shifts", log, "--cal", cal, "--json"});
        ASSERT_EQ(shifts.status, 0) << shifts.err;
        std::vector<std::uint64_t> found;
        for (std::size_t at = shifts.out.find("{\"record\":"); at != std::string::npos;
             at = shifts.out.find("{\"record\":", at + 1)) {
            // Lockup objects also begin with a record key, so the scan ends once it has passed the
            // start of their array.
            if (shifts.out.find("\"lockups\"") < at)
                break;
            // The key text is 10 characters long; stoull then reads the digits and stops at the
            // comma.
            found.push_back(std::stoull(shifts.out.substr(at + 10)));
        }
        EXPECT_EQ(found, commands);
        // The opening quote keeps meanShiftTimeMs out of this search, which may be null in the
        // summary of a clutch curve.
        EXPECT_EQ(shifts.out.find("\"shiftTimeMs\":null"), std::string::npos) << shifts.out;
        EXPECT_EQ(shifts.out.find("\"speed\":null"), std::string::npos);
    }
}
