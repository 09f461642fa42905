/*
 * Simulates a vehicle on a repeating drive and computes its signals directly from the time asked
 * for, without stepping any state. The constructor lays out the segments and scans the loop once
 * for gears, shifts, converter clutch events, distance and fault onsets; the const queries then
 * look these up. momentAt() turns a loop phase into the mechanical state, and values() combines it
 * with the time since the origin and the carried totals. carryAt() packs those totals so that
 * another cycle can continue from them. The scans must keep their order, since later ones read
 * what earlier ones filled.
 */
#include "drivingcycle.h"

#include "simlearn.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr int LoopMs = static_cast<int>(DrivingCycle::CycleMs);
// LoopMs must be a multiple of this step: gearAt_ has LoopMs / ScanStepMs entries, and
// targetGear() indexes it with phase / ScanStepMs, which would run past the end on a remainder.
constexpr int ScanStepMs = 10;
// LoopMs must be a multiple of this step too, so that the last entry of distance_ is the length of
// the whole loop.
constexpr int DistanceStepMs = 100;
constexpr int ParkUntilMs = 2000; // the garage shift into drive
constexpr double IdleRpm = 700.0;
constexpr double ParkIdleRpm = 750.0;
constexpr double ParkTurbineLag = 30.0; // a free turbine trails the engine
constexpr int TccApplyMs = 2000;
constexpr int TccReleaseMs = 600;
constexpr int TccSlipDetectMs = 1000;
constexpr int GarageShiftMs = 350;
constexpr double GarageHoldFraction = 0.9; // of the garage shift: drive holds from here on
constexpr int RevLimitMarginRpm = 300;     // a downshift must leave below the rev limit
constexpr int ShiftSettleMs = 200;         // after a scheduled shift's event, before the next shift
// Shift timing (ms) and the late oncoming clutch: see docs/SIMULATOR.md.
constexpr double FlareRpmPerMs = 4.0; // turbine run-up at full load, rpm per ms of lateness
constexpr double OverTemperatureC = 130.0;
constexpr int NormalBatteryMv = 13800;
constexpr int LowBatteryMv = 11300;
constexpr double Mph75Kmh = 120.7;
constexpr std::int64_t RunningTimeAtPowerUpS = 5400000; // 1500 h
constexpr double KpaPerPsi = 6.895;
constexpr double CopperPerC = 0.0039;

// Lockup matters only without a shift schedule, since the converter clutch follows the schedule's
// curves otherwise. Brake holds back upshifts and keeps the converter clutch from applying. Cruise
// only sets a bit in the switch inputs.
enum SegmentFlags : unsigned { Lockup = 1, Brake = 2, Cruise = 4 };

// These numbers are compared directly with drive_.injection, so their order must not change.
enum Injection { NoInjection, SolenoidAOpen, OssDropout, TccSlipping, OverHeating, LowBattery };

std::uint32_t classBit(SimFaultClass c) {
    return 1u << static_cast<int>(c);
}

// The remainder of a negative number is negative in C++, hence the second step: -50 becomes LoopMs
// - 50. values() relies on this when it looks a little back from the start of the loop.
int normalizePhase(int phaseMs) {
    return ((phaseMs % LoopMs) + LoopMs) % LoopMs;
}

int tccStateBits(int tcc) {
    static const int bits[] = {0x00, 0x01, 0x03, 0x05, 0x09};
    return bits[std::clamp(tcc, 0, 4)];
}

} // namespace

DrivingCycle::DrivingCycle(int gears) : DrivingCycle(SimProfile::stepped(gears), SimDrive{}) {}

DrivingCycle::DrivingCycle(const SimProfile& profile, const SimDrive& drive, const SimCarry& carry,
                           std::int64_t originMs)
    : vehicle_(profile.vehicle), drive_(drive), faultBits_(profile.faultBits), carry_(carry),
      origin_(std::max<std::int64_t>(0, originMs)) {
    // A profile without ratios gets a stepped vehicle. This must come before gears_ is taken from
    // the ratio list.
    if (vehicle_.ratios.empty())
        vehicle_ = SimVehicle::stepped(profile.gears);
    gears_ = static_cast<int>(vehicle_.ratios.size());
    // A minimum gear outside 1 .. gears_ means that the converter clutch applies in top gear only.
    tccMinGear_ =
        drive_.tccMinGear >= 1 && drive_.tccMinGear <= gears_ ? drive_.tccMinGear : gears_;
    ambientC_ = drive_.ambientC;
    // A carry that is not warm yet gets starting temperatures from the ambient one: at 20 C
    // outside, 65 C for the fluid and 75 C for the coolant. A warm carry keeps its own, so a new
    // cycle continues without a jump.
    if (!carry_.warm) {
        carry_.warm = true;
        carry_.fluidC = ambientC_ + 45.0;
        carry_.coolantC = ambientC_ + 55.0;
    }
    carry_.peakFluidC = std::max(carry_.peakFluidC, carry_.fluidC);
    // With nothing learned so far, the first of tables 3, 2 and 1 that has a value at direction 0,
    // column 4 stands in as the last learned one until a shift of this cycle replaces it.
    if (carry_.lastLearnedTable < 0)
        for (int t : {3, 2, 1}) {
            const int v = SimLearn::currentValue(vehicle_, t, 0, 4);
            if (v != SimLearn::None) {
                carry_.lastLearnedTable = t;
                carry_.lastLearnedValue = v;
                carry_.lastLearnedValidated = SimLearn::validated(t, 0, 4);
                break;
            }
        }
    buildSegments();
    scanLoop();
}

// --- the loop ---------------------------------------------------------------------------------

void DrivingCycle::buildSegments() {
    // Each entry gives the end time, the speed at that end, the throttle in half percent, the
    // shape of the speed curve and the flags; it starts where the previous entry ends. Every cycle
    // begins and ends at 0 km/h, so the speed does not jump when the loop repeats.
    const int trailer = drive_.trailerPercent;
    // The trailer adds two fifths of its percentage in throttle steps, up to 200, which is full
    // throttle: a trailer of 50 turns 70 into 90.
    auto pull = [&](int throttle05) { return std::min(200, throttle05 + trailer * 2 / 5); };
    switch (drive_.cycle) {
    case 0: // city: two hops with stops
        segments_ = {{3000, 0, 0, 1, Brake},           {12000, 50, pull(70), 0.8, 0},
                     {19000, 50, pull(24), 1, Lockup}, {26000, 0, 0, 1, Brake},
                     {31000, 0, 0, 1, Brake},          {38000, 35, pull(60), 0.8, 0},
                     {42000, 35, pull(20), 1, 0},      {48000, 0, 0, 1, Brake},
                     {LoopMs, 0, 0, 1, Brake}};
        break;
    case 1: { // highway: cruise control at the cruise speed
        const double cruise = Mph75Kmh * drive_.cruisePercent / 100.0;
        segments_ = {{2500, 0, 0, 1, Brake},
                     {24000, cruise, pull(90), 0.7, 0},
                     {48000, cruise, pull(32), 1, Lockup | Cruise},
                     {57000, 0, 0, 1, Brake},
                     {LoopMs, 0, 0, 1, Brake}};
        break;
    }
    case 2: // towing: slow pull, heavy throttle
        segments_ = {{3000, 0, 0, 1, Brake},
                     {30000, 90, pull(120), 0.8, 0},
                     {49000, 90, pull(56), 1, Lockup | Cruise},
                     {57000, 0, 0, 1, Brake},
                     {LoopMs, 0, 0, 1, Brake}};
        break;
    case 3: // track: full throttle, hard braking, a second run
        segments_ = {{3000, 0, 0, 1, Brake},          {19000, 170, pull(200), 0.6, 0},
                     {24000, 170, pull(110), 1, 0},   {31000, 70, 0, 1, Brake},
                     {40000, 150, pull(200), 0.7, 0}, {52000, 0, 0, 1, Brake},
                     {LoopMs, 0, 0, 1, Brake}};
        break;
    default: // the demo loop
        segments_ = {{3000, 0, 0, 1, Brake},
                     {25000, 100, pull(80), 0.7, 0},
                     {40000, 100, pull(30), 1, Lockup | Cruise},
                     {55000, 0, 0, 1, Brake},
                     {LoopMs, 0, 0, 1, Brake}};
        break;
    }
}

// Shifts and gears come first because momentAt() reads both. The converter scan follows, and the
// fault onsets come last because the slip fault depends on the converter state.
void DrivingCycle::scanLoop() {
    shifts_.clear();
    shiftsPerLoop_ = 0;
    gearAt_.assign(LoopMs / ScanStepMs, 0);
    const bool scheduled = !drive_.schedule.empty();
    int previous = scheduled ? 0 : builtinGear(0);
    gearAt_[0] = previous;
    int busyUntil = 0; // a scheduled shift waits for the running one to end and settle
    // Starting one step in leaves the return from drive to park at the loop's end out of the shift
    // list: gear 0 at phase 0 has no predecessor here.
    for (int p = ScanStepMs; p < LoopMs; p += ScanStepMs) {
        int g = previous;
        if (!scheduled)
            g = builtinGear(p);
        else if (p >= busyUntil)
            g = scheduledGear(p, previous);
        gearAt_[static_cast<std::size_t>(p / ScanStepMs)] = g;
        if (g == previous)
            continue;
        shifts_.push_back(makeShift(p, previous, g, static_cast<int>(shifts_.size())));
        // Only scheduled shifts look at this. A shift at 5000 ms that lasts 590 ms blocks the next
        // one until 5790 ms.
        busyUntil = p + shifts_.back().durationMs + ShiftSettleMs;
        // Shifts into or out of gear 0 are not counted; shiftsUpTo() leaves them out in the same
        // way, so whole loops and the current one add up.
        if (previous > 0 && g > 0)
            ++shiftsPerLoop_;
        previous = g;
    }
    scanConverter();
    distance_.assign(LoopMs / DistanceStepMs + 1, 0.0);
    for (std::size_t i = 1; i < distance_.size(); ++i) {
        const int p = static_cast<int>(i) * DistanceStepMs;
        // speedAt() wraps LoopMs round to phase 0, so the last step reads its end speed one
        // millisecond earlier.
        const double mean =
            (speedAt(p - DistanceStepMs) + speedAt(p == LoopMs ? LoopMs - 1 : p)) / 2;
        // km/h times ms divided by 3,600,000 gives km: 90 km/h over one 100 ms step adds 0.0025
        // km.
        distance_[i] = distance_[i - 1] + mean * DistanceStepMs / 3600000.0;
    }
    // Holds the first phase at which each fault class shows, or -1 if it never does. values()
    // builds the fault history from this without replaying the loop.
    onset_.fill(-1);
    for (int p = 0; p < LoopMs; p += ScanStepMs) {
        const std::uint32_t classes = phaseFaults(momentAt(p), p / 1000.0);
        for (int c = 0; c < SimFaultClassCount; ++c)
            if ((classes & (1u << c)) != 0 && onset_[static_cast<std::size_t>(c)] < 0)
                onset_[static_cast<std::size_t>(c)] = p;
    }
}

// The end of a segment is exclusive: with a first segment ending at 3000, phase 2999 is in it and
// phase 3000 in the next.
int DrivingCycle::segmentAt(int phaseMs) const {
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (phaseMs < segments_[i].endMs)
            return static_cast<int>(i);
    return static_cast<int>(segments_.size()) - 1;
}

double DrivingCycle::speedAt(int phaseMs) const {
    const int p = normalizePhase(phaseMs);
    const int i = segmentAt(p);
    const Segment& s = segments_[static_cast<std::size_t>(i)];
    const int start = i > 0 ? segments_[static_cast<std::size_t>(i) - 1].endMs : 0;
    const double from = i > 0 ? segments_[static_cast<std::size_t>(i) - 1].endKmh : 0.0;
    const double fraction = static_cast<double>(p - start) / std::max(1, s.endMs - start);
    return from + (s.endKmh - from) * std::pow(fraction, s.shape);
}

int DrivingCycle::throttleAt(int phaseMs) const {
    return segments_[static_cast<std::size_t>(segmentAt(normalizePhase(phaseMs)))].throttle05;
}

int DrivingCycle::targetGear(int phaseMs) const {
    return gearAt_[static_cast<std::size_t>(normalizePhase(phaseMs) / ScanStepMs)];
}

// The highest gear that keeps the turbine above the shift speed of the moment: later upshifts
// with more throttle or in tow/haul and performance modes, downshifts on the way down.
int DrivingCycle::builtinGear(int phaseMs) const {
    if (phaseMs < ParkUntilMs)
        return 0;
    const Segment& s = segments_[static_cast<std::size_t>(segmentAt(phaseMs))];
    const int mode = drive_.mode();
    double shiftRpm = 0.0;
    // While braking, a low threshold keeps the higher gears for long. Otherwise it grows with
    // throttle up to 3200 rpm: a throttle of 80 gives 1580 rpm, or 1980 in mode 1.
    if ((s.flags & Brake) != 0)
        shiftRpm = mode == 2 ? 1100.0 : 900.0;
    else
        shiftRpm = std::min(3200.0, 1100.0 + 6.0 * s.throttle05 +
                                        (mode == 1   ? 400.0
                                         : mode == 2 ? 300.0
                                                     : 0.0));
    const double output = outputRpm(speedAt(phaseMs));
    // The search does not stop at the first gear that fails, so the last one that passes wins;
    // first gear remains if none does.
    int g = 1;
    for (int next = 2; next <= gears_; ++next)
        if (output * ratioOf(next) >= shiftRpm)
            g = next;
    // Braking never shifts up.
    const int segment = segmentAt(phaseMs);
    // The gear is capped by the one held just before this segment, read one scan step before its
    // start so that the lookup lands in the previous segment. Through consecutive braking segments
    // the call repeats until it reaches one without the brake or the first segment.
    if ((s.flags & Brake) != 0 && segment > 0)
        g = std::min(
            g, builtinGear(segments_[static_cast<std::size_t>(segment) - 1].endMs - ScanStepMs));
    return g;
}

// The gear after `gear` at this phase by the running table's schedule: one step up above the
// upshift curve (or at the rev limit), one down below the downshift curve unless that would
// overspeed the engine; braking never shifts up.
int DrivingCycle::scheduledGear(int phaseMs, int gear) const {
    if (phaseMs < ParkUntilMs)
        return 0;
    if (gear <= 0)
        return 1; // the garage shift into drive
    const SimSchedule& s = drive_.schedule;
    const Segment& seg = segments_[static_cast<std::size_t>(segmentAt(phaseMs))];
    // The schedule's curves take throttle in percent, while segments store half percent.
    const double throttle = seg.throttle05 / 2.0;
    const double kmh = speedAt(phaseMs);
    const double speed = nativeSpeed(kmh);
    const double output = outputRpm(kmh);
    const auto g = static_cast<std::size_t>(gear);
    // up[g - 1] is the curve for leaving gear g upwards. The rev limit stands outside the brake
    // test, so it forces an upshift even while braking, but only where the table has a curve for
    // the gear.
    if (gear < gears_ && g <= s.up.size()) {
        const bool revLimit = s.revLimitRpm > 0 && output * ratioOf(gear) >= s.revLimitRpm;
        if (revLimit || ((seg.flags & Brake) == 0 && speed > s.at(s.up[g - 1], throttle)))
            return gear + 1;
    }
    // down[g - 2] is the curve for leaving gear g downwards. With a rev limit of 6000 the shift is
    // refused if the lower gear would bring the turbine to 5700 rpm or more, and the present gear
    // is held. A limit of 0 switches this check off.
    if (gear > 1 && g - 1 <= s.down.size() && speed < s.at(s.down[g - 2], throttle)) {
        const bool overspeed =
            s.revLimitRpm > 0 && output * ratioOf(gear - 1) >= s.revLimitRpm - RevLimitMarginRpm;
        if (!overspeed)
            return gear - 1;
    }
    return gear;
}

DrivingCycle::Shift DrivingCycle::makeShift(int phaseMs, int from, int to, int index) const {
    Shift s{};
    s.startMs = phaseMs;
    s.from = from;
    s.to = to;
    s.throttle05 = throttleAt(phaseMs);
    s.kmh = speedAt(phaseMs);
    // Garage shifts have fixed times: the gear takes hold after 315 of the 350 ms. Fill, lateness
    // and flare stay zero.
    if (from <= 0 || to <= 0) {
        s.durationMs = GarageShiftMs;
        s.shiftMs = static_cast<int>(GarageShiftMs * GarageHoldFraction);
        return s;
    }
    // Firmer shifts are shorter, and so are shifts under load and with more shift pressure.
    const double firmness = drive_.shiftFirmness;
    // Zero with the built-in pressure curves and no trim, which leaves the pressure factor below
    // at 1.
    const double extraKpa = shiftPressureDelta(s.throttle05);
    const double base = 650.0 - 40.0 * firmness;
    const double underLoad = 1.15 - 0.3 * s.throttle05 / 200.0;
    const double pressure = std::clamp(1.0 - extraKpa / 1500.0, 0.6, 1.5);
    // At full throttle with firmness 0 and no extra pressure, 650 * 0.85 gives 552 ms. The index
    // term adds between -15 and 15 ms, here -15 for index 0, which makes 537. It depends on the
    // index alone, so a shift takes equally long in every loop.
    s.shiftMs = std::clamp(static_cast<int>(base * underLoad * pressure) + (index * 37) % 31 - 15,
                           150, 1500);
    // The fill is the part before the ratio starts to move: 215 of the 537 ms in the example
    // above.
    s.fillMs = static_cast<int>(std::lround(s.shiftMs * (0.40 - 0.015 * firmness)));
    // The tail after the new gear has taken hold, at least 30 ms long. It is reported as phase 4
    // and still counts as shifting: 537 ms becomes 590.
    s.durationMs = s.shiftMs + std::max(30, s.shiftMs / 10);
    if (to > from) {
        // A soft, low-pressure upshift lets the oncoming clutch take hold late: the turbine,
        // free of the offgoing clutch, runs up with the engine's torque meanwhile.
        s.lateMs = std::clamp(
            static_cast<int>(std::lround(70.0 - 12.0 * firmness - extraKpa / 10.0)), 0, s.fillMs);
        // The lateness cannot exceed the fill, because momentAt() builds the flare up inside it.
        // With 95 % load and 70 ms of lateness the flare peaks at 4 * 0.95 * 70 = 266 rpm.
        s.flareRpm = FlareRpmPerMs * loadPercent(s.throttle05, s.kmh) / 100.0 * s.lateMs;
    }
    return s;
}

// Converter clutch by the running table's curves: applied above the apply curve of the gear,
// released below its release curve, for every shift and while braking.
void DrivingCycle::scanConverter() {
    // The list stays empty without a schedule, and momentAt() then goes by the segments' Lockup
    // flags instead.
    converter_.clear();
    const SimSchedule& s = drive_.schedule;
    if (s.empty())
        return;
    bool applied = false;
    for (int p = 0; p < LoopMs; p += ScanStepMs) {
        // momentAt() reads the very list being filled here, so its converter state is incomplete
        // during this scan. Only the gear, speed, throttle, flags and shift state are used, and
        // these do not depend on the list.
        const Moment m = momentAt(p);
        const bool eligible = converterEligible(m);
        const auto g = static_cast<std::size_t>(std::max(1, m.current)) - 1;
        const double speed = nativeSpeed(m.kmh);
        const double throttle = m.throttle05 / 2.0;
        // The eligibility test must come before the curve lookup, since it makes sure that the
        // gear has an apply curve. Between the apply and release curves the clutch keeps its
        // state, which prevents rapid switching. A gear without a release curve releases only when
        // it stops being eligible.
        if (!applied && eligible && speed > s.at(s.tccApply[g], throttle)) {
            applied = true;
            converter_.push_back({p, true});
        } else if (applied && (!eligible || (g < s.tccRelease.size() &&
                                             speed < s.at(s.tccRelease[g], throttle)))) {
            applied = false;
            converter_.push_back({p, false});
        }
    }
}

bool DrivingCycle::converterEligible(const Moment& m) const {
    const SimSchedule& s = drive_.schedule;
    return drive_.tccEnabled && m.current > 0 && m.current >= tccMinGear_ && !m.shifting &&
           (m.flags & Brake) == 0 && static_cast<std::size_t>(m.current) <= s.tccApply.size() &&
           !s.tccApply[static_cast<std::size_t>(m.current) - 1].empty();
}

// A road speed in the units of the running table's speed curves.
double DrivingCycle::nativeSpeed(double kmh) const {
    // The scaled unit is output speed divided by 32: 1600 rpm compares as 50 on the curve.
    return drive_.schedule.units == SimSpeedUnit::OutputRpm32 ? outputRpm(kmh) / 32.0 : kmh;
}

// Line pressure before trims and the extra pressure of a shift, kPa: the running table's
// curves at the throttle, else the built-in ones.
double DrivingCycle::lineBaseKpa(int throttle05) const {
    const SimSchedule& s = drive_.schedule;
    return s.lineKpa.empty() ? 450.0 + 6.0 * throttle05 : s.at(s.lineKpa, throttle05 / 2.0);
}

double DrivingCycle::shiftAdderKpa(int throttle05) const {
    const SimSchedule& s = drive_.schedule;
    return s.shiftAdderKpa.empty() ? 80.0 + throttle05 / 2.0
                                   : s.at(s.shiftAdderKpa, throttle05 / 2.0);
}

// The shift pressure of the running table above the built-in one (trim included), kPa.
double DrivingCycle::shiftPressureDelta(int throttle05) const {
    // The built-in formulas are repeated here as the reference. A change to those in lineBaseKpa()
    // or shiftAdderKpa() must be made here too, or the built-in shift times move.
    return lineBaseKpa(throttle05) + shiftAdderKpa(throttle05) + drive_.lineTrimKpa -
           (450.0 + 6.0 * throttle05 + 80.0 + throttle05 / 2.0);
}

// Expects a phase already brought into the loop. Cycles below 0 lose the signal once, from 33 to
// 35 s. The injected dropout comes for 2 s in each 15 s, at 8, 23, 38 and 53 s, and only above 3
// km/h.
bool DrivingCycle::ossLostAt(int phaseMs, double kmh) const {
    if (drive_.cycle < 0 && phaseMs >= 33000 && phaseMs < 35000)
        return true;
    return drive_.injection == OssDropout && phaseMs % 15000 >= 8000 && phaseMs % 15000 < 10000 &&
           kmh > 3.0;
}

// Works out everything from the phase alone: first the gear and latest shift, then ratio and shift
// phase, and last the converter clutch, which needs the engaged gear and the shift state. The
// converter states are 0 for off, 1 for released but eligible, 2 for applying, 3 for applied and 4
// for releasing.
DrivingCycle::Moment DrivingCycle::momentAt(int phaseMs) const {
    const int p = normalizePhase(phaseMs);
    Moment m{};
    m.segment = segmentAt(p);
    const Segment& seg = segments_[static_cast<std::size_t>(m.segment)];
    m.kmh = speedAt(p);
    m.throttle05 = seg.throttle05;
    m.flags = seg.flags;
    m.commanded = targetGear(p);
    m.current = m.commanded;
    m.shift = -1;
    // Finds the latest shift already started. This relies on the list being in order of time; -1
    // stays if none has begun.
    for (std::size_t i = 0; i < shifts_.size() && shifts_[i].startMs <= p; ++i)
        m.shift = static_cast<int>(i);
    auto engaged = [&](int index) {
        const Shift& s = shifts_[static_cast<std::size_t>(index)];
        return s.startMs + s.shiftMs;
    };
    if (m.shift >= 0) {
        const Shift& s = shifts_[static_cast<std::size_t>(m.shift)];
        const int elapsed = p - s.startMs;
        m.engagedMs = engaged(m.shift);
        // Until shiftMs has passed the old gear still counts as engaged, and the time in gear runs
        // from the previous shift. After that the new gear counts, although the shift goes on
        // through its tail.
        if (elapsed < s.durationMs) {
            m.shifting = true;
            m.elapsedMs = elapsed;
            if (elapsed < s.shiftMs) {
                m.current = s.from;
                m.engagedMs = m.shift > 0 ? engaged(m.shift - 1) : 0;
            }
        }
    }
    m.ratio = ratioOf(m.current);
    if (m.shifting) {
        const Shift& s = shifts_[static_cast<std::size_t>(m.shift)];
        const int t = m.elapsedMs;
        if (t >= s.shiftMs) {
            m.phase = 4;
        } else if (s.from == 0) {
            // A garage shift has no fill, so its phases divide the 315 ms by fixed shares: phase 2
            // begins at 87 ms and phase 3 at 175 ms.
            m.phase = t < s.shiftMs * 5 / 18 ? 1 : t < s.shiftMs * 5 / 9 ? 2 : 3;
        } else if (t < s.fillMs) {
            // The flare grows evenly over the late part at the end of the fill. With a fill of 215
            // ms, 70 ms late and a peak of 266 rpm, it starts at 145 ms and stands at 133 rpm
            // after 180 ms.
            m.phase = t < s.fillMs / 2 ? 1 : 2;
            const int lateFrom = s.fillMs - s.lateMs;
            if (s.lateMs > 0 && t > lateFrom)
                m.flareRpm = s.flareRpm * (t - lateFrom) / s.lateMs;
        } else {
            // The inertia phase: the ratio moves evenly to the new gear's, the flare dies away.
            m.phase = 3;
            const double progress = static_cast<double>(t - s.fillMs) / (s.shiftMs - s.fillMs);
            m.ratio = ratioOf(s.from) + (ratioOf(s.to) - ratioOf(s.from)) * progress;
            m.flareRpm = s.flareRpm * (1.0 - progress);
        }
    }
    m.ossLost = ossLostAt(p, m.kmh);
    // With a schedule, the state comes from the latest converter event at or before the phase, and
    // the time since that event tells applying from applied and releasing from off.
    if (!drive_.schedule.empty()) {
        const ConverterEvent* last = nullptr;
        for (const ConverterEvent& e : converter_)
            if (e.startMs <= p)
                last = &e;
        if (last != nullptr && last->apply) {
            m.tccMs = p - last->startMs;
            m.tcc = m.tccMs < TccApplyMs ? 2 : 3;
        } else if (last != nullptr && p - last->startMs < TccReleaseMs) {
            m.tcc = 4;
            m.tccMs = p - last->startMs;
        } else if (converterEligible(m) && m.kmh > 3.0) {
            m.tcc = 1;
        }
        return m;
    }
    // Converter clutch: applied in the segments that ask for it, released for every shift.
    const int segStart =
        m.segment > 0 ? segments_[static_cast<std::size_t>(m.segment) - 1].endMs : 0;
    const bool eligible =
        drive_.tccEnabled && m.current > 0 && m.current >= tccMinGear_ && !m.shifting;
    // Release is shown only if the clutch could have been applied before. The gear is read just
    // before this segment began, because the present one may already have changed.
    const bool afterLockup =
        m.segment > 0 && (segments_[static_cast<std::size_t>(m.segment) - 1].flags & Lockup) != 0 &&
        drive_.tccEnabled && targetGear(std::max(0, segStart - ScanStepMs)) >= tccMinGear_;
    if ((seg.flags & Lockup) != 0 && eligible) {
        const int lastShiftEnd = m.shift >= 0
                                     ? shifts_[static_cast<std::size_t>(m.shift)].startMs +
                                           shifts_[static_cast<std::size_t>(m.shift)].durationMs
                                     : 0;
        // Counts from the segment's start or the last shift's end, whichever is later, so every
        // shift restarts the apply. With a start at 25000 and a shift that ended at 25400, phase
        // 26400 is 1000 ms into it.
        m.tccMs = p - std::max(segStart, lastShiftEnd);
        m.tcc = m.tccMs < TccApplyMs ? 2 : 3;
    } else if (afterLockup && p - segStart < TccReleaseMs) {
        m.tcc = 4;
        m.tccMs = p - segStart;
    } else if (eligible && m.kmh > 3.0 && (seg.flags & Brake) == 0) {
        m.tcc = 1;
    }
    return m;
}

// --- physics helpers --------------------------------------------------------------------------

double DrivingCycle::ratioOf(int gear) const {
    // Park and gears out of range give 0; values() sets the turbine speed itself while gear 0 is
    // engaged.
    if (gear <= 0 || gear > gears_)
        return 0.0;
    return vehicle_.ratios[static_cast<std::size_t>(gear) - 1];
}

double DrivingCycle::outputRpm(double kmh) const {
    // Road speed in m/s over the tire circumference gives wheel turns per second. At 72 km/h, with
    // 2 m and an axle ratio of 3, that is 10 turns, hence 1800 rpm.
    return kmh / 3.6 / vehicle_.tireCircumferenceM * 60.0 * vehicle_.axleRatio;
}

double DrivingCycle::loadPercent(int throttle05, double kmh) const {
    if (throttle05 == 0 && kmh > 3.0)
        return 8.0; // overrun
    const double towing = kmh > 1.0 ? drive_.trailerPercent * 0.25 : 0.0;
    // With a throttle of 100 and a trailer of 40 while moving, 15 + 40 + 10 gives 65 %.
    return std::clamp(15.0 + throttle05 * 0.4 + towing, 0.0, 100.0);
}

double DrivingCycle::fluidAt(double seconds) const {
    const double steady =
        drive_.injection == OverHeating
            ? 150.0
            : ambientC_ + 60.0 + drive_.trailerPercent * 0.25 + (drive_.cycle == 3 ? 15 : 0);
    // The fluid approaches its steady temperature exponentially from the carried one. At 20 C
    // ambient without a trailer, outside cycle 3, the steady value is 80 C; from 65 C the fluid
    // reaches about 74.5 C after 300 s.
    return steady + (carry_.fluidC - steady) * std::exp(-seconds / fluidTimeConstant());
}

double DrivingCycle::fluidTimeConstant() const {
    return drive_.injection == OverHeating ? 40.0 : 300.0;
}

double DrivingCycle::coolantAt(double seconds) const {
    const double steady =
        90.0 + std::max(0.0, ambientC_ - 25.0) * 0.3 + drive_.trailerPercent * 0.03;
    return steady + (carry_.coolantC - steady) * std::exp(-seconds / 200.0);
}

// Solves the curve of fluidAt() for the moment it crosses the limit, in seconds since the origin:
// 0 if the fluid starts there, -1 if it never gets there. With the overheating injection and 65 C
// at the start, it is 40 * ln(85 / 20), about 58 s.
double DrivingCycle::overTemperatureOnset() const {
    if (carry_.fluidC >= OverTemperatureC)
        return 0.0;
    // After so long a time the exponential term has vanished, so this yields the steady
    // temperature.
    const double steady = fluidAt(1e9);
    if (steady <= OverTemperatureC)
        return -1.0;
    return fluidTimeConstant() * std::log((steady - carry_.fluidC) / (steady - OverTemperatureC));
}

// Fault classes that follow the loop's phase (over-temperature follows the clock instead).
std::uint32_t DrivingCycle::phaseFaults(const Moment& m, double seconds) const {
    std::uint32_t c = 0;
    if (m.ossLost)
        c |= classBit(SimFaultClass::OutputSpeed);
    // scanLoop() passes the phase here, which puts the onset at 1000 ms. values() passes the time
    // since the origin, so the fault does not clear when the loop repeats.
    if (drive_.injection == SolenoidAOpen && seconds >= 1.0)
        c |= classBit(SimFaultClass::SolenoidA);
    // The slip fault needs a full second after the apply has finished, that is 3000 ms from its
    // start.
    if (drive_.injection == TccSlipping && m.tcc == 3 && m.tccMs >= TccApplyMs + TccSlipDetectMs)
        c |= classBit(SimFaultClass::TccSlip);
    if (drive_.injection == LowBattery)
        c |= classBit(SimFaultClass::LowVoltage);
    if (drive_.checksumFault)
        c |= classBit(SimFaultClass::CalChecksum);
    return c;
}

std::uint32_t DrivingCycle::faultBits(std::uint32_t classes) const {
    std::uint32_t word = 0;
    for (int c = 0; c < SimFaultClassCount; ++c) {
        // A class whose bit is outside 0 .. 31 is left out of the word, so the fault count, taken
        // from the word, does not include it.
        const int bit = faultBits_[static_cast<std::size_t>(c)];
        if ((classes & (1u << c)) != 0 && bit >= 0 && bit < 32)
            word |= 1u << bit;
    }
    return word;
}

// The learned table of the clutch a shift learns on, and its direction; -1 none.
int DrivingCycle::learnTable(const Shift& s, int& direction) const {
    direction = s.to > s.from || s.from == 0 ? 0 : 1;
    const std::vector<int>& list =
        direction == 0 ? vehicle_.upshiftLearnTable : vehicle_.downshiftLearnTable;
    // Upshifts are looked up by the gear entered and downshifts by the gear left: 2 to 3 and 3 to
    // 2 both use index 3, each in its own list. The garage shift counts as an upshift into gear 1.
    const int index = direction == 0 ? (s.from == 0 ? 1 : s.to) : s.from;
    if (index < 0 || index >= static_cast<int>(list.size()))
        return -1;
    return list[static_cast<std::size_t>(index)];
}

bool DrivingCycle::learning(double fluidC) const {
    return drive_.adaptEnabled && fluidC >= drive_.learnMinC && fluidC <= drive_.learnMaxC;
}

int DrivingCycle::shiftsUpTo(int phaseMs) const {
    int n = 0;
    for (const Shift& s : shifts_)
        if (s.startMs <= phaseMs && s.from > 0 && s.to > 0)
            ++n;
    return n;
}

double DrivingCycle::distanceKm(int phaseMs) const {
    // The index stops one short of the last entry because the interpolation also reads the next
    // one.
    const int i = std::clamp(phaseMs / DistanceStepMs, 0, static_cast<int>(distance_.size()) - 2);
    const double fraction = static_cast<double>(phaseMs - i * DistanceStepMs) / DistanceStepMs;
    return distance_[static_cast<std::size_t>(i)] +
           (distance_[static_cast<std::size_t>(i) + 1] - distance_[static_cast<std::size_t>(i)]) *
               fraction;
}

// --- signals ----------------------------------------------------------------------------------

SimValues DrivingCycle::values(std::int64_t ms) const {
    using S = SimSignal;
    SimValues out{};
    auto set = [&](S signal, std::int64_t value) { out[static_cast<std::size_t>(signal)] = value; };
    // Two clocks are in use: t runs from the origin and drives the loop, temperatures and
    // counters, while ms itself drives the timestamp, the running time and the small ripples.
    const std::int64_t t = sinceOrigin(ms);
    const std::int64_t loops = t / LoopMs;
    const int p = loopPhase(ms);
    const double seconds = static_cast<double>(t) / 1000.0;
    const Moment m = momentAt(p);
    // Follows the commanded gear, so the selector leaves park as soon as the garage shift starts,
    // while the engaged gear is still 0.
    const bool park = m.commanded == 0;
    const bool brake = (m.flags & Brake) != 0;
    // The mode of the schedule in force: a mode the calibration does not enable is not entered.
    const int mode = drive_.schedule.empty() ? drive_.mode() : drive_.schedule.mode;

    // Drivetrain speeds.
    const double output = outputRpm(m.kmh);
    double turbine = output * m.ratio + m.flareRpm;
    if (m.current == 0) {
        turbine = ParkIdleRpm - ParkTurbineLag;
        if (m.shifting) // the garage shift brings the turbine to a stop
            turbine *= 1.0 - std::min(1.0, static_cast<double>(m.elapsedMs) /
                                               shifts_[static_cast<std::size_t>(m.shift)].shiftMs);
    }
    // An open converter slips with the engine's torque; coasting, the wheels drive the engine.
    const bool coasting = m.throttle05 == 0 && m.kmh > 3.0;
    const double freeSlip = coasting ? -30.0 : 40.0 + 2.5 * m.throttle05;
    const double slipTarget = drive_.tccSlipTargetRpm;
    // Near stall the converter slips most.
    const double stall = 6.0 * m.throttle05 * std::max(0.0, 1.0 - turbine / 1200.0);
    double slip = freeSlip + stall;
    // Slip moves evenly to its target over the apply time: from 115 rpm towards 15, it is at 65
    // after 1000 ms. Releasing runs the other way over its shorter time.
    if (m.tcc == 2)
        slip = freeSlip + (slipTarget - freeSlip) * std::min(1.0, m.tccMs / double(TccApplyMs));
    else if (m.tcc == 3)
        slip = drive_.injection == TccSlipping
                   ? 110.0 + 25.0 * std::sin(2.0 * std::numbers::pi * p / 1700.0)
                   : slipTarget;
    else if (m.tcc == 4)
        slip = slipTarget + (freeSlip - slipTarget) * std::min(1.0, m.tccMs / double(TccReleaseMs));
    // The idle floor keeps the engine turning when the vehicle stands and the turbine stops. The
    // reported slip is then larger than the one computed above.
    const double engine = std::max(park ? ParkIdleRpm : IdleRpm, turbine + slip);
    // A lost speed signal changes only what is reported; turbine and engine still follow the true
    // output speed.
    const double outputSeen = m.ossLost ? 0.0 : output;
    const double kmhSeen = m.ossLost ? 0.0 : m.kmh;

    // Load and torque: the converter multiplies the engine's torque while it slips.
    const double load = loadPercent(m.throttle05, m.kmh);
    const double engineTorque = coasting ? 0.0 : vehicle_.maxTorqueNm * load / 100.0;
    // Between 1 and 1.9. The idle floor keeps the engine speed above zero in this division.
    const double multiplication =
        m.tcc == 3 ? 1.0 : 1.0 + 0.9 * std::clamp((engine - turbine) / engine, 0.0, 1.0);
    const double inputTorque = m.current == 0 ? 0.0 : engineTorque * multiplication;

    // Pressures rise with throttle, trailer and during shifts.
    const double shiftAdd = m.shifting && m.phase < 4 ? shiftAdderKpa(m.throttle05) : 0.0;
    const double lineTarget = std::clamp(lineBaseKpa(m.throttle05) + 1.5 * drive_.trailerPercent +
                                             drive_.lineTrimKpa + shiftAdd,
                                         200.0, 2000.0);
    // The measured pressure swings between 2 and 14 kPa below its target.
    const double line =
        std::max(0.0, lineTarget - 8.0 + 6.0 * std::sin(static_cast<double>(ms) / 170.0));
    const double pcsMa = 150.0 + lineTarget / 2.0;
    int tccDuty = 0;
    if (m.tcc == 2)
        tccDuty = 80 + static_cast<int>(120.0 * std::min(1.0, m.tccMs / double(TccApplyMs)));
    else if (m.tcc == 3)
        tccDuty = 200;
    else if (m.tcc == 4)
        tccDuty = static_cast<int>(120.0 * (1.0 - std::min(1.0, m.tccMs / double(TccReleaseMs))));

    // Temperatures drift towards what the drive asks of the fluid.
    const double fluid = fluidAt(seconds);
    const double coolant = coolantAt(seconds);
    const double controller = ambientC_ + 12.0 + 0.25 * (fluid - ambientC_);

    // Electrics.
    const int batteryMv = (drive_.injection == LowBattery ? LowBatteryMv : NormalBatteryMv) +
                          static_cast<int>(ms / 1000 % 5) * 20;
    const double supplyV = (batteryMv - 300) / 1000.0;
    // The commanded gear picks the pattern, so the solenoids switch when a shift starts and not
    // when the new gear takes hold.
    const int patternIndex =
        std::clamp(m.commanded, 0, static_cast<int>(vehicle_.solenoidPattern.size()) - 1);
    const int pattern =
        vehicle_.solenoidPattern.empty()
            ? 0
            : vehicle_.solenoidPattern[static_cast<std::size_t>(patternIndex)] & 0x1F;
    double totalMa = pcsMa + tccDuty * 5.0;
    for (int s = 0; s < 5; ++s) {
        // An open solenoid A draws no current, but its bit stays in the reported pattern, because
        // that shows the command.
        const bool on = (pattern & (1 << s)) != 0 && !(s == 0 && drive_.injection == SolenoidAOpen);
        // Warm windings resist more: at 125 C the resistance is 39 % above its value at 25 C, and
        // the current falls accordingly.
        const double ohms = vehicle_.solenoidOhms[static_cast<std::size_t>(s)] *
                            (1.0 + CopperPerC * (fluid - 25.0));
        const double ma = on ? supplyV / ohms * 1000.0 : 0.0;
        totalMa += ma;
        set(static_cast<S>(static_cast<int>(S::SolenoidCurrentA) + s), std::lround(ma));
    }

    // Faults now and since power-up.
    std::uint32_t classes = phaseFaults(m, seconds);
    if (fluid >= OverTemperatureC)
        classes |= classBit(SimFaultClass::OverTemperature);
    const std::uint32_t word = faultBits(classes);
    std::uint32_t seen = 0;
    for (int c = 0; c < SimFaultClassCount; ++c) {
        const int onset = onset_[static_cast<std::size_t>(c)];
        // Once a whole loop has passed, every class with an onset has been seen. In the first loop
        // only those whose phase has been reached count.
        if (onset >= 0 && (loops > 0 || onset <= p))
            seen |= 1u << c;
    }
    const double hot = overTemperatureOnset();
    if (hot >= 0.0 && seconds >= hot)
        seen |= classBit(SimFaultClass::OverTemperature);
    // The current word is added as well, and the carried history never loses a bit.
    const std::uint32_t history = carry_.faultHistory | faultBits(seen) | word;

    // Shifting and learning.
    int event = 0, shiftPhase = 0, adaptColumn = SimLearn::None;
    if (m.shifting) {
        const Shift& s = shifts_[static_cast<std::size_t>(m.shift)];
        // The low bits give the kind: 1 for up, 2 for down, 8 for the garage shift. The old gear
        // starts at bit 8 and the new one at bit 12, so 2 to 3 gives 0x3201.
        event = s.from == 0 ? 0x08 | (s.to << 12)
                            : (s.to > s.from ? 1 : 2) | (s.from << 8) | (s.to << 12);
        shiftPhase = m.phase;
        int direction = 0;
        const int table = learnTable(s, direction);
        const int column = SimLearn::loadColumn(load);
        // A column is reported only while a shift runs whose clutch has a learned table, with the
        // fluid inside the learning range and a value present in that cell.
        if (table >= 0 && learning(fluid) &&
            SimLearn::currentValue(vehicle_, table, direction, column) != SimLearn::None)
            adaptColumn = column;
    }
    int lastShiftMs = carry_.lastShiftMs;
    int learnedTable = carry_.lastLearnedTable, learnedValue = carry_.lastLearnedValue;
    bool learnedValid = carry_.lastLearnedValidated;
    bool shiftFound = false, learnFound = false;
    // Goes backwards through the current loop and the one before, looking for the latest finished
    // shift and, separately, the latest one that learned. If neither loop has one, the carried
    // values stand.
    for (std::int64_t loop = loops; loop >= std::max<std::int64_t>(0, loops - 1); --loop)
        for (auto it = shifts_.rbegin(); it != shifts_.rend(); ++it) {
            const std::int64_t start = loop * LoopMs + it->startMs;
            if (start + it->durationMs > t)
                continue;
            if (!shiftFound && it->from > 0 && it->to > 0) {
                shiftFound = true;
                lastShiftMs = it->shiftMs;
            }
            int direction = 0;
            const int table = learnFound ? -1 : learnTable(*it, direction);
            // Learning is judged by the fluid temperature at the start of that shift, not by the
            // present one.
            if (table < 0 || !learning(fluidAt(static_cast<double>(start) / 1000.0)))
                continue;
            const int column = SimLearn::loadColumn(loadPercent(it->throttle05, it->kmh));
            const int value = SimLearn::currentValue(vehicle_, table, direction, column);
            if (value == SimLearn::None)
                continue;
            learnFound = true;
            learnedTable = table;
            learnedValue = value;
            learnedValid = SimLearn::validated(table, direction, column);
        }

    // Below, the results are scaled to the units of their signals. Temperatures are offset by 40
    // and held to 0 .. 255, so 80 C is sent as 120. Engine hours come in tenths, 15000 at
    // power-up, and wrap at 16 bits like the shift counter.
    const std::int64_t runningTime = RunningTimeAtPowerUpS + ms / 1000;
    set(S::Timestamp, (ms * 2) & 0xFFFFFFFF);
    set(S::ShiftEvent, event);
    set(S::EngineRpm, std::lround(engine));
    set(S::TurbineRpm, std::lround(turbine));
    set(S::OutputRpm, std::lround(outputSeen));
    set(S::VehicleSpeed, std::lround(kmhSeen * 10.0));
    set(S::ConverterSlip, std::lround(engine) - std::lround(turbine));
    set(S::LinePressure, std::lround(line));
    set(S::BatteryMv, batteryMv);
    set(S::FluidTemp, std::clamp<std::int64_t>(std::lround(fluid) + 40, 0, 255));
    set(S::CoolantTemp, std::clamp<std::int64_t>(std::lround(coolant) + 40, 0, 255));
    set(S::EngineLoad, std::lround(load * 2.0));
    set(S::Pedal, m.throttle05);
    set(S::Solenoids, pattern | (tccDuty > 0 ? 0x20 : 0) | 0x40);
    set(S::PcsDuty, std::clamp<std::int64_t>(std::lround(pcsMa * 200.0 / 1100.0), 0, 200));
    set(S::TccDuty, tccDuty);
    set(S::ShiftMode, mode);
    set(S::RangeSelector, park ? 0x00 : 0x80 + std::max(1, m.current) - 1);
    set(S::SwitchInputs, (brake ? 0x01 : 0) | ((m.flags & Cruise) != 0 ? 0x20 : 0));
    set(S::LastShiftTime, lastShiftMs);
    set(S::InputTorque, std::lround(inputTorque));
    set(S::CommandedGear0, m.commanded - 1);
    set(S::CurrentGear0, m.current - 1);
    set(S::TccSlipTarget4, std::min(255, drive_.tccSlipTargetRpm / 4));
    set(S::TccState, tccStateBits(m.tcc));
    set(S::ShiftPhase, shiftPhase);
    set(S::AdaptColumn, adaptColumn);
    set(S::TpsVolts, 25 + m.throttle05);
    set(S::Throttle, m.throttle05);
    set(S::LinePressureTarget, std::lround(lineTarget));
    set(S::Acceleration,
        m.ossLost ? 0 : std::lround((speedAt(p + 50) - speedAt(p - 50)) / 3.6 / 0.1 * 100.0));
    set(S::PcsCurrent, std::lround(pcsMa));
    set(S::TccCurrent, tccDuty * 5);
    set(S::MeasuredRatio,
        outputSeen > 50.0 && m.current > 0
            ? std::clamp<std::int64_t>(std::lround(turbine / outputSeen * 50.0), 0, 255)
            : 0);
    set(S::FaultCount, std::popcount(word));
    set(S::FaultWord, word);
    set(S::FaultHistory, history);
    set(S::Odometer,
        std::lround((carry_.odometerKm + loops * distance_.back() + distanceKm(p)) * 10.0));
    set(S::EngineHours, (runningTime / 360) & 0xFFFF);
    set(S::ShiftCounter, (carry_.shifts + loops * shiftsPerLoop_ + shiftsUpTo(p)) & 0xFFFF);
    set(S::PeakFluidTemp,
        std::clamp<std::int64_t>(std::lround(std::max(carry_.peakFluidC, fluid)) + 40, 0, 255));
    set(S::LearnStatus, (drive_.adaptEnabled ? 1 : 0) | (adaptColumn != SimLearn::None ? 2 : 0) |
                            (learnedValid ? 4 : 0));
    set(S::LastLearnedPressure, learnedTable >= 0 ? learnedValue : 0);
    set(S::LastLearnedTable, std::max(0, learnedTable));
    set(S::RunningTable, 1);
    set(S::TimeInGear, (p - m.engagedMs) / 100);
    set(S::ControllerTemp, std::clamp<std::int64_t>(std::lround(controller) + 40, 0, 255));
    set(S::SolenoidSupply, std::lround(supplyV * 10.0));
    set(S::DriverTemp, std::clamp<std::int64_t>(
                           std::lround(controller + 4.0 + 3.0 * totalMa / 1000.0) + 40, 0, 255));
    set(S::RunningTime, runningTime & 0xFFFFFFFF);
    set(S::AdaptiveResets, 1);

    // Polled RAM.
    const int tps = m.throttle05 * 255 / 200;
    // The dropout is tested at the earlier phase as well, so the old speed follows the new one 100
    // ms later into and out of it. Unlike speedAt(), ossLostAt() does not wrap a negative phase
    // itself.
    const double oldKmh =
        ossLostAt(normalizePhase(p - 100), speedAt(p - 100)) ? 0.0 : speedAt(p - 100);
    const std::int64_t outputNow = std::lround(outputSeen);
    const std::int64_t outputBefore = std::lround(outputRpm(oldKmh));
    set(S::TpsCounts, tps);
    set(S::TpsColumn, std::min(9, tps * 10 / 256));
    set(S::ShiftSchedule,
        drive_.schedule.empty() ? (mode == 1 ? 1 : 0) : (drive_.schedule.alternate ? 1 : 0));
    set(S::Gear, m.current);
    set(S::OldGear, m.shift >= 0 ? shifts_[static_cast<std::size_t>(m.shift)].from : 0);
    set(S::CommandedGear, m.commanded);
    set(S::OutputRpmHigh, (outputNow >> 8) & 0xFF);
    set(S::OutputRpmLow, outputNow & 0xFF);
    set(S::OldOutputRpmHigh, (outputBefore >> 8) & 0xFF);
    set(S::OldOutputRpmLow, outputBefore & 0xFF);
    set(S::ErrFlag, word & 0xFF);
    set(S::ConverterClutch, m.tcc == 4 ? 1 : m.tcc);
    set(S::SpecialFunctions, brake ? 0x01 : 0);
    set(S::VehicleStopped, kmhSeen < 0.5 ? 1 : 0);
    set(S::OutputRpm32, std::lround(outputSeen / 32.0));
    set(S::PressureDuty,
        std::clamp<std::int64_t>(std::lround((lineTarget / KpaPerPsi - 55.0) / 0.6), 0, 255));
    set(S::Vref, 250);
    set(S::Battery01V, batteryMv / 100);
    set(S::RawTps, std::lround((25 + m.throttle05) * 1.02));
    return out;
}

std::int64_t DrivingCycle::value(SimSignal signal, std::int64_t ms,
                                 std::uint32_t frameCounter) const {
    // values() leaves this signal at zero, because it depends on the frames sent and not on time.
    // Any other signal costs a full computation of them all, so callers that need several should
    // use values().
    if (signal == SimSignal::FrameCounter)
        return frameCounter & 0xFF;
    return values(ms)[static_cast<std::size_t>(signal)];
}

// Distance and shift count are computed afresh, since their signals are rounded or cut to 16 bits.
// Results that need the search through past shifts are read back from values().
SimCarry DrivingCycle::carryAt(std::int64_t ms) const {
    const SimValues v = values(ms);
    const std::int64_t t = sinceOrigin(ms);
    const std::int64_t loops = t / LoopMs;
    const int p = loopPhase(ms);
    const double seconds = static_cast<double>(t) / 1000.0;
    auto get = [&](SimSignal s) { return v[static_cast<std::size_t>(s)]; };
    SimCarry c;
    c.odometerKm =
        carry_.odometerKm + static_cast<double>(loops) * distance_.back() + distanceKm(p);
    c.shifts = carry_.shifts + loops * shiftsPerLoop_ + shiftsUpTo(p);
    c.faultHistory = static_cast<std::uint32_t>(get(SimSignal::FaultHistory));
    c.warm = true;
    c.fluidC = fluidAt(seconds);
    c.coolantC = coolantAt(seconds);
    // The fluid moves in one direction only within a cycle, so its peak is at the start or now;
    // the constructor has already put the start into the carried peak.
    c.peakFluidC = std::max(carry_.peakFluidC, c.fluidC);
    c.lastShiftMs = static_cast<int>(get(SimSignal::LastShiftTime));
    c.lastLearnedTable = static_cast<int>(get(SimSignal::LastLearnedTable));
    c.lastLearnedValue = static_cast<int>(get(SimSignal::LastLearnedPressure));
    c.lastLearnedValidated = (get(SimSignal::LearnStatus) & 4) != 0;
    return c;
}

// --- the loop seen from outside ---------------------------------------------------------------

std::int64_t DrivingCycle::sinceOrigin(std::int64_t ms) const {
    // Times before the origin count as the origin itself, so the drive waits at phase 0.
    return std::max<std::int64_t>(0, ms - origin_);
}

int DrivingCycle::loopPhase(std::int64_t ms) const {
    return static_cast<int>(sinceOrigin(ms) % LoopMs);
}

double DrivingCycle::speedKmh(std::int64_t ms) const {
    // The true speed, which does not drop to zero while the speed signal is lost.
    return speedAt(loopPhase(ms));
}

int DrivingCycle::gear(std::int64_t ms) const {
    // The commanded gear, which changes at the start of a shift.
    return targetGear(loopPhase(ms));
}

int DrivingCycle::converterClutch(std::int64_t ms) const {
    return momentAt(loopPhase(ms)).tcc;
}

bool DrivingCycle::speedSensorFault(std::int64_t ms) const {
    return momentAt(loopPhase(ms)).ossLost;
}
