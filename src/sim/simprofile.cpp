#include "simprofile.h"

#include "comm/monitorwire.h"

namespace {

// Live frame layout shared by the streaming products.
std::vector<SimField> streamingFields() {
    using S = SimSignal;
    return {
        {30, 0, 4, S::Timestamp},      {30, 4, 2, S::ShiftEvent},
        {30, 6, 2, S::EngineRpm},      {30, 8, 2, S::TurbineRpm},
        {30, 10, 2, S::OutputRpm},     {30, 12, 2, S::VehicleSpeed},
        {30, 14, 2, S::ConverterSlip}, {30, 16, 2, S::LinePressure},
        {30, 18, 2, S::BatteryMv},     {30, 20, 1, S::FluidTemp},
        {30, 21, 1, S::CoolantTemp},   {30, 22, 1, S::EngineLoad},
        {30, 23, 1, S::Pedal},         {30, 24, 1, S::Solenoids},
        {30, 25, 1, S::PcsDuty},       {30, 26, 1, S::TccDuty},
        {30, 28, 1, S::RangeSelector}, {30, 34, 1, S::CommandedGear0},
        {30, 35, 1, S::CurrentGear0},  {30, 37, 1, S::TccState},
        {30, 41, 1, S::Throttle},      {30, 50, 1, S::MeasuredRatio},
        {30, 51, 1, S::FaultCount},    {30, 60, 1, S::FrameCounter},
        {45, 0, 4, S::FaultWord},      {45, 8, 4, S::Odometer},
        {45, 14, 2, S::ShiftCounter},  {45, 21, 1, S::RunningTable},
        {75, 0, 4, S::RunningTime},    {75, 8, 1, S::RunningTable},
    };
}

std::vector<SimField> polledRamFields() {
    using S = SimSignal;
    return {
        {0, 44, 1, S::TpsCounts},  {0, 45, 1, S::TpsColumn},       {0, 47, 1, S::Gear},
        {0, 48, 1, S::OldGear},    {0, 49, 1, S::OutputRpmHigh},   {0, 50, 1, S::OutputRpmLow},
        {0, 53, 1, S::ErrFlag},    {0, 54, 1, S::ConverterClutch}, {0, 56, 1, S::VehicleStopped},
        {0, 57, 1, S::Gear},       {0, 82, 1, S::OutputRpm32},     {0, 124, 1, S::CoolantTemp},
        {0, 160, 1, S::FluidTemp}, {0, 161, 1, S::Vref},           {0, 162, 1, S::Battery01V},
    };
}

} // namespace

SimProfile SimProfile::pid4() {
    SimProfile p;
    p.name = "pid4";
    p.productMajor = 4;
    p.productMinor = 3;
    p.firmwareMajor = 5;
    p.firmwareMinor = 1;
    p.nvmType = 0;
    p.tableCount = 2;
    p.tableSize = 256;
    p.ramSize = 256;
    p.gears = 4;
    p.mirrorImageStart = 0x1F;
    p.mirrorLength = 28;
    p.mirrorRamStart = 0x5F;
    p.fields = polledRamFields();
    return p;
}

SimProfile SimProfile::pid6() {
    SimProfile p;
    p.name = "pid6";
    p.productMajor = 6;
    p.productMinor = 2;
    p.firmwareMajor = 3;
    p.firmwareMinor = 4;
    p.nvmType = 3;
    p.tableCount = 4;
    p.countWord = 0x8004;
    p.tableSize = 1024;
    p.ramSize = 10240;
    p.gears = 6;
    p.bufferStart = 0x2600;
    p.bufferSize = 512;
    p.flashStart = 0x20000;
    p.tableStride = 0x800;
    p.flashBlockSize = 128;
    p.flashSize = 0x2A000;
    p.fields = streamingFields();
    return p;
}

SimProfile SimProfile::pid205() {
    SimProfile p;
    p.name = "pid205";
    p.productMajor = 205;
    p.productMinor = 1;
    p.firmwareMajor = 1;
    p.firmwareMinor = 2; // 1.0 with a product above 1 is refused by the PC side
    p.nvmType = 3;
    p.tableCount = 2;
    p.countWord = 2;
    p.tableSize = 512;
    p.ramSize = 4096;
    p.gears = 5;
    p.bufferStart = 0x0100;
    p.bufferSize = 512;
    p.flashStart = 0x8000;
    p.tableStride = 0x400;
    p.flashBlockSize = 64;
    p.flashSize = 0x8800;
    p.fields = streamingFields();
    return p;
}

bool SimProfile::applyCountWord(int word) {
    if (word < 0 || word > 0xFFFF)
        return false;
    const int tables = word == 0 ? 2 : (word & 0xFF);
    if (tables < 1 || tables > 4)
        return false;
    countWord = word;
    tableCount = tables;
    return true;
}

std::optional<SimProfile> SimProfile::byName(const std::string& name) {
    if (name == "pid4" || name == "4")
        return pid4();
    if (name == "pid6" || name == "6")
        return pid6();
    if (name == "pid205" || name == "205")
        return pid205();
    return std::nullopt;
}
