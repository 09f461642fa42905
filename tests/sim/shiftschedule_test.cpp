// The virtual controller drives by the shift schedule of the table it runs: where its shift
// and converter clutch tables lie (against the delivered definitions), which schedule is in
// force, shift points on the curves, a curve written by the PC moving its shift, and the shift
// time, ratio change and flare of soft and firm settings.
#include "calibration/calibrationimage.h"
#include "definition/definitiontext.h"
#include "definition/tablestore.h"
#include "definition/variabletable.h"
#include "drivingcycle.h"
#include "shift/shiftcurves.h"
#include "shift/shiftkeys.h"
#include "simfactory.h"
#include "support/controllerdoc.h"
#include "virtualcontroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Clock = VirtualController::Clock;
using std::chrono::milliseconds;

const std::string AppDir = TORQUILL_APP_DIR;

std::vector<std::uint8_t> factoryImage(const SimProfile& p) {
    std::vector<std::uint8_t> image = SimFactory::defaultCalibration(p, AppDir);
    EXPECT_EQ(static_cast<int>(image.size()), p.tableSize) << p.name;
    return image;
}

// The image with its stored checksum brought up to date (products that keep one).
std::vector<std::uint8_t> sealed(const SimProfile& p, std::vector<std::uint8_t> image) {
    if (p.checksumOffset >= 0) {
        const std::uint32_t sum =
            CalibrationImage::ImageChecksum32(image, static_cast<std::size_t>(p.checksumOffset));
        for (int i = 0; i < 4; ++i)
            image[static_cast<std::size_t>(p.checksumOffset + i)] =
                static_cast<std::uint8_t>(sum >> (8 * i));
    }
    return image;
}

std::vector<int> cells(const std::vector<std::uint8_t>& image, int offset, int n) {
    return {image.begin() + offset, image.begin() + offset + n};
}

// --- where the tables lie -----------------------------------------------------------------------

struct Declared {
    std::string name; // empty: none expected
    int offset;
    int width; // bytes of an integer, or of a table cell
    bool table;
};

struct LayoutCase {
    SimProfile profile;
    std::string definition;
    std::vector<Declared> declared;
};

void addTables(std::vector<Declared>& list, const std::vector<std::string>& names,
               const std::vector<int>& offsets, int width = 1) {
    ASSERT_EQ(names.size(), offsets.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        list.push_back({names[i], offsets[i], width, true});
}

std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> cases;
    {
        LayoutCase c{SimProfile::pid205(), "PID205/1/TransSim.def", {}};
        const SimScheduleLayout& l = *c.profile.schedule;
        addTables(c.declared, {"Up12", "Up23", "Up34", "Up45"}, l.normal.up);
        addTables(c.declared, {"Dn21", "Dn32", "Dn43", "Dn54"}, l.normal.down);
        addTables(c.declared, {"PUp12", "PUp23", "PUp34", "PUp45"}, l.alternate.up);
        addTables(c.declared, {"PDn21", "PDn32", "PDn43", "PDn54"}, l.alternate.down);
        addTables(c.declared, std::vector<std::string>(5, "TCCApply"), l.tccApply);
        addTables(c.declared, std::vector<std::string>(5, "TCCRelease"), l.tccRelease);
        addTables(c.declared, {"LinePressure"}, {l.linePressure.offset}, 2);
        c.declared.push_back({"SimConfig", l.optionOffset, l.optionWidth, false});
        c.declared.push_back({"SimConfig", l.normal.autoOffset, l.normal.autoWidth, false});
        c.declared.push_back({"DownshiftGap", l.normal.gapOffset, l.normal.gapWidth, false});
        c.declared.push_back({"RevLimit", l.revLimitOffset, 2, false});
        c.declared.push_back({"ShiftFirmness", 0x07, 1, false});
        cases.push_back(c);
    }
    {
        LayoutCase c{SimProfile::pid6(), "PID6/3/6SpeedRWD.def", {}};
        const SimScheduleLayout& l = *c.profile.schedule;
        addTables(c.declared, {"Up12", "Up23", "Up34", "Up45", "Up56"}, l.normal.up);
        addTables(c.declared, {"Dn21", "Dn32", "Dn43", "Dn54", "Dn65"}, l.normal.down);
        addTables(c.declared, {"TowUp12", "TowUp23", "TowUp34", "TowUp45", "TowUp56"},
                  l.alternate.up);
        addTables(c.declared, {"TowDn21", "TowDn32", "TowDn43", "TowDn54", "TowDn65"},
                  l.alternate.down);
        addTables(c.declared,
                  {"TCCApply5", "TCCApply5", "TCCApply5", "TCCApply5", "TCCApply5", "TCCApply6"},
                  l.tccApply);
        addTables(c.declared, {"", "", "", "", "", "TCCRelease6"}, l.tccRelease);
        addTables(c.declared, {"LinePressure"}, {l.linePressure.offset}, 2);
        addTables(c.declared, {"ShiftPressure"}, {l.shiftAdder.offset});
        c.declared.push_back({"ShiftConfig", l.optionOffset, l.optionWidth, false});
        c.declared.push_back({"ShiftConfig", l.alternate.autoOffset, l.alternate.autoWidth, false});
        c.declared.push_back(
            {"TowDownshiftGap", l.alternate.gapOffset, l.alternate.gapWidth, false});
        c.declared.push_back({"RevLimit", l.revLimitOffset, 2, false});
        c.declared.push_back({"ShiftFirmness", 0x039, 1, false});
        c.declared.push_back({"DriveModeDefault", 0x055, 1, false});
        cases.push_back(c);
    }
    {
        LayoutCase c{SimProfile::pid4(), "PID4/5/4L60E.def", {}};
        const SimScheduleLayout& l = *c.profile.schedule;
        addTables(c.declared, {"Shift12", "Shift23", "Shift34"}, l.normal.up);
        addTables(c.declared, {"Shift21", "Shift32", "Shift43"}, l.normal.down);
        addTables(c.declared, {"Perf12", "Perf23", "Perf34"}, l.alternate.up);
        addTables(c.declared, {"Perf21", "Perf32", "Perf43"}, l.alternate.down);
        addTables(c.declared, {"TCCApply3", "TCCApply3", "TCCApply3", "TCCApply"}, l.tccApply);
        addTables(c.declared, {"", "", "", "TCCRelease"}, l.tccRelease);
        c.declared.push_back({"SYCONFIG", l.optionOffset, l.optionWidth, false});
        c.declared.push_back({"SYCONFIG2", l.normal.autoOffset, l.normal.autoWidth, false});
        c.declared.push_back({"DownshiftGap", l.normal.gapOffset, l.normal.gapWidth, false});
        c.declared.push_back({"MLPSADJ", 0x2A, 1, false});
        c.declared.push_back({"CCMinGear", 0x2E, 1, false});
        cases.push_back(c);
    }
    return cases;
}

int widthOf(VariableKind kind) {
    switch (kind) {
    case VariableKind::I16:
        return 2;
    case VariableKind::I32:
        return 4;
    default:
        return 1;
    }
}

// The simulator has no definition reader of its own: its table of image offsets must say what
// the delivered definitions declare.
TEST(SimSchedule, TableOffsetsAreThoseOfTheDeliveredDefinitions) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.definition);
        DefinitionText def;
        ASSERT_TRUE(def.LoadDefinitionText(AppDir + "/" + c.definition));
        TableStore tables;
        VariableTable vars(tables);
        ASSERT_TRUE(vars.ParseDeclarations(def, 1));
        const BlockLayout& layout = vars.layout();
        EXPECT_EQ(c.profile.schedule->interpolation, layout.dynamicInterpolation);
        for (const Declared& d : c.declared) {
            SCOPED_TRACE(d.name);
            if (d.name.empty()) {
                EXPECT_EQ(d.offset, -1);
                continue;
            }
            const auto rows = vars.rows();
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const VariableEntry& r) {
                return r.name == d.name && r.address != 0xFFFF;
            });
            ASSERT_NE(row, rows.end());
            if (d.table) {
                const TableDescriptor t = row->table();
                EXPECT_EQ(layout.dynamicBlockStart + t.nvmStart, d.offset);
                EXPECT_EQ(t.width, d.width);
                EXPECT_EQ(t.cells, c.profile.schedule->cells);
            } else {
                EXPECT_EQ(layout.staticBlockStart + row->address, d.offset);
                EXPECT_EQ(widthOf(row->kind), d.width);
            }
        }
    }
}

// The shift analysis reads a curve at a throttle with the columns of the definition's
// ThrottleColumns: it must find the value the controller shifts at.
TEST(SimSchedule, TheDefinitionsThrottleColumnsAreTheControllers) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.definition);
        DefinitionText def;
        ASSERT_TRUE(def.LoadDefinitionText(AppDir + "/" + c.definition));
        const TuningShiftSettings settings = ReadTuningShiftSettings(def);
        EXPECT_TRUE(settings.problems.empty());
        // A curve as the tuning view holds it (ten columns), and as the image stores it: with
        // two cells per column the odd cells are the means of their neighbours.
        const std::array<double, 10> values{12, 20, 24, 40, 42, 60, 90, 96, 130, 180};
        SimSchedule schedule;
        schedule.interpolation = c.profile.schedule->interpolation;
        std::vector<int> cells;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k > 0 && schedule.interpolation == 2)
                cells.push_back(static_cast<int>(values[k - 1] + values[k]) / 2);
            cells.push_back(static_cast<int>(values[k]));
        }
        ASSERT_EQ(static_cast<int>(cells.size()), c.profile.schedule->cells);
        for (double throttle = 0.0; throttle <= 100.0; throttle += 2.5)
            EXPECT_DOUBLE_EQ(CurveSpeedAt(values, settings.throttle, throttle),
                             schedule.at(cells, throttle))
                << throttle << " %";
    }
}

// --- which schedule is in force -----------------------------------------------------------------

TEST(SimSchedule, TheTableChoosesTheScheduleInForce) {
    const SimProfile p205 = SimProfile::pid205(), p6 = SimProfile::pid6(), p4 = SimProfile::pid4();
    const std::vector<std::uint8_t> sim = factoryImage(p205), six = factoryImage(p6),
                                    four = factoryImage(p4);
    auto with = [](std::vector<std::uint8_t> image, int offset, int value) {
        image[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
        return image;
    };
    struct Case {
        const char* what;
        const SimProfile& profile;
        std::vector<std::uint8_t> image;
        int firstUp;   // where the first upshift curve in force lies
        int firstDown; // and its downshift, -1: the upshift less `gap`
        int gap;
        int mode; // the shift mode reported: the curves' ShiftModes in the definitions
    };
    // ShiftConfig with tow/haul enabled (bit 1) and the drive mode tow/haul.
    const std::vector<std::uint8_t> tow = with(with(six, 0x030, six[0x030] | 0x02), 0x055, 2);
    const Case cases[] = {
        {"normal", p205, sim, 0x100, 0x10A, 0, 0},
        {"track cycle: performance", p205, with(sim, 0x14, 3), 0x150, 0x15A, 0, 1},
        {"track, performance off", p205, with(with(sim, 0x14, 3), 0x08, sim[0x08] & ~0x01), 0x100,
         0x10A, 0, 0},
        {"automatic downshifts", p205, with(with(sim, 0x08, sim[0x08] | 0x08), 0x19, 12), 0x100, -1,
         12, 0},
        {"six-speed normal", p6, six, 0x180, 0x1E4, 0, 0},
        {"tow/haul by the drive mode", p6, sealed(p6, tow), 0x248, 0x2AC, 0, 2},
        {"tow/haul mode, not enabled", p6, sealed(p6, with(six, 0x055, 2)), 0x180, 0x1E4, 0, 0},
        {"automatic tow downshifts", p6,
         sealed(p6, with(with(with(tow, 0x030, tow[0x030] | 0x40), 0x046, 0x40), 0x047,
                         0x01)), // TowDownshiftGap 320 rpm: 10 counts
         0x248, -1, 10, 2},
        {"four-speed normal", p4, four, 0x60, 0x6A, 0, 0},
        {"4L80E image", p4, with(four, 0x00, 0x80), 0x60, 0x6A, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t>& image = c.image;
        const SimDrive d = c.profile.driveFor(image);
        const int n = c.profile.schedule->cells;
        ASSERT_FALSE(d.schedule.empty());
        EXPECT_EQ(d.schedule.up.front(), cells(image, c.firstUp, n));
        EXPECT_EQ(d.schedule.alternate, c.firstUp != c.profile.schedule->normal.up.front());
        std::vector<int> down = c.firstDown >= 0 ? cells(image, c.firstDown, n) : d.schedule.up[0];
        if (c.firstDown < 0)
            for (int& v : down)
                v = std::max(0, v - c.gap);
        EXPECT_EQ(d.schedule.down.front(), down);
        EXPECT_EQ(static_cast<int>(d.schedule.up.size()), c.profile.gears - 1);
        EXPECT_EQ(d.schedule.mode, c.mode);
        const DrivingCycle cycle(c.profile, d);
        EXPECT_EQ(cycle.values(30000)[static_cast<std::size_t>(SimSignal::ShiftMode)], c.mode);
    }
    // Images the product does not run keep the built-in gear choice.
    EXPECT_TRUE(p205.driveFor(with(sim, 0x00, 0x00)).schedule.empty()) << "not its own";
    EXPECT_TRUE(p6.driveFor(with(six, 0x200, six[0x200] ^ 1)).schedule.empty()) << "checksum";
    EXPECT_TRUE(SimProfile::stepped(5).driveFor(sim).schedule.empty());
}

TEST(SimSchedule, CurvesInterpolateOverThrottleColumns) {
    SimSchedule s;
    const std::vector<int> ten{10, 20, 30, 40, 50, 60, 70, 80, 90, 200};
    EXPECT_DOUBLE_EQ(s.at(ten, 0.0), 10.0);
    EXPECT_DOUBLE_EQ(s.at(ten, 35.0), 45.0) << "halfway between columns 3 and 4";
    EXPECT_DOUBLE_EQ(s.at(ten, 90.0), 200.0) << "column 9 from 90 %";
    EXPECT_DOUBLE_EQ(s.at(ten, 100.0), 200.0);
    EXPECT_DOUBLE_EQ(s.at(ten, 85.0), 145.0);
    EXPECT_DOUBLE_EQ(s.at(ten, -5.0), 10.0);
    // Two image cells per column: the odd ones lie between the columns.
    s.interpolation = 2;
    const std::vector<int> nineteen{0,  5,  10, 15, 20, 25, 30, 35, 40, 45,
                                    50, 55, 60, 65, 70, 75, 80, 85, 90};
    EXPECT_DOUBLE_EQ(s.at(nineteen, 25.0), 25.0);
    EXPECT_DOUBLE_EQ(s.at(nineteen, 100.0), 90.0);
    EXPECT_DOUBLE_EQ(s.at({}, 50.0), 0.0);
}

// --- shifts of a loop ---------------------------------------------------------------------------

struct SeenShift {
    int from = 0, to = 0;
    std::int64_t commandMs = 0;
    double kmh = 0.0, throttle = 0.0; // at the command
    int outputRpm = 0, turbineRpm = 0;
    double previousKmh = 0.0, previousThrottle = 0.0; // one step before it
    bool waited = false;                              // for the previous shift to end and settle
    bool fromQuiet = false;                           // the event word rose from 0
    int reportedMs = -1;                              // Shift Time once the event ended
    int ratioHeldMs = -1;  // from the command until turbine / output is the new ratio
    double flareRpm = 0.0; // largest turbine speed above the old ratio
};

constexpr int SettleMs = 200; // between the end of a shift's event and the next shift

struct SeenApply {
    int gear;
    double kmh, throttle;
};

struct Seen {
    std::vector<SeenShift> shifts; // gear to gear
    std::vector<SeenApply> applies;
};

// One loop of the cycle seen from outside, every `stepMs`.
Seen watch(const DrivingCycle& cycle, const std::vector<double>& ratios, int stepMs) {
    using S = SimSignal;
    Seen seen;
    std::int64_t previousEvent = 0, previousTcc = 0;
    double previousKmh = 0.0, previousThrottle = 0.0;
    SeenShift* running = nullptr;
    std::int64_t lastEventEnd = -1000000;
    for (std::int64_t ms = 0; ms < DrivingCycle::CycleMs; ms += stepMs) {
        const SimValues v = cycle.values(ms);
        auto get = [&](S s) { return v[static_cast<std::size_t>(s)]; };
        const std::int64_t event = get(S::ShiftEvent);
        const double kmh = get(S::VehicleSpeed) / 10.0, throttle = get(S::Throttle) / 2.0;
        const int output = static_cast<int>(get(S::OutputRpm));
        const int turbine = static_cast<int>(get(S::TurbineRpm));
        if (running != nullptr && event != previousEvent) {
            running->reportedMs = static_cast<int>(get(S::LastShiftTime));
            lastEventEnd = ms;
        }
        if (event != previousEvent) {
            running = nullptr;
            if ((event & 0x03) != 0) {
                SeenShift s;
                s.from = static_cast<int>(event >> 8 & 0xF);
                s.to = static_cast<int>(event >> 12 & 0xF);
                s.commandMs = ms;
                s.kmh = kmh;
                s.throttle = throttle;
                s.outputRpm = output;
                s.turbineRpm = turbine;
                s.previousKmh = previousKmh;
                s.previousThrottle = previousThrottle;
                s.waited = ms - lastEventEnd <= SettleMs + stepMs;
                s.fromQuiet = previousEvent == 0;
                seen.shifts.push_back(s);
                running = &seen.shifts.back();
            }
        }
        if (running != nullptr && output > 0) {
            const double oldRatio = ratios[static_cast<std::size_t>(running->from) - 1];
            const double newRatio = ratios[static_cast<std::size_t>(running->to) - 1];
            running->flareRpm = std::max(running->flareRpm, turbine - oldRatio * output);
            // Both speeds are whole rpm: the new ratio holds within their rounding.
            const double rounding = 0.6 + newRatio / 2.0;
            if (running->ratioHeldMs < 0 && std::abs(turbine - newRatio * output) <= rounding)
                running->ratioHeldMs = static_cast<int>(ms - running->commandMs);
        }
        const std::int64_t tcc = get(S::TccState);
        if (tcc == 0x03 && previousTcc != 0x03)
            seen.applies.push_back({static_cast<int>(get(S::CurrentGear0)) + 1, kmh, throttle});
        previousTcc = tcc;
        previousEvent = event;
        previousKmh = kmh;
        previousThrottle = throttle;
    }
    return seen;
}

// The documented rule, independently: column k at 10 k %, column 9 from 90 %, linear between.
double curveAt(const std::vector<int>& cells, int interpolation, double throttle) {
    const double x = std::min(std::clamp(throttle / 10.0, 0.0, 9.0) * interpolation,
                              static_cast<double>(cells.size() - 1));
    const int i = static_cast<int>(x);
    if (i + 1 >= static_cast<int>(cells.size()))
        return cells.back();
    return cells[static_cast<std::size_t>(i)] +
           (cells[static_cast<std::size_t>(i) + 1] - cells[static_cast<std::size_t>(i)]) * (x - i);
}

struct DriveCase {
    const char* what;
    SimProfile profile;
    std::vector<std::uint8_t> image;
    int highestGear; // the loop reaches
    bool converter;  // and applies the converter clutch
};

double speedIn(const SimProfile& p, double kmh) {
    if (p.schedule->units == SimSpeedUnit::Kmh)
        return kmh;
    const SimVehicle& v = p.vehicle;
    return kmh / 3.6 / v.tireCircumferenceM * 60.0 * v.axleRatio / 32.0;
}

// Every upshift of a loop happens where the speed crosses the curve in force at the throttle of
// the moment, every downshift where it falls below its curve: for each product and schedule.
TEST(SimSchedule, ShiftsWhereTheCurvesInForceSay) {
    const SimProfile p205 = SimProfile::pid205(), p6 = SimProfile::pid6(), p4 = SimProfile::pid4();
    std::vector<std::uint8_t> track = factoryImage(p205), demo205 = factoryImage(p205);
    track[0x14] = 3;   // track cycle: performance schedule, full throttle to the rev limit
    demo205[0x14] = 9; // not a cycle: the built-in demo loop
    const DriveCase cases[] = {
        {"pid205 city", p205, factoryImage(p205), 4, false}, // 50 km/h at most
        {"pid205 demo loop", p205, demo205, 5, true},
        {"pid205 track", p205, track, 5, true},
        {"pid6 demo loop", p6, factoryImage(p6), 6, true},
        {"pid4 demo loop", p4, factoryImage(p4), 4, true},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SimDrive drive = c.profile.driveFor(c.image);
        ASSERT_FALSE(drive.schedule.empty());
        const SimSchedule& s = drive.schedule;
        const DrivingCycle cycle(c.profile, drive);
        const Seen seen = watch(cycle, c.profile.vehicle.ratios, 10);
        // A step of 10 ms moves the speed by well under these.
        const double tolerance = speedIn(c.profile, 0.4) + 0.5;
        std::vector<bool> upshiftSeen(static_cast<std::size_t>(c.profile.gears), false);
        for (const SeenShift& sh : seen.shifts) {
            SCOPED_TRACE(std::to_string(sh.from) + "-" + std::to_string(sh.to) + " at " +
                         std::to_string(sh.commandMs) + " ms");
            ASSERT_EQ(std::abs(sh.to - sh.from), 1) << "one gear at a time";
            EXPECT_TRUE(sh.fromQuiet) << "every shift is an event of its own";
            const double speed = speedIn(c.profile, sh.kmh);
            const double before = speedIn(c.profile, sh.previousKmh);
            if (sh.to > sh.from) {
                upshiftSeen[static_cast<std::size_t>(sh.from)] = true;
                const auto& curve = s.up[static_cast<std::size_t>(sh.from) - 1];
                if (sh.turbineRpm >= s.revLimitRpm - 60 && s.revLimitRpm > 0)
                    continue; // the rev limit shifts, whatever the curve
                EXPECT_GE(speed, curveAt(curve, s.interpolation, sh.throttle) - tolerance);
                if (!sh.waited) {
                    EXPECT_LE(before,
                              curveAt(curve, s.interpolation, sh.previousThrottle) + tolerance)
                        << "crossed just now (or the throttle dropped just now)";
                }
            } else {
                const auto& curve = s.down[static_cast<std::size_t>(sh.to) - 1];
                EXPECT_LE(speed, curveAt(curve, s.interpolation, sh.throttle) + tolerance);
                if (!sh.waited) {
                    EXPECT_GE(before,
                              curveAt(curve, s.interpolation, sh.previousThrottle) - tolerance);
                }
            }
        }
        for (int g = 1; g < c.highestGear; ++g)
            EXPECT_TRUE(upshiftSeen[static_cast<std::size_t>(g)]) << "an upshift from " << g;
        if (c.profile.name == "pid205") {
            for (const SeenApply& a : seen.applies) {
                EXPECT_GE(a.kmh, curveAt(s.tccApply[0], 1, a.throttle) - tolerance)
                    << "converter clutch applied in " << a.gear;
            }
        }
        EXPECT_EQ(!seen.applies.empty(), c.converter) << "the converter clutch applies";
    }
}

// What the controller reports as the shift time is how long the ratio takes to change: from
// the command until turbine / output is the new gear's ratio.
TEST(SimSchedule, ReportedShiftTimeIsTheRatioChange) {
    for (const SimProfile& p : {SimProfile::pid205(), SimProfile::pid6()}) {
        SCOPED_TRACE(p.name);
        const DrivingCycle cycle(p, p.driveFor(factoryImage(p)));
        const Seen seen = watch(cycle, p.vehicle.ratios, 1);
        int checked = 0;
        for (const SeenShift& sh : seen.shifts) {
            SCOPED_TRACE(std::to_string(sh.from) + "-" + std::to_string(sh.to) + " at " +
                         std::to_string(sh.commandMs) + " ms");
            if (sh.outputRpm < 500)
                continue; // rounding of slow shafts blurs the ratio
            ASSERT_GT(sh.reportedMs, 150);
            EXPECT_NEAR(sh.ratioHeldMs, sh.reportedMs, 3);
            ++checked;
        }
        EXPECT_GE(checked, p.gears - 1);
    }
}

struct Feel {
    double meanShiftMs = 0.0;
    double meanFlareRpm = 0.0;
};

Feel feelOf(const SimProfile& p, std::vector<std::uint8_t> image) {
    const DrivingCycle cycle(p, p.driveFor(sealed(p, std::move(image))));
    const Seen seen = watch(cycle, p.vehicle.ratios, 2);
    Feel f;
    int ups = 0;
    for (const SeenShift& sh : seen.shifts) {
        if (sh.to < sh.from)
            continue;
        f.meanShiftMs += sh.reportedMs;
        f.meanFlareRpm += sh.flareRpm;
        ++ups;
    }
    EXPECT_GT(ups, 0);
    f.meanShiftMs /= std::max(1, ups);
    f.meanFlareRpm /= std::max(1, ups);
    return f;
}

// Shift firmness and shift pressure: the softest setting gives long shifts with the turbine
// flaring while the oncoming clutch is late, the firmest short ones without flare.
TEST(SimSchedule, FirmnessAndPressureShapeShiftTimeAndFlare) {
    struct Case {
        SimProfile profile;
        int firmnessOffset; // ShiftFirmness
        int trimOffset;     // LineTrim, kPa + 1000
    };
    for (const Case& c :
         {Case{SimProfile::pid205(), 0x07, 0x16}, Case{SimProfile::pid6(), 0x039, 0x04A}}) {
        SCOPED_TRACE(c.profile.name);
        std::vector<std::uint8_t> soft = factoryImage(c.profile), firm = soft, normal = soft;
        soft[static_cast<std::size_t>(c.firmnessOffset)] = 0;
        firm[static_cast<std::size_t>(c.firmnessOffset)] = 10;
        const Feel softest = feelOf(c.profile, soft), firmest = feelOf(c.profile, firm),
                   usual = feelOf(c.profile, normal);
        EXPECT_GT(softest.meanShiftMs, 2.0 * firmest.meanShiftMs);
        EXPECT_GT(softest.meanShiftMs, usual.meanShiftMs);
        EXPECT_GT(usual.meanShiftMs, firmest.meanShiftMs);
        EXPECT_GT(softest.meanFlareRpm, 60.0);
        EXPECT_LT(firmest.meanFlareRpm, 5.0);
        EXPECT_GT(softest.meanFlareRpm, usual.meanFlareRpm);

        // More line pressure at the same firmness: shorter shifts, less flare.
        std::vector<std::uint8_t> pressed = soft;
        pressed[static_cast<std::size_t>(c.trimOffset)] = 0xDC; // 1500: +500 kPa
        pressed[static_cast<std::size_t>(c.trimOffset) + 1] = 0x05;
        const Feel more = feelOf(c.profile, pressed);
        EXPECT_LT(more.meanShiftMs, softest.meanShiftMs);
        EXPECT_LT(more.meanFlareRpm, softest.meanFlareRpm);
    }
}

// --- a tuner's loop over the wire ---------------------------------------------------------------

// The speeds of the first upshifts of each kind in a minute of live frames from now on (the
// controller's clock runs ahead of the wall clock).
std::map<std::pair<int, int>, double> upshiftSpeeds(VirtualController& vc) {
    std::vector<std::uint8_t> buffer(4096);
    Clock::time_point at = Clock::now();
    auto send = [&](const std::string& text) {
        vc.receive({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, at);
        while (vc.take(buffer.data(), buffer.size(), at) > 0) {
        }
    };
    send("s0103");
    std::map<std::pair<int, int>, double> speeds;
    int previousEvent = 0;
    for (int step = 0; step <= 60000; step += 10) {
        at += milliseconds(10);
        vc.advance(at);
        std::size_t n = 0;
        while ((n = vc.takeReport(buffer.data(), 64, at)) > 0) {
            if (n != 64 || buffer[63] != 30)
                continue;
            const int event = buffer[4] | buffer[5] << 8;
            if (event != previousEvent && (event & 0x01) != 0) {
                const auto key = std::make_pair(event >> 8 & 0xF, event >> 12 & 0xF);
                if (speeds.count(key) == 0)
                    speeds[key] = (buffer[12] | buffer[13] << 8) / 10.0;
            }
            previousEvent = event;
        }
    }
    send("s0000");
    return speeds;
}

// A tuner raises the 1-2 upshift curve by 5 mph and writes the calibration: the 1-2 upshifts
// move by that much, the others stay.
TEST(SimSchedule, AWrittenCurveMovesItsShift) {
    ControllerDoc rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("TransSim.def"));
    rig.doc->ResolveInteger("DriveCycle").set(99); // the demo loop: all five gears
    rig.choices.tableAnswers = {0};
    ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
    // The controller runs what was written; a twin running the same table shows the shifts.
    VirtualController twin(SimProfile::pid205());
    ASSERT_TRUE(twin.setTable(0, rig.controller->table(0)));
    const auto before = upshiftSpeeds(twin);

    const int up12 = rig.doc->ResolveTable("Up12");
    ASSERT_GE(up12, 0);
    const int kmhFor5Mph = 8; // what a 5 mph drag of the curve stores (1 count per km/h)
    for (int cell = 0; cell < 10; ++cell)
        rig.doc->tables().setCell(
            up12, cell, static_cast<std::int16_t>(rig.doc->tables().cell(up12, cell) + kmhFor5Mph));
    rig.choices.tableAnswers = {0};
    ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
    rig.server.stopThread(); // the test streams from here on
    const auto after = upshiftSpeeds(*rig.controller);

    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NEAR(after.at({1, 2}) - before.at({1, 2}), kmhFor5Mph, 0.5);
    for (const auto& key : {std::make_pair(2, 3), std::make_pair(3, 4), std::make_pair(4, 5)})
        EXPECT_NEAR(after.at(key), before.at(key), 0.3) << key.first << "-" << key.second;
}

} // namespace
