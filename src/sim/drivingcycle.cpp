#include "drivingcycle.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double AxleRatio = 3.42;
constexpr double TireCircumferenceM = 2.14;

double phase(std::int64_t ms) {
    return static_cast<double>(ms % DrivingCycle::CycleMs) / 1000.0;
}

} // namespace

DrivingCycle::DrivingCycle(int gears) : gears_(std::clamp(gears, 1, 8)) {}

double DrivingCycle::speedKmh(std::int64_t ms) const {
    const double t = phase(ms);
    if (t < 3.0 || t >= 55.0)
        return 0.0;
    if (t < 25.0)
        return 100.0 * std::pow((t - 3.0) / 22.0, 0.7);
    if (t < 40.0)
        return 100.0;
    return 100.0 * (55.0 - t) / 15.0;
}

int DrivingCycle::throttle05(std::int64_t ms) const {
    const double t = phase(ms);
    if (t >= 3.0 && t < 25.0)
        return 80;
    if (t >= 25.0 && t < 40.0)
        return 30;
    return 0;
}

int DrivingCycle::gear(std::int64_t ms) const {
    const double t = phase(ms);
    if (t < 2.0)
        return 0; // park
    const double v = speedKmh(ms);
    const bool slowing = t >= 40.0;
    int g = 1;
    for (int next = 2; next <= gears_; ++next) {
        const double up = 100.0 * (next - 1) / gears_ - 5.0;
        if (v >= (slowing ? up - 10.0 : up))
            g = next;
    }
    return g;
}

int DrivingCycle::converterClutch(std::int64_t ms) const {
    const double t = phase(ms);
    if (t >= 27.0 && t < 40.0)
        return 3;
    if (t >= 25.0 && t < 27.0)
        return 2;
    if (gear(ms) == gears_ && t < 40.0)
        return 1;
    return 0;
}

bool DrivingCycle::speedSensorFault(std::int64_t ms) const {
    const double t = phase(ms);
    return t >= 33.0 && t < 35.0;
}

double DrivingCycle::ratio(int gear) const {
    if (gear <= 0)
        return 0.0;
    // Evenly stepped from about 3.5 down to about 0.7.
    const double top = 0.7, first = 3.5;
    if (gears_ == 1)
        return 1.0;
    return first * std::pow(top / first, static_cast<double>(gear - 1) / (gears_ - 1));
}

int DrivingCycle::shiftsBefore(std::int64_t ms) const {
    const std::int64_t cycles = ms / CycleMs;
    int shifts = 0;
    int previous = gear(cycles * CycleMs);
    for (std::int64_t t = cycles * CycleMs; t <= ms; t += 100) {
        const int g = gear(t);
        if (g != previous && g > 0 && previous > 0)
            ++shifts;
        previous = g;
    }
    return static_cast<int>(cycles * 2 * (gears_ - 1)) + shifts;
}

std::int64_t DrivingCycle::value(SimSignal signal, std::int64_t ms,
                                 std::uint32_t frameCounter) const {
    const int g = gear(ms);
    const double v = speedKmh(ms);
    const double outputRpm = v / 3.6 / TireCircumferenceM * 60.0 * AxleRatio;
    const int cc = converterClutch(ms);
    const double turbine = outputRpm * ratio(g);
    const double slip = cc == 3 ? 0.0 : 40.0 + 2.0 * throttle05(ms);
    const double engine = std::max(700.0, turbine + slip);
    const int previousGear = gear(std::max<std::int64_t>(0, ms - 300));
    const bool shifting = previousGear != g && previousGear > 0 && g > 0;
    const int tps = throttle05(ms) * 255 / 200;
    switch (signal) {
    case SimSignal::Timestamp:
        return (ms * 2) & 0xFFFFFFFF;
    case SimSignal::ShiftEvent:
        if (!shifting)
            return 0;
        return (g > previousGear ? 1 : 2) | (previousGear << 8) | (g << 12);
    case SimSignal::EngineRpm:
        return std::lround(engine);
    case SimSignal::TurbineRpm:
        return std::lround(turbine);
    case SimSignal::OutputRpm:
        return std::lround(outputRpm);
    case SimSignal::VehicleSpeed:
        return std::lround(v * 10.0);
    case SimSignal::ConverterSlip:
        return std::lround(engine - turbine);
    case SimSignal::LinePressure:
        return 600 + 4 * throttle05(ms);
    case SimSignal::BatteryMv:
        return 13800 + (ms / 1000 % 5) * 20;
    case SimSignal::FluidTemp:
        return 40 + std::min<std::int64_t>(85, 60 + ms / 20000);
    case SimSignal::CoolantTemp:
        return 40 + std::min<std::int64_t>(92, 70 + ms / 15000);
    case SimSignal::EngineLoad:
        return std::min(200, 30 + throttle05(ms));
    case SimSignal::Pedal:
    case SimSignal::Throttle:
        return throttle05(ms);
    case SimSignal::Solenoids:
        return (cc >= 2 ? 0x20 : 0) | 0x40 | (g > 0 ? (1 << ((g - 1) % 5)) : 0);
    case SimSignal::PcsDuty:
        return 60 + throttle05(ms) / 2;
    case SimSignal::TccDuty:
        return cc == 3 ? 200 : cc == 2 ? 120 : 0;
    case SimSignal::RangeSelector:
        return g == 0 ? 0x00 : 0x80 + g - 1;
    case SimSignal::CommandedGear0:
    case SimSignal::CurrentGear0:
        return g == 0 ? -1 : g - 1;
    case SimSignal::TccState:
        return cc == 3 ? 0x05 : cc == 2 ? 0x03 : cc == 1 ? 0x01 : 0;
    case SimSignal::MeasuredRatio:
        return std::lround(ratio(g) * 50.0);
    case SimSignal::FaultWord:
    case SimSignal::ErrFlag:
        return speedSensorFault(ms) ? 0x02 : 0;
    case SimSignal::FaultCount:
        return speedSensorFault(ms) ? 1 : 0;
    case SimSignal::FrameCounter:
        return frameCounter & 0xFF;
    case SimSignal::Odometer:
        return 123450 + ms / 1000;
    case SimSignal::ShiftCounter:
        return shiftsBefore(ms) & 0xFFFF;
    case SimSignal::RunningTable:
        return 1;
    case SimSignal::RunningTime:
        return 5400000 + ms / 1000;
    case SimSignal::TpsCounts:
        return tps;
    case SimSignal::TpsColumn:
        return std::min(9, tps * 10 / 256);
    case SimSignal::Gear:
        return g;
    case SimSignal::OldGear:
        return previousGear;
    case SimSignal::OutputRpmHigh:
        return (std::lround(outputRpm) >> 8) & 0xFF;
    case SimSignal::OutputRpmLow:
        return std::lround(outputRpm) & 0xFF;
    case SimSignal::ConverterClutch:
        return cc;
    case SimSignal::VehicleStopped:
        return v < 0.5 ? 1 : 0;
    case SimSignal::OutputRpm32:
        return std::lround(outputRpm / 32.0);
    case SimSignal::Vref:
        return 250;
    case SimSignal::Battery01V:
        return 138;
    }
    return 0;
}
