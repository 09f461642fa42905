// What the virtual controller sends and keeps, checked against the product data: live frame
// fields over a loop of driving (gears, ratios and speeds of the product's definitions, faults
// and their history, type 60/75 contents), the running table's checksum and settings, the
// polled controller's RAM and the learn memory of the six-speed controller.
#include "calibration/calibrationimage.h"
#include "definition/definitiontext.h"
#include "definition/tablestore.h"
#include "definition/variabletable.h"
#include "support/controllerdoc.h"
#include "virtualcontroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Clock = VirtualController::Clock;
using std::chrono::milliseconds;

// The build passes the directory in as a string literal, and the tests append relative paths of
// definition files to it.
const std::string AppDir = TORQUILL_APP_DIR;

// One 64-byte report with little-endian accessors by byte offset. The accessors do no bounds
// check, so an offset must lie inside `b`, and a word or long must end inside it too.
struct Frame {
    int type = 0;
    std::int64_t ms = 0; // since power-up
    std::vector<std::uint8_t> b;
    int u8(int at) const { return b[static_cast<std::size_t>(at)]; }
    int s8(int at) const { return static_cast<std::int8_t>(u8(at)); }
    // The low byte comes first: bytes 0x34, 0x12 read as 0x1234.
    int u16(int at) const { return u8(at) | u8(at + 1) << 8; }
    int s16(int at) const { return static_cast<std::int16_t>(u16(at)); }
    // Both halves become unsigned before the shift, because an upper half of 0x8000 or more moved
    // up 16 places would not fit a signed int.
    std::uint32_t u32(int at) const {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
};

struct Frames {
    std::vector<Frame> all;
    // The pointers refer into `all`, so they hold only while this object lives and `all` is not
    // changed. A type that never arrived gives an empty list, on which callers must not use
    // front() or back().
    std::vector<const Frame*> of(int type) const {
        std::vector<const Frame*> list;
        for (const Frame& f : all)
            if (f.type == type)
                list.push_back(&f);
        return list;
    }
};

// Hands over just the characters of the command, without a terminator.
void send(VirtualController& vc, const std::string& text, Clock::time_point at) {
    vc.receive({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, at);
}

// Streams at rate 1 (a type-30 frame every 10 ms) from `from` for `ms` milliseconds of driving,
// in steps of 10 ms of a clock the test runs, and stops.
Frames stream(VirtualController& vc, Clock::time_point powerUp, Clock::time_point from, int ms) {
    // Output left from an earlier command has to be drained first, or it would be taken for the
    // echo or for reports.
    std::vector<std::uint8_t> buffer(4096);
    while (vc.take(buffer.data(), buffer.size(), from) > 0) {
    }
    send(vc, "s0103", from);
    vc.take(buffer.data(), buffer.size(), from); // the echo
    Frames frames;
    // Both ends count, so 61000 ms makes 6101 steps. The time is computed rather than waited for,
    // which lets a minute of driving run as fast as the code can.
    for (int step = 0; step <= ms; step += 10) {
        const Clock::time_point now = from + milliseconds(step);
        vc.advance(now);
        std::size_t n = 0;
        // One step can yield several reports of different types, so the loop takes them until none
        // is left.
        while ((n = vc.takeReport(buffer.data(), 64, now)) > 0) {
            EXPECT_EQ(n, 64u);
            Frame f;
            f.type = buffer[63];
            f.b.assign(buffer.begin(), buffer.begin() + 64);
            f.ms = std::chrono::duration_cast<milliseconds>(now - powerUp).count();
            // The timestamp counts half milliseconds: 66000 means 33000 ms. Other types get the
            // time of the step they were taken in, so `powerUp` matters to those alone.
            if (f.type == 30)
                f.ms = f.u32(0) / 2; // the frame's own timestamp
            frames.all.push_back(std::move(f));
        }
    }
    // The stop command goes out one step after the last advance, so the clock never runs
    // backwards, and the drain that follows leaves nothing for the next stream.
    const Clock::time_point end = from + milliseconds(ms + 10);
    send(vc, "s0000", end);
    while (vc.take(buffer.data(), buffer.size(), end) > 0) {
    }
    return frames;
}

// The vehicle a product's definition describes: gear ratios, axle ratio, tire diameter.
struct Car {
    std::vector<double> ratios;
    double axle = 0.0;
    double tireM = 0.0;
    // A wheel turn covers pi times the diameter and takes `axle` turns of the output shaft. With a
    // 0.7 m tire and an axle ratio of 3.5, one rpm is about 0.0377 km/h, so 2000 rpm gives about
    // 75.4 km/h.
    double kmhPerOutputRpm() const { return std::numbers::pi * tireM * 60.0 / 1000.0 / axle; }
};

// `metersPerUnit` converts the tire size, 0.001 for millimeters and 0.0254 for inches. Gear names
// count from 1 but `ratios` from 0, so gear g is found at g - 1. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value.
Car carOf(const std::string& definition, int gears, const char* tire, double metersPerUnit) {
    DefinitionText def;
    EXPECT_TRUE(def.LoadDefinitionText(AppDir + "/" + definition));
    TableStore tables;
    VariableTable vars(tables);
    EXPECT_TRUE(vars.ParseDeclarations(def, 1));
    Car car;
    for (int g = 1; g <= gears; ++g)
        car.ratios.push_back(vars.ResolveFloat("Gear" + std::to_string(g) + "Ratio").get());
    car.axle = vars.ResolveFloat("AxleRatio").get();
    car.tireM = vars.ResolveFloat(tire).get() * metersPerUnit;
    return car;
}

// `checksumLength` is the number of bytes from the start of the table that the reported checksum
// covers.
struct LoopCase {
    SimProfile profile;
    Car car;
    int checksumLength;
};

constexpr std::uint32_t OutputSpeedBit = 1u << 5; // P0720
constexpr int OssLostFromMs = 33000, OssLostUntilMs = 35000;

// The window is half open and repeats each 60 s loop: 33000 and 93000 are inside it, 35000 is not.
bool ossLost(std::int64_t ms) {
    return ms % 60000 >= OssLostFromMs && ms % 60000 < OssLostUntilMs;
}

// Frames of the type-30 kind: the drivetrain as the definitions describe it.
void checkDrivetrain(const LoopCase& c, const Frames& frames) {
    // A failed ASSERT leaves this helper only, so the test still goes on to the other checks of
    // the same case.
    const Car& car = c.car;
    const int gears = static_cast<int>(car.ratios.size());
    std::vector<int> sequence;
    double pressure[3] = {}; // mean line pressure target at throttle 0, 15 %, 40 %
    int samples[3] = {};
    int checkedRatios = 0;
    for (const Frame* f : frames.of(30)) {
        SCOPED_TRACE(f->ms);
        // The gear bytes are signed and one below the gear: 0xFF is -1 and becomes 0 for park,
        // while 3 becomes fourth gear.
        const int current = f->s8(35) + 1, commanded = f->s8(34) + 1;
        const int engine = f->u16(6), turbine = f->u16(8), output = f->u16(10);
        const double kmh = f->u16(12) / 10.0;
        const bool shifting = f->u8(38) != 0;
        // Gears are recorded on a change and only within the first loop, since the next loop would
        // append its own gears to the sequence.
        if (f->ms < 60000 && (sequence.empty() || sequence.back() != current))
            sequence.push_back(current);
        ASSERT_EQ(engine - turbine, f->s16(14)) << "converter slip";
        ASSERT_GE(engine, 700);
        ASSERT_EQ(f->u8(41), f->u8(23)) << "throttle and pedal";
        // Throttle counts half percents and the voltage byte 0.02 V. A throttle byte of 30 is 15
        // %, hence 0.5 + 0.6 = 1.1 V or 55 counts; the tolerance allows one count and a half.
        ASSERT_NEAR(f->u8(40) * 0.02, 0.5 + 4.0 * f->u8(41) / 200.0, 0.03) << "TPS voltage";
        ASSERT_NEAR(f->u16(16), f->u16(42), 30) << "line pressure follows its target";
        ASSERT_EQ(f->u16(48) > 0, f->u8(26) > 0) << "TCC current and duty";
        ASSERT_EQ((f->u8(24) & 0x20) != 0, f->u8(26) > 0) << "TCC solenoid bit";
        if ((f->u8(37) & 0x04) != 0) { // locked
            // The target byte holds a quarter of the slip, so 5 stands for a difference of 20
            // between engine and turbine speed.
            ASSERT_EQ(f->s16(14), 4 * f->u8(36)) << "slip of an applied clutch = its target";
            ASSERT_EQ(f->u8(26), 200);
        }
        // With the output speed gone, speed and ratio cannot be compared, so the frame is tested
        // for zeros and the one fault and then skipped. It does not enter the pressure means
        // either.
        if (ossLost(f->ms)) {
            ASSERT_EQ(output, 0);
            ASSERT_EQ(kmh, 0.0);
            ASSERT_EQ(f->u8(51), 1) << "fault count";
            continue;
        }
        ASSERT_EQ(f->u8(51), 0) << "fault count";
        ASSERT_NEAR(kmh, output * car.kmhPerOutputRpm(), 0.15) << "speed from the output shaft";
        if (commanded == 0) {
            ASSERT_EQ(f->u8(28), 0x00) << "park";
        } else if (!shifting) {
            ASSERT_EQ(current, commanded);
            // The selector byte is 0x80 plus the gear less one, so third gear gives 0x82.
            ASSERT_EQ(f->u8(28), 0x80 + current - 1) << "range selector in drive";
        } else {
            // The top four bits carry the commanded gear and the mask picks bits 0, 1 and 3. A
            // word of 0x3002 passes both checks when third gear is commanded.
            const int event = f->u16(4);
            ASSERT_NE(event & 0x0B, 0) << "a running shift is in the event word";
            ASSERT_EQ(event >> 12, commanded);
        }
        // During a shift the turbine runs between two ratios, and near standstill the quotient
        // says little, so these frames are left out.
        if (!shifting && current >= 1 && output > 300) {
            const double ratio = car.ratios[static_cast<std::size_t>(current) - 1];
            ASSERT_NEAR(turbine, output * ratio, 0.01 * turbine + 2) << "gear " << current;
            // The byte holds the ratio in fiftieths: a ratio of 2.36 would read 118.
            ASSERT_NEAR(f->u8(50), ratio * 50.0, 1.0) << "measured ratio";
            ++checkedRatios;
        }
        const int throttle = f->u8(41);
        // Throttle bytes 30 and 80 are the 15 % and 40 % of the three means; frames at another
        // opening get -1 and are not sampled.
        const int slot = throttle == 0 ? 0 : throttle == 30 ? 1 : throttle == 80 ? 2 : -1;
        if (slot >= 0 && !shifting) {
            pressure[slot] += f->u16(42);
            ++samples[slot];
        }
    }
    // The ratio checks are conditional, so this guards against a run in which they were hardly
    // ever reached.
    EXPECT_GT(checkedRatios, 2000);
    // The expected path is park, up through the gears and back to first; four gears would give 0 1
    // 2 3 4 3 2 1.
    std::vector<int> expected{0};
    for (int g = 1; g <= gears; ++g)
        expected.push_back(g);
    for (int g = gears - 1; g >= 1; --g)
        expected.push_back(g);
    EXPECT_EQ(sequence, expected);
    // This must come before the means below, which divide by the sample counts.
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(samples[i], 100);
    EXPECT_LT(pressure[0] / samples[0], pressure[1] / samples[1]);
    EXPECT_LT(pressure[1] / samples[1], pressure[2] / samples[2]);
}

// Type-45 frames: faults, their history, odometer, shift counter, temperatures, learning.
void checkStatus(const LoopCase& c, const Frames& frames, VirtualController& vc) {
    const int gears = static_cast<int>(c.car.ratios.size());
    const auto status = frames.of(45);
    ASSERT_GT(status.size(), 550u);
    const Frame* first = status.front();
    const Frame* previous = nullptr;
    for (const Frame* f : status) {
        SCOPED_TRACE(f->ms);
        const bool lost = ossLost(f->ms);
        ASSERT_EQ(f->u32(0), lost ? OutputSpeedBit : 0u) << "current faults";
        // Unlike the current faults, the history bit stays set after the sensor returns. The check
        // needs a stream that starts at power-up and ends before the second loop's drop-out
        // matters.
        ASSERT_EQ(f->u32(4), f->ms >= OssLostFromMs ? OutputSpeedBit : 0u) << "fault history";
        ASSERT_EQ(f->u8(21), 1) << "running table";
        ASSERT_EQ(f->u8(17) & 1, 1) << "learning enabled";
        // Temperatures are stored with 40 added, so the allowed range is 20 to 80 degrees C.
        ASSERT_GE(f->u8(24), 40 + 20) << "controller temperature";
        ASSERT_LE(f->u8(24), 40 + 80);
        ASSERT_LE(f->u16(22), 600) << "time in gear";
        if (previous != nullptr) {
            ASSERT_GE(f->u32(8), previous->u32(8)) << "odometer";
            ASSERT_GE(f->u8(16), previous->u8(16)) << "peak fluid temperature";
        }
        previous = f;
    }
    // The result is used without a test for the end, so the stream must run past 60 s; that is why
    // the caller asks for 61 s.
    const Frame* loop =
        *std::find_if(status.begin(), status.end(), [](const Frame* f) { return f->ms >= 60000; });
    EXPECT_NEAR(static_cast<double>(loop->u32(8) - first->u32(8)), 10.0, 1.5) << "about 1 km";
    // The start value is subtracted because the counter need not begin at zero. Six gears give
    // five upshifts and five downshifts, so 10; five gears give 8.
    EXPECT_EQ(loop->u16(14) - first->u16(14), 2 * (gears - 1)) << "shifts of one loop";
    const auto drive = frames.of(30);
    EXPECT_GE(status.back()->u8(16), drive.back()->u8(20)) << "peak >= fluid temperature now";

    // The last learned pressure is the current learned value the controller keeps in RAM for
    // the table and load column of the learning shift (six-speed: from 0x1D40).
    int learningShifts = 0;
    // A column of -1 means that no learning shift is waiting to be checked.
    int column = -1, direction = 0;
    std::size_t next45 = 0;
    for (const Frame* f : drive) {
        // Byte 39 names the load column while a learning shift runs and is 255 otherwise. Column
        // and direction must be kept here, because the frame that shows the end no longer has
        // them.
        if (f->u8(39) != 255) {
            column = f->u8(39);
            direction = (f->u16(4) & 0x02) != 0 ? 1 : 0;
        }
        const bool shiftOver = column >= 0 && f->u8(39) == 255;
        // Moves on to the first status frame later than this drive frame. The index never goes
        // back, so the two lists are walked once side by side.
        while (next45 < status.size() && status[next45]->ms <= f->ms)
            ++next45;
        // If the next status frame is more than 100 ms away, `column` stays set and the following
        // drive frame tries again.
        if (!shiftOver || next45 >= status.size() || status[next45]->ms > f->ms + 100)
            continue;
        const Frame* s = status[next45];
        const int table = s->u8(20);
        // Each table has 30 cells, 15 per direction: table 2, direction 1, column 4 is 0x1D40 + 79
        // = 0x1D8F. RAM is read after the whole stream, so the cell must not have been learned
        // again since this frame.
        if (c.profile.name == "pid6") {
            ASSERT_EQ(s->u16(18), vc.ram(0x1D40 + 30 * table + 15 * direction + column))
                << "table " << table << " column " << column << " at " << s->ms;
        }
        ASSERT_GE(s->u16(18), 30);
        ASSERT_LE(s->u16(18), 150);
        ++learningShifts;
        // Clearing the column makes each shift count once.
        column = -1;
    }
    EXPECT_GE(learningShifts, gears);
}

// Type-60 and type-75 frames: solenoid currents, supply, running time and checksum.
void checkSlowFrames(const LoopCase& c, const Frames& frames, VirtualController& vc) {
    const auto drive = frames.of(30);
    // Looks for the drive frame of exactly this millisecond and uses it without a test for the
    // end. It relies on the frames' own timestamps falling on the same 10 ms steps as the test's
    // clock.
    auto driveAt = [&](std::int64_t ms) {
        return *std::find_if(drive.begin(), drive.end(),
                             [&](const Frame* f) { return f->ms == ms; });
    };
    const auto electrics = frames.of(60);
    ASSERT_GE(electrics.size(), 60u);
    for (const Frame* f : electrics) {
        SCOPED_TRACE(f->ms);
        const Frame* d = driveAt(f->ms);
        for (int s = 0; s < 5; ++s) {
            // Bits 0 to 4 belong to solenoids A to E, whose currents are the words at bytes 0, 2,
            // 4, 6 and 8.
            const bool on = (d->u8(24) & (1 << s)) != 0;
            ASSERT_EQ(f->u16(2 * s) > 500, on) << "solenoid " << char('A' + s);
            ASSERT_LT(f->u16(2 * s), 1500);
        }
        if (c.car.ratios.size() == 5) {
            ASSERT_EQ(f->u16(8), 0) << "solenoid E of the five-speed";
        }
        ASSERT_EQ(f->u16(10), d->u16(46)) << "PCS current";
        ASSERT_EQ(f->u16(12), d->u16(48)) << "TCC current";
        // The drive frame's word is a hundred times finer than this byte: 13800 there corresponds
        // to 138 here.
        ASSERT_NEAR(f->u8(14), d->u16(18) / 100.0, 5.0) << "solenoid supply";
        ASSERT_GE(f->u8(15), 40 + 20) << "driver temperature";
    }
    // The controller's calls number tables from 0 and the frames from 1, so table 0 here is
    // running table 1 below.
    const std::vector<std::uint8_t> running = vc.table(0);
    // The sum is computed afresh from the table's bytes, so the reported value is not merely
    // compared with a stored one.
    const std::uint32_t checksum =
        CalibrationImage::ImageChecksum32(running, static_cast<std::size_t>(c.checksumLength));
    const auto info = frames.of(75);
    ASSERT_GE(info.size(), 60u);
    for (const Frame* f : info) {
        // The counter is in seconds and starts at 5400000, which is 1500 hours; 61 s after
        // power-up it reads about 5400061.
        ASSERT_NEAR(f->u32(0), 5400000.0 + f->ms / 1000, 1.0) << "running time";
        ASSERT_EQ(f->u32(4), checksum);
        ASSERT_EQ(f->u8(8), 1) << "running table";
    }
}

TEST(SimFrames, ALoopOfDrivingAgreesWithTheProductData) {
    const LoopCase cases[] = {
        {SimProfile::pid6(), carOf("PID6/3/6SpeedRWD.def", 6, "TireDiameter", 0.001), 0x3FC},
        {SimProfile::pid205(), carOf("PID205/1/TransSim.def", 5, "TireDiam", 0.0254), 512},
    };
    // A new controller for each case starts with an empty fault history. Power-up and stream start
    // are the same moment, so frame times can be compared with the loop's schedule.
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.profile.name);
        const Clock::time_point t0 = Clock::now();
        VirtualController vc(c.profile, t0);
        const Frames frames = stream(vc, t0, t0, 61000);
        checkDrivetrain(c, frames);
        checkStatus(c, frames, vc);
        checkSlowFrames(c, frames, vc);
    }
}

// A value of the latest frame of a type, or of every one.
std::uint32_t last32(const Frames& frames, int type, int at) {
    // Needs at least one frame of the type, so the stream must be long enough for the slow types.
    return frames.of(type).back()->u32(at);
}

TEST(SimFrames, RunningChecksumIsTheTablesAndAMismatchIsRefused) {
    ControllerDoc rig(SimProfile::pid6());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("6SpeedRWD.def"));
    rig.doc->ResolveInteger("DriveModeDefault").set(2); // tow/haul
    IntegerRef config = rig.doc->ResolveInteger("ShiftConfig");
    // The bit is added to the value read back, so the other settings in it survive.
    config.set(config.get() | 0x02); // tow/haul enabled
    rig.choices.tableAnswers = {0};
    ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
    rig.server.stopThread(); // the test talks to the controller from here on
    VirtualController& vc = *rig.controller;
    // Only the `ms` of the frames depends on this time, and the test does not look at it.
    const Clock::time_point powerUp = Clock::now() - milliseconds(1);
    std::vector<std::uint8_t> image = vc.table(0);
    // The stored checksum is the last four bytes, low byte first. The top byte is widened before
    // the shift, as 0x80 or more would overflow a signed int.
    const std::uint32_t stored = static_cast<std::uint32_t>(image[0x3FC]) | image[0x3FD] << 8 |
                                 image[0x3FE] << 16 |
                                 static_cast<std::uint32_t>(image[0x3FF]) << 24;

    Clock::time_point at = Clock::now();
    Frames frames = stream(vc, powerUp, at, 2000);
    EXPECT_EQ(last32(frames, 75, 4), stored) << "CalChecksum32 of the running table";
    EXPECT_EQ(last32(frames, 45, 0) & (1u << 14), 0u);
    EXPECT_EQ(frames.of(30).back()->u8(27), 2) << "the table's drive mode";

    // Byte 0x100 lies within the first 0x3FC bytes, so flipping one bit changes the computed sum
    // while the stored one stays as it was.
    image[0x100] ^= 0x01; // the stored checksum no longer matches
    ASSERT_TRUE(vc.setTable(0, image));
    // The first stream ended at 2010 ms, so the second starts later on the same clock.
    at += milliseconds(3000);
    frames = stream(vc, powerUp, at, 2000);
    // The frame reports the sum of the bytes as they are now, not the value stored in the table.
    EXPECT_EQ(last32(frames, 75, 4), CalibrationImage::ImageChecksum32(image, 0x3FC));
    EXPECT_NE(last32(frames, 75, 4), stored);
    EXPECT_EQ(last32(frames, 45, 0) & (1u << 14), 1u << 14) << "P0605";
    EXPECT_EQ(last32(frames, 45, 4) & (1u << 14), 1u << 14) << "in the history";
    EXPECT_EQ(frames.of(30).back()->u8(27), 0) << "a refused table's settings are not used";
}

// `wide` selects a 16-bit word instead of a byte. Without a frame of the type the result is 0.
int maxOf(const Frames& frames, int type, int at, bool wide) {
    int best = 0;
    for (const Frame* f : frames.of(type))
        best = std::max(best, wide ? f->u16(at) : f->u8(at));
    return best;
}

TEST(SimFrames, TransmissionSimulatorDrivesWhatItsRunningTableAsks) {
    ControllerDoc rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("TransSim.def"));
    rig.doc->ResolveInteger("DriveCycle").set(1); // highway
    rig.doc->ResolveInteger("CruiseScale").set(80);
    // The setting carries the offset of 40, so 30 means -10 degrees C.
    rig.doc->ResolveInteger("AmbientTemp").set(40 - 10);
    rig.doc->ResolveInteger("FaultInjection").set(3); // converter clutch slipping
    rig.choices.tableAnswers = {0};
    ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
    rig.server.stopThread(); // the test talks to the controller from here on
    VirtualController& vc = *rig.controller;
    const Clock::time_point powerUp = Clock::now() - milliseconds(1);

    Clock::time_point at = Clock::now();
    const Frames highway = stream(vc, powerUp, at, 60000);
    const auto drive = highway.of(30);
    // A scale of 80 takes 80 % of 120.7 km/h, about 96.6, which the frame holds as 966.
    EXPECT_NEAR(maxOf(highway, 30, 12, true) / 10.0, 120.7 * 0.8, 0.5) << "cruise speed";
    EXPECT_TRUE(std::any_of(drive.begin(), drive.end(), [](const Frame* f) {
        return (f->u8(29) & 0x20) != 0;
    })) << "cruise switch";
    EXPECT_LT(drive.back()->u8(20), drive.front()->u8(20)) << "the fluid cools in the cold";
    const auto status = highway.of(45);
    // The whole word is compared, so a frame with a second fault would not count.
    const auto slipping = std::count_if(status.begin(), status.end(), [](const Frame* f) {
        return f->u32(0) == 1u << 31; // P0741, byte 67 bit 7
    });
    EXPECT_GT(slipping, 100);
    EXPECT_EQ(status.back()->u32(4), 1u << 31) << "history: byte 71 bit 7 only";

    // A towing table written next: the drive changes, odometer and history go on.
    std::vector<std::uint8_t> image = vc.table(0);
    image[0x14] = 2;   // DriveCycle towing
    image[0x15] = 0;   // no fault
    image[0x3D] = 100; // TrailerLoad
    ASSERT_TRUE(vc.setTable(0, image));
    // Continues after the 60010 ms of the highway stream, on the same controller, so that counters
    // and history can be compared across the table change.
    at += milliseconds(61000);
    const Frames towing = stream(vc, powerUp, at, 60000);
    for (const Frame* f : towing.of(30))
        ASSERT_EQ(f->u8(27), 2) << "tow/haul mode";
    EXPECT_GT(maxOf(towing, 30, 22, false), maxOf(highway, 30, 22, false)) << "engine load";
    EXPECT_GT(maxOf(towing, 30, 32, true), maxOf(highway, 30, 32, true)) << "input torque";
    const auto later = towing.of(45);
    EXPECT_GE(later.front()->u32(8), status.back()->u32(8)) << "odometer";
    EXPECT_GE(later.front()->u16(14), status.back()->u16(14)) << "shift counter";
    // The new table injects no fault, so the current word is clear while the history keeps the
    // earlier bit.
    EXPECT_EQ(later.back()->u32(0), 0u);
    EXPECT_EQ(later.back()->u32(4), 1u << 31);
}

// The polled controller's RAM, read by 'n' at moments of the loop.
TEST(SimRam, PolledControllerFollowsTheLoop) {
    const Car car = carOf("PID4/5/4L60E.def", 4, "TireDiam", 0.0254);
    const Clock::time_point t0 = Clock::now();
    VirtualController vc(SimProfile::pid4(), t0);
    // Moves the controller to a moment of the loop and drains the reply. Calls must go forward in
    // time, because the old speed value depends on what was read before.
    auto at = [&](int ms) {
        send(vc, "n2C", t0 + milliseconds(ms)); // any read refreshes the RAM of the moment
        std::vector<std::uint8_t> out(64);
        vc.take(out.data(), out.size(), t0 + milliseconds(ms));
    };
    at(1000);                 // standing in park
    EXPECT_EQ(vc.ram(47), 0); // GEAR
    EXPECT_EQ(vc.ram(56), 1); // VSTOP
    EXPECT_EQ(vc.ram(53), 0); // ERRFLAG
    at(30000);                // cruising in 4th, converter clutch locked, 15 % throttle
    EXPECT_EQ(vc.ram(47), 4); // GEAR
    EXPECT_EQ(vc.ram(57), 4); // CGEAR
    EXPECT_EQ(vc.ram(54), 3); // CCLUTCH
    EXPECT_EQ(vc.ram(53), 0); // ERRFLAG
    // These RAM words have the high byte first, the reverse of the stream frames.
    const int oss = vc.ram(49) << 8 | vc.ram(50);
    EXPECT_NEAR(oss * car.kmhPerOutputRpm(), 100.0, 0.2) << "VSS_NEW";
    EXPECT_NEAR(vc.ram(82), oss / 32.0, 0.6);               // VSSFRQ
    EXPECT_NEAR(vc.ram(44), 0.15 * 255, 1.0);               // TPS
    // The channel has 51 counts per volt, 255 over 5 V: 15 % throttle is 1.1 V, about 56.
    EXPECT_NEAR(vc.ram(164), (0.5 + 4.0 * 0.15) * 51, 2.0); // CH7
    // 635 kPa is about 92.1 psi, which corresponds to a count near 62.
    EXPECT_NEAR(55 + 0.6 * vc.ram(123), 635 / 6.895, 5.0);  // MLPS: line pressure, psi
    EXPECT_NEAR(vc.ram(162), 138, 1);                       // VBATX
    EXPECT_EQ(vc.ram(161), 250);                            // VREF
    at(33050);                                              // the output speed sensor drops out
    EXPECT_EQ(vc.ram(53), 0x02);                            // ERRFLAG bit 1: speed sensor
    EXPECT_EQ(vc.ram(49) << 8 | vc.ram(50), 0);             // VSS_NEW
    EXPECT_NE(vc.ram(51) << 8 | vc.ram(52), 0);             // VSS_OLD from before the drop-out
    at(45000);                                              // slowing down: brake pedal
    EXPECT_EQ(vc.ram(55) & 0x01, 1);                        // SPFUNCT
    EXPECT_EQ(vc.ram(53), 0);
}

// The six-speed controller's learn memory as the diagnostic report reads it.
TEST(SimLearnMemory, ReportRegionsHoldConsistentValues) {
    DefinitionText def;
    ASSERT_TRUE(def.LoadDefinitionText(AppDir + "/PID6/3/6SpeedRWD.def"));
    TableStore tables;
    VariableTable vars(tables);
    ASSERT_TRUE(vars.ParseDeclarations(def, 1));
    // No time is advanced and nothing is sent, so the regions must be filled as soon as the
    // controller exists.
    VirtualController vc(SimProfile::pid6());
    auto ram16 = [&](int a) { return vc.ram(a) | vc.ram(a + 1) << 8; };
    auto flash16 = [&](int a) { return vc.flash(a) | vc.flash(a + 1) << 8; };

    EXPECT_NEAR(vc.ram(0x14FE) - 40, 25, 10) << "solenoid check temperature";
    for (int a : {0x1508, 0x150C, 0x150E, 0x1510, 0x1512, 0x1514, 0x1516})
        EXPECT_TRUE(ram16(a) >= 30 && ram16(a) <= 200) << std::hex << a << ": 3..20 ohms";

    // Per table, direction and load column: the current value in RAM is the value of the most
    // recent history record of that column (the report's first history row).
    for (int t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const bool reported = t <= 6 || t >= 10;
        int learned = 0;
        for (int d = 0; d < 2; ++d)
            for (int column = 0; column < 15; ++column) {
                const int current = vc.ram(0x1D40 + 30 * t + 15 * d + column);
                // The scan keeps the last match, so a higher position counts as more recent; -1
                // means that no record was found.
                int latest = -1;
                for (int position = 0; position < 1024; ++position) {
                    // A record has the column in bits 12 to 15, the direction in bits 10 and 11
                    // and the value in the low byte: 0x5464 is column 5, direction 1, value 100.
                    // Words from 0xF000 up are no records, as columns end at 14, and 0xFFFF is an
                    // unwritten word.
                    const int record = flash16(0x18000 + 2048 * t + 2 * position);
                    if (record != 0xFFFF && record < 0xF000 && (record >> 10 & 3) == d &&
                        record >> 12 == column)
                        latest = record & 0xFF;
                }
                // 255 marks a cell that has not been learned, and such a cell must have no history
                // record either.
                if (current == 255) {
                    EXPECT_EQ(latest, -1) << d << "/" << column;
                    continue;
                }
                EXPECT_EQ(latest, current) << d << "/" << column;
                EXPECT_TRUE(current >= 30 && current <= 150) << current;
                ++learned;
            }
        if (reported)
            EXPECT_GE(learned, 10);
        else
            EXPECT_EQ(learned, 0) << "tables 7 to 9 are not learned";
    }
    // The initial learn block starts from the image's base apply pressures.
    EXPECT_EQ(flash16(0x29000), static_cast<int>(vars.ResolveInteger("ApplyPressFwd").get()));
    // Each element takes four words, or 8 bytes, beginning with the apply pressure, so element 1
    // is at 8 and element 8 at 64.
    EXPECT_EQ(flash16(0x29000 + 8),
              static_cast<int>(vars.ResolveInteger("ApplyPressLowRev").get()));
    EXPECT_EQ(flash16(0x29000 + 8 * 8),
              static_cast<int>(vars.ResolveInteger("ApplyPressRevDir").get()));
    // Words 20 to 23 are the four words of element 5, which the loop below leaves out for the same
    // reason.
    for (int w = 20; w < 24; ++w)
        EXPECT_EQ(flash16(0x29000 + 2 * w), 0xFFFF) << "element 5 is unused";
    for (int k : {0, 1, 2, 3, 4, 6, 7, 8}) {
        EXPECT_LT(flash16(0x29000 + 8 * k + 2), flash16(0x29000 + 8 * k)) << "release < apply";
        // The third word is a time in hundredths of a second: 45 would be 0.45 s.
        const double apply = flash16(0x29000 + 8 * k + 4) / 100.0;
        EXPECT_TRUE(apply > 0.2 && apply < 1.0) << apply << " s";
    }
}

} // namespace
