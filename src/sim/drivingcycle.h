#pragma once

#include "simprofile.h"

#include <array>
#include <cstdint>
#include <vector>

// What one drive hands to the next when the running calibration changes it: the odometer,
// temperatures, shift count, faults seen and the last learning result go on.
struct SimCarry {
    double odometerKm = 12345.0;
    std::int64_t shifts = 0;
    std::uint32_t faultHistory = 0;
    bool warm = false; // temperatures below are valid (else they start from ambient)
    double fluidC = 0.0;
    double coolantC = 0.0;
    double peakFluidC = -40.0;
    int lastShiftMs = 0;
    int lastLearnedTable = -1; // -1: none yet
    int lastLearnedValue = 0;
    bool lastLearnedValidated = false;
};

// A 60-second loop of driving on the product's vehicle, as a pure function of the time since
// power-up: standing in park, a garage shift, pulling away with upshifts, cruising with the
// converter clutch applied, slowing down with downshifts, standing again. With a shift schedule
// in the drive (the running table's curves) gears and converter clutch follow it: an upshift
// when the road speed rises above the upshift curve at the throttle of the moment (or the
// engine reaches the rev limit), a downshift when it falls below the downshift curve, one
// shift at a time, none up while braking; without one, turbine speed thresholds choose. The drive
// chooses the loop (the built-in demo loop, city, highway, towing, track) and a fault to inject;
// the demo loop drops the output speed signal for two seconds (33..35 s). Time-dependent state
// (temperatures, odometer, shift counter, fault history) starts from a carry at `originMs`.
class DrivingCycle {
public:
    // The demo loop on a vehicle with evenly stepped ratios.
    explicit DrivingCycle(int gears);
    DrivingCycle(const SimProfile& profile, const SimDrive& drive, const SimCarry& carry = {},
                 std::int64_t originMs = 0);

    // Every signal `ms` milliseconds after power-up. The frame counter and the running table
    // and its checksum are the controller's to fill in (0, table 1 and 0 here).
    SimValues values(std::int64_t ms) const;
    std::int64_t value(SimSignal signal, std::int64_t ms, std::uint32_t frameCounter = 0) const;
    // The state a following drive starts from at `ms`.
    SimCarry carryAt(std::int64_t ms) const;
    const SimDrive& drive() const { return drive_; }

    static constexpr std::int64_t CycleMs = 60000;

    double speedKmh(std::int64_t ms) const;
    int gear(std::int64_t ms) const;            // commanded: 1..gears, 0 standing in park
    int converterClutch(std::int64_t ms) const; // 0 released .. 3 locked, 4 releasing
    bool speedSensorFault(std::int64_t ms) const;

private:
    struct Segment {
        int endMs;
        double endKmh;
        int throttle05;
        double shape; // speed follows the fraction of the segment to this power
        unsigned flags;
    };
    // One shift: the command at startMs; the oncoming clutch fills for fillMs (the ratio stays,
    // an upshift's turbine flares in the last lateMs of it), the ratio then changes evenly and
    // the new gear holds from shiftMs (the shift time reported) until durationMs, when the
    // event ends.
    struct Shift {
        int startMs;
        int from;
        int to;
        int durationMs;
        int throttle05;
        double kmh;
        int shiftMs;
        int fillMs;
        int lateMs;
        double flareRpm; // the turbine's overspeed when the oncoming clutch takes hold
    };
    struct ConverterEvent {
        int startMs;
        bool apply; // else release
    };
    // The state of the drivetrain at one phase of the loop.
    struct Moment {
        int segment;
        double kmh;
        int throttle05;
        unsigned flags;
        int commanded;
        int current;
        int shift; // index of the last shift started, -1 none
        bool shifting;
        int elapsedMs;   // since the running shift's command
        int phase;       // of the running shift: 1 fill, 2 torque, 3 inertia, 4 completion
        double ratio;    // turbine / output
        double flareRpm; // turbine speed above the ratio
        int engagedMs;   // when the current gear was engaged
        int tcc;         // 0 released, 1 permitted, 2 applying, 3 locked, 4 releasing
        int tccMs;       // time in the TCC state's ramp
        bool ossLost;
    };

    // Milliseconds since the origin (0 before it), and where in the loop that falls.
    std::int64_t sinceOrigin(std::int64_t ms) const;
    int loopPhase(std::int64_t ms) const;
    void buildSegments();
    void scanLoop();
    int segmentAt(int phaseMs) const;
    double speedAt(int phaseMs) const;
    int throttleAt(int phaseMs) const;
    int targetGear(int phaseMs) const;
    int builtinGear(int phaseMs) const;
    int scheduledGear(int phaseMs, int gear) const;
    Shift makeShift(int phaseMs, int from, int to, int index) const;
    void scanConverter();
    bool converterEligible(const Moment& m) const;
    double nativeSpeed(double kmh) const;
    double lineBaseKpa(int throttle05) const;
    double shiftAdderKpa(int throttle05) const;
    double shiftPressureDelta(int throttle05) const;
    Moment momentAt(int phaseMs) const;
    bool ossLostAt(int phaseMs, double kmh) const;
    double ratioOf(int gear) const;
    double outputRpm(double kmh) const;
    double loadPercent(int throttle05, double kmh) const;
    double fluidAt(double seconds) const;
    double fluidTimeConstant() const; // s
    double coolantAt(double seconds) const;
    double overTemperatureOnset() const; // s, -1 never
    std::uint32_t phaseFaults(const Moment& m, double seconds) const;
    std::uint32_t faultBits(std::uint32_t classes) const;
    int learnTable(const Shift& s, int& direction) const;
    bool learning(double fluidC) const;
    int shiftsUpTo(int phaseMs) const;
    double distanceKm(int phaseMs) const;

    SimVehicle vehicle_;
    SimDrive drive_;
    std::array<int, SimFaultClassCount> faultBits_;
    SimCarry carry_;
    std::int64_t origin_;
    int gears_;
    int tccMinGear_;
    double ambientC_;

    std::vector<Segment> segments_;
    std::vector<int> gearAt_;                     // commanded gear every ScanStepMs of the loop
    std::vector<Shift> shifts_;                   // one loop's shifts, garage shift first
    std::vector<ConverterEvent> converter_;       // by the running table's curves
    int shiftsPerLoop_ = 0;                       // gear-to-gear shifts
    std::vector<double> distance_;                // km from the loop's start, every 100 ms
    std::array<int, SimFaultClassCount> onset_{}; // first phase a class shows, -1 never
};
