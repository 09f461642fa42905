// The shift analysis over synthetic drives of the simulator's frame layout, read with the
// shipped five-speed definition: each shift found once with its curve, phases, flare and
// confidence; converter clutch engagements; the item readers and the curve interpolation.

#include "document/calibrationload.h"
#include "graph/graphengine.h"
#include "items/recordformula.h"
#include "log/logformat.h"
#include "shift/shiftanalysis.h"
#include "shift/shiftcurves.h"
#include "support/docfixture.h"
#include "tuning/graphcontrols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The build supplies this directory through a macro. The demo calibration is opened from its
// samples folder.
const std::string AppDir = TORQUILL_APP_DIR;

// The demo calibration as the tuning view shows it.
struct Tuning {
    // The order matters: the document gets its engine before the calibration is opened, the
    // controls are built and the graph filled from that calibration, and the curves are read last,
    // from the document and engine as those steps left them.
    Tuning() : engine(MaxTraces, CellsPerTable) {
        f.doc.SetGraphEngine(&engine);
        EXPECT_TRUE(OpenCalibrationFile(f.doc, AppDir + "/samples/TransSim_Demo.gdc").ok());
        GraphControls::Build(f.doc, engine);
        f.doc.FillGraph();
        curves = ReadShiftCurves(f.doc, engine);
    }
    // Members are destroyed in reverse order, so the engine goes before the document in f.
    // Detaching it here keeps the document from holding a pointer to a destroyed engine while it
    // is torn down itself.
    ~Tuning() { f.doc.SetGraphEngine(nullptr); }
    // Looks a curve up by its key, such as "Up12Mph". The caption of the same curve, "1-2 Up", is
    // what nameOf returns.
    const ShiftCurve& curve(const std::string& name) const {
        const ShiftCurve* c = curves.find(name);
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    // Events and summaries refer to a curve by its index in the set. A negative index gives an
    // empty string, so a comparison with a caption fails without indexing the vector.
    std::string nameOf(int curve) const {
        return curve >= 0 ? curves.curves[static_cast<std::size_t>(curve)].name : "";
    }

    DocFixture f{AppDir};
    CGraphEngine engine;
    ShiftCurveSet curves;
};

// Stores the low byte first and keeps 16 bits. Negative values come out in two's complement: -75
// is written as 0xB5, 0xFF.
void put16(LogFormat::Record& r, std::size_t at, int v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// What the drive does at time t (ms).
struct Moment {
    // The defaults describe steady driving in first gear with no shift commanded, so each test
    // sets only what its drive changes.
    int event = 0;
    int gear = 1;
    double ratio = 3.54;
    double flare = 0;
    int output = 500;
    int kmh10 = 300; // 0.1 km/h
    // In steps of 0.5 %, so 70 means 35 % throttle.
    int throttle05 = 70;
    int tcc = 0;
    int slip = 100;
    int reported = 0;
};

// Records every `stepTicks` (2000 per second) for `ms` milliseconds.
std::vector<LogFormat::Record> drive(double ms, std::uint32_t stepTicks,
                                     const std::function<Moment(double)>& at) {
    std::vector<LogFormat::Record> records;
    // One tick is half a millisecond: 20 ticks give a record every 10 ms, which makes the record
    // number the time divided by 10, and 133 ticks give one every 66.5 ms.
    for (std::uint32_t ticks = 0; ticks * 0.5 < ms; ticks += stepTicks) {
        const double t = ticks * 0.5;
        const Moment m = at(t);
        LogFormat::Record r{};
        // The clock starts at 5000 ticks instead of zero, so an event time of 3.0 s for record 300
        // holds only if times are counted from the first record.
        const std::uint32_t ts = 5000 + ticks;
        for (int b = 0; b < 4; ++b)
            r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
        // The turbine speed follows from output speed and ratio, so dividing the two gives the
        // ratio back. With the defaults it is 500 * 3.54 = 1770 rpm, and a flare of 40 lifts it to
        // 1810 while the output stays put.
        const int turbine = static_cast<int>(std::lround(m.output * m.ratio + m.flare));
        put16(r, 4, m.event);
        put16(r, 6, turbine + m.slip);
        put16(r, 8, turbine);
        put16(r, 10, m.output);
        put16(r, 12, m.kmh10);
        put16(r, 14, m.slip);
        put16(r, 30, m.reported);
        // The gear is stored less one: first gear is 0.
        r[35] = static_cast<std::uint8_t>(m.gear - 1);
        r[37] = static_cast<std::uint8_t>(m.tcc);
        r[41] = static_cast<std::uint8_t>(m.throttle05);
        r[63] = 30;
        records.push_back(r);
    }
    return records;
}

// A 1-2 upshift commanded at 3000 ms: 200 ms before the ratio moves (the turbine flaring
// 40 rpm above the old ratio from 3050 to 3150 ms), then the ratio 3.54 -> 2.13 over 200 ms,
// the shift bits until 3500 ms and the controller's shift time of 420 ms after it.
Moment upshift12(double t) {
    Moment m;
    // Progress of the ratio change, 0 before 3195 ms and 1 from 3395 ms. It reaches 0.9, where the
    // gear switches, at 3375 ms. That lies between two 10 ms records, so rounding cannot decide
    // which record shows the new gear: it is the one at 3380 ms.
    const double p = std::clamp((t - 3195.0) / 200.0, 0.0, 1.0);
    m.ratio = 3.54 + p * (2.13 - 3.54);
    m.gear = p >= 0.9 ? 2 : 1;
    if (t >= 3000 && t < 3500)
        m.event = 0x2101;
    if (t >= 3050 && t < 3150)
        m.flare = 40;
    m.reported = t >= 3500 ? 420 : 0;
    return m;
}

// Holds the results by value, so they stay usable after the analyzer that produced them is gone.
struct Analysis {
    std::vector<ShiftEvent> shifts;
    std::vector<LockupEvent> lockups;
    std::vector<ShiftSummary> summary;
};

// Feeds the records in time order and calls finish before any result is read. The curve numbers in
// the results index tuning.curves, so tuning has to outlive their use.
Analysis analyse(Tuning& tuning, const std::vector<LogFormat::Record>& records) {
    ShiftItems items(tuning.f.doc);
    ShiftAnalyzer analyzer(tuning.curves, items);
    for (const LogFormat::Record& r : records)
        analyzer.add(r);
    analyzer.finish();
    return {analyzer.shifts(), analyzer.lockups(), analyzer.summary()};
}

} // namespace

// With a record every 10 ms the expected times can be read off upshift12: the command at 3000 ms
// is record 300, and each phase ends on a multiple of 10 ms.
TEST(ShiftAnalysis, AnUpshiftAtTenMillisecondsHasItsCurvePhasesAndFlare) {
    Tuning tuning;
    const Analysis run = analyse(tuning, drive(5000, 20, upshift12));
    ASSERT_EQ(run.shifts.size(), 1u);
    const ShiftEvent& e = run.shifts[0];
    EXPECT_EQ(e.record, 300u);
    EXPECT_DOUBLE_EQ(e.time, 3.0);
    EXPECT_EQ(e.kind, ShiftKind::Up);
    EXPECT_EQ(e.from, 1);
    EXPECT_EQ(e.to, 2);
    EXPECT_DOUBLE_EQ(*e.throttle, 35.0);
    EXPECT_NEAR(*e.speed, 30.0 / 1.609344, 1e-9); // the calibration shows mph
    EXPECT_EQ(tuning.nameOf(e.curve), "1-2 Up");
    const ShiftCurve& up12 = tuning.curve("Up12Mph");
    // 35 % lies halfway between the 30 % and 40 % columns.
    EXPECT_NEAR(*e.curveSpeed, (up12.values[3] + up12.values[4]) / 2, 1e-9);
    EXPECT_NEAR(*e.offset, *e.speed - *e.curveSpeed, 1e-9);
    // The response ends at 3220 ms, where the ratio has gone 0.125 of its way (0.075 one record
    // earlier). The inertia phase ends at 3380 ms, at 0.925 (0.875 one record earlier). That makes
    // 220 + 160 = 380 ms, and the 160 ms hold the 16 samples expected below.
    EXPECT_DOUBLE_EQ(*e.responseMs, 220.0);
    EXPECT_DOUBLE_EQ(*e.inertiaMs, 160.0);
    EXPECT_DOUBLE_EQ(*e.shiftTimeMs, 380.0);
    EXPECT_DOUBLE_EQ(*e.flareRpm, 40.0);
    EXPECT_DOUBLE_EQ(*e.tieUpRpmPerS, 0.0); // the output speed held
    EXPECT_EQ(*e.samples, 16);
    EXPECT_FALSE(e.lowConfidence);
    EXPECT_DOUBLE_EQ(*e.reportedShiftTimeMs, 420.0);

    ASSERT_FALSE(run.summary.empty());
    EXPECT_EQ(tuning.nameOf(run.summary[0].curve), "1-2 Up");
    EXPECT_EQ(run.summary[0].count, 1);
    EXPECT_DOUBLE_EQ(*run.summary[0].meanShiftTimeMs, 380.0);
}

TEST(ShiftAnalysis, TieUpIsTheOutputDipOfTheTorquePhase) {
    Tuning tuning;
    // Accelerating at 200 rpm/s before the command; both clutches pull the output back by
    // 3 rpm per record (300 rpm/s) from 3100 to 3150 ms.
    const Analysis run = analyse(tuning, drive(5000, 20, [](double t) {
                                     Moment m = upshift12(t);
                                     // The flare of upshift12 lasts from 3050 to 3150 ms and would
                                     // overlap the dip, so it is removed to leave the output speed
                                     // as the only disturbance.
                                     m.flare = 0;
                                     const double dip =
                                         std::clamp((t - 3100.0) / 10.0, 0.0, 5.0) * 3.0;
                                     // The output gains 2 rpm per record and the dip takes 3, a
                                     // net loss of 1 rpm per 10 ms. After 3150 ms the dip stays at
                                     // 15 rpm, so the output climbs at its old rate again. At 10
                                     // ms steps all terms are whole numbers, so rounding adds no
                                     // noise to the slopes.
                                     m.output = static_cast<int>(std::lround(300 + 0.2 * t - dip));
                                     return m;
                                 }));
    ASSERT_EQ(run.shifts.size(), 1u);
    // From +200 rpm/s before to -100 rpm/s in the dip.
    EXPECT_DOUBLE_EQ(*run.shifts[0].tieUpRpmPerS, 300.0);
}

TEST(ShiftAnalysis, ASlowSerialStreamMarksTheShiftLowConfidence) {
    Tuning tuning;
    // About 15 records a second: two or three of them inside the ratio change.
    const Analysis run = analyse(tuning, drive(5000, 133, upshift12));
    ASSERT_EQ(run.shifts.size(), 1u);
    const ShiftEvent& e = run.shifts[0];
    EXPECT_TRUE(e.lowConfidence);
    ASSERT_TRUE(e.samples.has_value());
    EXPECT_LT(*e.samples, ShiftAnalyzer::MinSamples);
    // The tolerance is one record interval, 133 * 0.5 ms. On this grid the command first shows at
    // 3059 ms and the new gear at 3391.5 ms, only 332.5 ms apart.
    EXPECT_NEAR(*e.shiftTimeMs, 380.0, 66.5);
}

TEST(ShiftAnalysis, DownshiftsBackToBackAreTwoEventsWithoutFlare) {
    Tuning tuning;
    // 3-2 then, without the bits going off, 2-1 (the event word's gears change).
    const Analysis run =
        analyse(tuning, drive(6000, 20, [](double t) {
                    Moment m;
                    m.throttle05 = 0;
                    const double p1 = std::clamp((t - 2200.0) / 200.0, 0.0, 1.0);
                    const double p2 = std::clamp((t - 3200.0) / 200.0, 0.0, 1.0);
                    // The second ratio change takes over once p2 leaves 0. By then p1 has been 1
                    // since 2400 ms, so both pieces meet at 2.13 without a jump.
                    m.ratio = p2 > 0 ? 2.13 + p2 * (3.54 - 2.13) : 1.36 + p1 * (2.13 - 1.36);
                    m.gear = p2 >= 0.9 ? 1 : p1 >= 0.9 ? 2 : 3;
                    // The top hex digit of the event word is the gear shifted to and the next one
                    // the gear left: 0x2302 is 3 to 2, 0x1202 is 2 to 1. The word never returns to
                    // 0 between the shifts, so only the change of gears at 3000 ms, record 300,
                    // separates them.
                    if (t >= 2000 && t < 3000)
                        m.event = 0x2302;
                    else if (t >= 3000 && t < 3600)
                        m.event = 0x1202;
                    return m;
                }));
    ASSERT_EQ(run.shifts.size(), 2u);
    EXPECT_EQ(run.shifts[0].from, 3);
    EXPECT_EQ(run.shifts[0].to, 2);
    EXPECT_EQ(tuning.nameOf(run.shifts[0].curve), "3-2 Down");
    EXPECT_EQ(run.shifts[1].record, 300u);
    EXPECT_EQ(tuning.nameOf(run.shifts[1].curve), "2-1 Down");
    for (const ShiftEvent& e : run.shifts) {
        EXPECT_EQ(e.kind, ShiftKind::Down);
        EXPECT_FALSE(e.flareRpm.has_value());
        EXPECT_FALSE(e.lowConfidence);
    }
    // Idle throttle: the curve's first column.
    EXPECT_DOUBLE_EQ(*run.shifts[1].curveSpeed, tuning.curve("Dn21Mph").values[0]);
}

TEST(ShiftAnalysis, WithoutSpeedsTheShiftTimeRunsToTheGearChange) {
    Tuning tuning;
    const Analysis run = analyse(tuning, drive(5000, 20, [](double t) {
                                     Moment m = upshift12(t);
                                     // Zero output leaves no ratio to compute, so the phases
                                     // cannot be measured. The shift time then runs from the
                                     // command at 3000 ms to the gear byte changing at 3380 ms.
                                     // Confidence is low despite the dense records, because no
                                     // samples of the ratio change were counted.
                                     m.output = 0; // the output speed sensor dropped out
                                     return m;
                                 }));
    ASSERT_EQ(run.shifts.size(), 1u);
    const ShiftEvent& e = run.shifts[0];
    EXPECT_DOUBLE_EQ(*e.shiftTimeMs, 380.0);
    EXPECT_FALSE(e.samples.has_value());
    EXPECT_FALSE(e.flareRpm.has_value());
    EXPECT_TRUE(e.lowConfidence);
}

TEST(ShiftAnalysis, ConverterClutchApplyAndReleaseWithTheirSlip) {
    Tuning tuning;
    const Analysis run = analyse(
        tuning, drive(9000, 20, [](double t) {
            Moment m;
            m.gear = 4;
            m.ratio = 1.0;
            m.kmh10 = 700;
            m.throttle05 = 40;
            m.tcc = t < 5000 ? 0x01 : t < 5300 ? 0x03 : t < 7000 ? 0x05 : t < 7200 ? 0x09 : 0x01;
            // The slip stays at 150 rpm until 5500 ms, 200 ms after the last change of the apply,
            // then drops to 30 until 7200 ms. An apply slip of 30 therefore cannot come from the
            // record where the engagement starts.
            m.slip = t >= 5000 && t < 5500 ? 150 : (t >= 5500 && t < 7200 ? 30 : 100);
            return m;
        }));
    // The event word stays 0 and the gear stays 4, so clutch activity alone must not produce a
    // shift.
    EXPECT_TRUE(run.shifts.empty());
    ASSERT_EQ(run.lockups.size(), 2u);
    const LockupEvent& apply = run.lockups[0];
    EXPECT_EQ(apply.kind, ShiftKind::Apply);
    EXPECT_EQ(apply.record, 500u);
    EXPECT_EQ(*apply.gear, 4);
    EXPECT_EQ(tuning.nameOf(apply.curve), "TCC Apply");
    EXPECT_NEAR(*apply.curveSpeed, tuning.curve("TCCApplyMph").values[2], 1e-9); // 20 %
    EXPECT_DOUBLE_EQ(*apply.slipRpm, 30.0);
    const LockupEvent& release = run.lockups[1];
    EXPECT_EQ(release.kind, ShiftKind::Release);
    EXPECT_EQ(release.record, 700u); // the clutch begins to release
    EXPECT_EQ(tuning.nameOf(release.curve), "TCC Rel.");
    EXPECT_DOUBLE_EQ(*release.slipRpm, 30.0);
}

// In these formulas 0x4000 plus an offset addresses a 16-bit word of the record and a plain offset
// a byte: 0x400C is the word at 12, 0x23 the byte at 35. U reads unsigned and D signed. The first
// case expects km/h turned into mph, which holds when SpeedUnits is 0; with 1 the divisor would be
// 1.
TEST(ShiftAnalysis, ItemReadersAgreeWithTheFormulaEvaluation) {
    Tuning tuning;
    CGDXDoc& doc = tuning.f.doc;
    RecordFormula slow(doc.variables(), doc.tables());
    LogFormat::Record r{};
    put16(r, 12, 1234);
    r[35] = 0xFE; // -2 as a signed byte
    put16(r, 14, -75);
    put16(r, 6, 2500);
    put16(r, 8, 2400);
    const struct {
        const char* formula;
        std::optional<double> value;
    } cases[] = {
        {"U:\\0x400C:/10/(1.609344-0.609344*I:SpeedUnits:)", 123.4 / 1.609344},
        {"D:\\0x23:+1", -1.0},
        {"D:\\0x400E:", -75.0},
        {"U:\\0x400C:*U:\\0x400C:/1000", 1234.0 * 1234.0 / 1000}, // not a straight line
        {"U:\\0x4006:-U:\\0x4008:", 100.0},                       // two live values
        {"sqrt(U:\\0x400C:)", std::sqrt(1234.0)},                 // a function
        {"M:TPS:", std::nullopt},                                 // memory: no value here
        {"U:\\0x400C:*I:NoSuchVariable:", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        ShiftItemReader reader(c.formula, doc.variables(), doc.tables(), slow);
        const auto v = reader.read(r);
        // Compares presence first, so the expected value is dereferenced below only when there is
        // one.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            // The tolerance is relative for large values and absolute below 1, so 1522.756 may
            // differ by about 1.5e-6.
            EXPECT_NEAR(*v, *c.value, 1e-9 * std::max(1.0, std::abs(*c.value)));
        }
    }
}

TEST(ShiftAnalysis, CurveSpeedInterpolatesBetweenColumnsAndHoldsTheEnds) {
    // The last gap is 20 wide and the others 10, so 90 % lies halfway between 26 and 36 and gives
    // 31. This shows that the real column positions are used, not an even spacing.
    const std::array<double, 10> throttle{0, 10, 20, 30, 40, 50, 60, 70, 80, 100};
    const std::array<double, 10> values{10, 12, 14, 16, 18, 20, 22, 24, 26, 36};
    const struct {
        double throttle, speed;
        int band;
    } cases[] = {{-5, 10, 0}, {0, 10, 0},  {5, 11, 0},   {35, 17, 3},
                 {80, 26, 8}, {90, 31, 8}, {100, 36, 8}, {120, 36, 8}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(CurveSpeedAt(values, throttle, c.throttle), c.speed) << c.throttle;
        // A band is numbered by the column at its lower end. With the last column at 100 % no band
        // starts there, so 100 and 120 stay in band 8, and -5 falls into band 0.
        EXPECT_EQ(ThrottleBand(throttle, c.throttle), c.band) << c.throttle;
    }
    // The default columns end at 90 %: the last column's value holds to wide open, in a band
    // of its own.
    const std::array<double, 10> columns = TuningShiftSettings{}.throttle;
    EXPECT_DOUBLE_EQ(CurveSpeedAt(values, columns, 85), 31);
    EXPECT_DOUBLE_EQ(CurveSpeedAt(values, columns, 95), 36);
    EXPECT_EQ(ThrottleBand(columns, 85), 8);
    EXPECT_EQ(ThrottleBand(columns, 90), 9);
    EXPECT_EQ(ThrottleBand(columns, 100), 9);
    EXPECT_DOUBLE_EQ(ThrottleBandEnd(columns, 8), 90);
    EXPECT_DOUBLE_EQ(ThrottleBandEnd(columns, 9), 100);
}
