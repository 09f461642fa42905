#pragma once

#include "simprofile.h"

#include <cstdint>

// A 60-second loop of driving: standing, pulling away with upshifts, cruising with the
// converter clutch locked (a speed sensor fault shows for two seconds), slowing down with
// downshifts, standing again. Pure function of the time since power-up.
class DrivingCycle {
public:
    explicit DrivingCycle(int gears);

    // The signal's value `ms` milliseconds after power-up.
    std::int64_t value(SimSignal signal, std::int64_t ms, std::uint32_t frameCounter = 0) const;

    static constexpr std::int64_t CycleMs = 60000;

    double speedKmh(std::int64_t ms) const;
    int throttle05(std::int64_t ms) const; // 0.5 % units
    int gear(std::int64_t ms) const;       // 1..gears, 0 standing in park
    int converterClutch(std::int64_t ms) const;
    bool speedSensorFault(std::int64_t ms) const;

private:
    double ratio(int gear) const;
    int shiftsBefore(std::int64_t ms) const;

    int gears_;
};
