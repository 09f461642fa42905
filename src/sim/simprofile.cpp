/*
 * Describes the simulated controllers and turns a calibration table image into the settings they
 * drive by. The pid4, pid6, pid205 and stepped factories fill a SimProfile with memory layout,
 * live fields, vehicle data and image offsets, and byName picks among the first three. driveFor
 * starts from the profile's default drive, checks the image's signature and checksum, applies the
 * single settings and then reads the shift schedule, in that order because the schedule depends on
 * the settings. SimSchedule::at later looks up a curve by throttle. Results are returned by value,
 * so a drive does not depend on the image it came from.
 */
#include "simprofile.h"

#include "calibration/calibrationimage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double InchM = 0.0254;
constexpr double KpaPerPsi = 6.895;
// Learned tables' starting points of the six-speed clutches (its image's ApplyPress* defaults;
// the converter clutch starts at 80), also used for vehicles with evenly stepped ratios.
constexpr std::array<int, 12> SixSpeedLearnBase{70, 55, 58, 62, 56, 52, 60, 0, 0, 0, 80, 60};

// Live frame layout shared by the streaming products (offsets within each frame).
std::vector<SimField> streamingFields() {
    using S = SimSignal;
    // Each row gives frame type, offset, width in bytes and signal. Rows of one type must not
    // overlap: {30, 0, 4} fills bytes 0 to 3, so the next row starts at 4. A signal may appear in
    // several types, as PcsCurrent does in 30 and 60.
    return {
        // type 30
        {30, 0, 4, S::Timestamp},
        {30, 4, 2, S::ShiftEvent},
        {30, 6, 2, S::EngineRpm},
        {30, 8, 2, S::TurbineRpm},
        {30, 10, 2, S::OutputRpm},
        {30, 12, 2, S::VehicleSpeed},
        {30, 14, 2, S::ConverterSlip},
        {30, 16, 2, S::LinePressure},
        {30, 18, 2, S::BatteryMv},
        {30, 20, 1, S::FluidTemp},
        {30, 21, 1, S::CoolantTemp},
        {30, 22, 1, S::EngineLoad},
        {30, 23, 1, S::Pedal},
        {30, 24, 1, S::Solenoids},
        {30, 25, 1, S::PcsDuty},
        {30, 26, 1, S::TccDuty},
        {30, 27, 1, S::ShiftMode},
        {30, 28, 1, S::RangeSelector},
        {30, 29, 1, S::SwitchInputs},
        {30, 30, 2, S::LastShiftTime},
        {30, 32, 2, S::InputTorque},
        {30, 34, 1, S::CommandedGear0},
        {30, 35, 1, S::CurrentGear0},
        {30, 36, 1, S::TccSlipTarget4},
        {30, 37, 1, S::TccState},
        {30, 38, 1, S::ShiftPhase},
        {30, 39, 1, S::AdaptColumn},
        {30, 40, 1, S::TpsVolts},
        {30, 41, 1, S::Throttle},
        {30, 42, 2, S::LinePressureTarget},
        {30, 44, 2, S::Acceleration},
        {30, 46, 2, S::PcsCurrent},
        {30, 48, 2, S::TccCurrent},
        {30, 50, 1, S::MeasuredRatio},
        {30, 51, 1, S::FaultCount},
        {30, 60, 1, S::FrameCounter},
        // type 45: current faults, then the history as the same 32 bits (68, 70, 71)
        {45, 0, 4, S::FaultWord},
        {45, 4, 4, S::FaultHistory},
        {45, 8, 4, S::Odometer},
        {45, 12, 2, S::EngineHours},
        {45, 14, 2, S::ShiftCounter},
        {45, 16, 1, S::PeakFluidTemp},
        {45, 17, 1, S::LearnStatus},
        {45, 18, 2, S::LastLearnedPressure},
        {45, 20, 1, S::LastLearnedTable},
        {45, 21, 1, S::RunningTable},
        {45, 22, 2, S::TimeInGear},
        {45, 24, 1, S::ControllerTemp},
        // type 60: solenoid currents A..E, PCS, TCC, supply, driver temperature
        {60, 0, 2, S::SolenoidCurrentA},
        {60, 2, 2, S::SolenoidCurrentB},
        {60, 4, 2, S::SolenoidCurrentC},
        {60, 6, 2, S::SolenoidCurrentD},
        {60, 8, 2, S::SolenoidCurrentE},
        {60, 10, 2, S::PcsCurrent},
        {60, 12, 2, S::TccCurrent},
        {60, 14, 1, S::SolenoidSupply},
        {60, 15, 1, S::DriverTemp},
        // type 75
        {75, 0, 4, S::RunningTime},
        {75, 4, 4, S::RunningChecksum},
        {75, 8, 1, S::RunningTable},
        {75, 9, 1, S::AdaptiveResets},
    };
}

// Fault word bits of the streaming products' [FaultCodes].
std::array<int, SimFaultClassCount> streamingFaultBits() {
    // The entries are bit positions, not masks: 5 stands for 0x20 in the fault word. Position 31
    // is in use, so the word has to be handled as unsigned 32-bit.
    std::array<int, SimFaultClassCount> bits{};
    bits[static_cast<int>(SimFaultClass::OutputSpeed)] = 5;     // P0720
    bits[static_cast<int>(SimFaultClass::SolenoidA)] = 16;      // P0750
    bits[static_cast<int>(SimFaultClass::TccSlip)] = 31;        // P0741
    bits[static_cast<int>(SimFaultClass::OverTemperature)] = 9; // P0218
    bits[static_cast<int>(SimFaultClass::LowVoltage)] = 7;      // P0562
    bits[static_cast<int>(SimFaultClass::CalChecksum)] = 14;    // P0605
    return bits;
}

// The learn memory where the diagnostic report looks for it: RAM up to 0x2800, flash up to
// 0x29800.
SimLearnMemory reportLearnMemory() {
    // Sixteen tables of 2048 bytes from 0x18000 take 0x8000 bytes and end at 0x20000, which is
    // pid6's flashStart; a larger count or size would run into its calibration tables.
    SimLearnMemory m;
    m.dynamicFlash = 0x18000;
    m.tableBytes = 2048;
    m.tables = 16;
    m.initialFlash = 0x29000;
    m.currentRam = 0x1D40;
    m.solenoidTempRam = 0x14FE;
    m.solenoidRam = {0x1508, 0x150C, 0x1514, 0x1510, 0x150E, 0x1516, 0x1512};
    return m;
}

// Used for pid4, whose mirrored image bytes take RAM 0x5F to 0x7A (95 to 122). The signals stay
// clear of that range: 82 lies below it and 123 is the first byte after it.
std::vector<SimField> polledRamFields() {
    using S = SimSignal;
    return {
        {0, 44, 1, S::TpsCounts},       {0, 45, 1, S::TpsColumn},
        {0, 46, 1, S::ShiftSchedule},   {0, 47, 1, S::Gear},
        {0, 48, 1, S::OldGear},         {0, 49, 1, S::OutputRpmHigh},
        {0, 50, 1, S::OutputRpmLow},    {0, 51, 1, S::OldOutputRpmHigh},
        {0, 52, 1, S::OldOutputRpmLow}, {0, 53, 1, S::ErrFlag},
        {0, 54, 1, S::ConverterClutch}, {0, 55, 1, S::SpecialFunctions},
        {0, 56, 1, S::VehicleStopped},  {0, 57, 1, S::CommandedGear},
        {0, 82, 1, S::OutputRpm32},     {0, 123, 1, S::PressureDuty},
        {0, 124, 1, S::CoolantTemp},    {0, 160, 1, S::FluidTemp},
        {0, 161, 1, S::Vref},           {0, 162, 1, S::Battery01V},
        {0, 164, 1, S::RawTps},
    };
}

double circumference(double diameterM) {
    return std::numbers::pi * diameterM;
}

// Little-endian: starts at the highest byte and shifts down, so the bytes 34 12 give 0x1234. It
// checks no bounds; callers must first make sure that offset + width lies inside the image. Widths
// up to 4 fit the result.
std::uint32_t readLe(std::span<const std::uint8_t> image, int offset, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | image[static_cast<std::size_t>(offset + i)];
    return value;
}

// Puts one raw image value into the drive. Numbers that select something, such as cycle, shift
// mode or gear, are ignored when out of range and leave the default; quantities are mostly clamped
// instead.
void applySetting(const SimSetting& s, std::uint32_t raw, int gears, SimDrive& d) {
    const int v = static_cast<int>(raw);
    switch (s.kind) {
    case SimSettingKind::DriveCycle:
        if (raw <= 3)
            d.cycle = v;
        break;
    case SimSettingKind::FaultInjection:
        // Unlike the drive cycle, an unknown number does not keep the earlier value but becomes 0.
        d.injection = raw <= 5 ? v : 0;
        break;
    case SimSettingKind::AmbientTemp:
        // Stored with an offset of 40 so that negative temperatures fit a byte: 62 gives 22 °C, 0
        // gives -40, and 255 would give 215 and is clamped to 60.
        d.ambientC = std::clamp(v - 40, -40, 60);
        break;
    case SimSettingKind::TrailerLoad:
        d.trailerPercent = std::clamp(v, 0, 150);
        break;
    case SimSettingKind::CruiseScale:
        d.cruisePercent = std::clamp(v, 40, 150);
        break;
    case SimSettingKind::ShiftFirmness:
        d.shiftFirmness = std::clamp(v, 0, 10);
        break;
    case SimSettingKind::ShiftMode:
        if (raw <= 4)
            d.shiftMode = v;
        break;
    case SimSettingKind::TccMinGear:
        if (v >= 1 && v <= gears)
            d.tccMinGear = v;
        break;
    case SimSettingKind::TccEnable:
        // The one setting that is a flag inside a wider word, hence the mask; the other bits of
        // the word do not matter here.
        d.tccEnabled = (raw & s.mask) != 0;
        break;
    case SimSettingKind::TccSlipTarget:
        d.tccSlipTargetRpm = std::clamp(v, 0, 500);
        break;
    case SimSettingKind::LineTrim:
        // 1000 is the zero point: 1050 gives +50 kPa, and an image value of 0 ends at -500.
        d.lineTrimKpa = std::clamp(v - 1000, -500, 500);
        break;
    case SimSettingKind::AdaptEnable:
        // Just the value 1 enables learning; an erased byte (0xFF) disables it.
        d.adaptEnabled = raw == 1;
        break;
    case SimSettingKind::LearnMinTemp:
        d.learnMinC = v - 40;
        break;
    case SimSettingKind::LearnMaxTemp:
        d.learnMaxC = v - 40;
        break;
    case SimSettingKind::LineTrimPsi:
        // 128 is the zero point and one step is 1 psi: 138 gives 10 psi, which rounds to 69 kPa.
        // The clamp comes before the conversion, so its limits are in psi.
        d.lineTrimKpa = static_cast<int>(std::lround(std::clamp(v - 128, -70, 70) * KpaPerPsi));
        break;
    }
}

// A negative offset counts as not fitting, so layouts can use -1 for a table that does not exist
// and callers need no separate test.
bool fits(std::span<const std::uint8_t> image, int offset, int bytes) {
    return offset >= 0 && bytes >= 0 && offset + bytes <= static_cast<int>(image.size());
}

// The cells of a table at `offset` (`width` bytes each, the value in the low byte, a 16-bit
// cell read whole); empty when it does not lie inside the image.
std::vector<int> cellsAt(std::span<const std::uint8_t> image, int offset, int cells, int width) {
    std::vector<int> out;
    if (width < 1 || width > 2 || !fits(image, offset, cells * width))
        return out;
    for (int i = 0; i < cells; ++i)
        out.push_back(static_cast<int>(readLe(image, offset + i * width, width)));
    return out;
}

// Gives a release curve by lowering an apply curve by another gear's gap, cell by cell: apply 60
// with a donor pair of 50 and 42 gives 52. Results stop at 0. With empty donor curves the cells
// come back unchanged, so release equals apply.
std::vector<int> minus(std::vector<int> cells, const std::vector<int>& a,
                       const std::vector<int>& b) {
    for (std::size_t i = 0; i < cells.size() && i < a.size() && i < b.size(); ++i)
        cells[i] = std::max(0, cells[i] - (a[i] - b[i]));
    return cells;
}

// The shift tables of one schedule, with automatic downshift points applied.
void readTables(std::span<const std::uint8_t> image, const SimScheduleLayout& l,
                const SimScheduleTables& t, SimSchedule& out) {
    // A mask of 0 means the schedule has no such option; otherwise each bit of the mask must be
    // set in the image.
    const bool automatic = t.autoMask != 0 && fits(image, t.autoOffset, t.autoWidth) &&
                           (readLe(image, t.autoOffset, t.autoWidth) & t.autoMask) == t.autoMask;
    int gap = 0;
    // Brings the gap into the unit of the table cells: 160 rpm with divisor 32 gives 5. The
    // division drops the remainder, so 31 rpm gives 0, and std::max keeps a divisor of 0 from
    // dividing by zero.
    if (automatic && fits(image, t.gapOffset, t.gapWidth))
        gap = static_cast<int>(readLe(image, t.gapOffset, t.gapWidth)) / std::max(1, t.gapDivisor);
    for (std::size_t i = 0; i < t.up.size(); ++i) {
        std::vector<int> up = cellsAt(image, t.up[i], l.cells, 1);
        std::vector<int> down =
            i < t.down.size() ? cellsAt(image, t.down[i], l.cells, 1) : std::vector<int>{};
        // All or nothing: one curve outside the image empties both lists, so a schedule never
        // covers just some of the shifts. A downshift table has to lie inside the image even when
        // its points are computed.
        if (up.empty() || down.empty()) {
            out.up.clear();
            out.down.clear();
            return;
        }
        // The computed points replace what was read: an upshift at 20 with a gap of 5 gives a
        // downshift at 15, never below 0. Both curves have l.cells entries, so the index fits
        // both.
        if (automatic)
            for (std::size_t c = 0; c < down.size(); ++c)
                down[c] = std::max(0, up[c] - gap);
        out.up.push_back(std::move(up));
        out.down.push_back(std::move(down));
    }
}

// Expects `d` to hold the applied settings and systemConfig already, since both decide which set
// of tables is read.
SimSchedule readSchedule(std::span<const std::uint8_t> image, const SimScheduleLayout& l,
                         const SimDrive& d) {
    SimSchedule s;
    s.units = l.units;
    s.interpolation = std::max(1, l.interpolation);
    // The second set of tables needs two things: the mode must ask for it and the image must
    // enable it with the full mask.
    const bool alternate =
        l.alternateMode >= 0 && d.mode() == l.alternateMode &&
        (static_cast<std::uint32_t>(d.systemConfig) & l.alternateMask) == l.alternateMask;
    s.alternate = alternate;
    // Reports the mode really in effect. With pid6 in mode 2 and bit 0x02 of its option word
    // clear, the normal tables are read, so the mode becomes 0.
    s.mode = !alternate && d.mode() == l.alternateMode ? 0 : d.mode();
    readTables(image, l, alternate ? l.alternate : l.normal, s);
    if (s.empty())
        return s;
    // Converter clutch: a gear without a release table of its own keeps the apply-to-release
    // gap of the highest gear that has one.
    std::vector<int> gapApply, gapRelease;
    // One entry per gear, starting with 1st. A later gear with both curves overwrites the donor
    // pair, which leaves the highest such gear in it.
    for (std::size_t g = 0; g < l.tccApply.size(); ++g) {
        s.tccApply.push_back(cellsAt(image, l.tccApply[g], l.cells, 1));
        s.tccRelease.push_back(g < l.tccRelease.size() ? cellsAt(image, l.tccRelease[g], l.cells, 1)
                                                       : std::vector<int>{});
        if (!s.tccApply.back().empty() && !s.tccRelease.back().empty()) {
            gapApply = s.tccApply.back();
            gapRelease = s.tccRelease.back();
        }
    }
    // Needs a second pass because the donor can be a higher gear: in pid6, gears 1 to 5 have -1
    // for release and take their gap from 6th.
    for (std::size_t g = 0; g < s.tccApply.size(); ++g)
        if (!s.tccApply[g].empty() && s.tccRelease[g].empty())
            s.tccRelease[g] = minus(s.tccApply[g], gapApply, gapRelease);
    if (fits(image, l.revLimitOffset, 2))
        s.revLimitRpm = static_cast<int>(readLe(image, l.revLimitOffset, 2));
    // Cells are scaled to kPa once here. A table outside the image gives an empty list, for which
    // SimSchedule::at returns 0.
    s.lineKpa = cellsAt(image, l.linePressure.offset, l.cells, l.linePressure.width);
    for (int& v : s.lineKpa)
        v *= l.linePressureKpa;
    s.shiftAdderKpa = cellsAt(image, l.shiftAdder.offset, l.cells, l.shiftAdder.width);
    for (int& v : s.shiftAdderKpa)
        v *= l.shiftAdderKpa;
    return s;
}

} // namespace

// Interpolates linearly over ten throttle columns, 0 to 90 %, with `interpolation` cells per
// column. At 45 %, one cell per column gives a point halfway between cells 4 and 5; two per column
// give exactly cell 9. Throttle above 90 % uses the last column.
double SimSchedule::at(const std::vector<int>& cells, double throttlePercent) const {
    if (cells.empty())
        return 0.0;
    const double column = std::clamp(throttlePercent / 10.0, 0.0, 9.0);
    const double x = std::min(column * interpolation, static_cast<double>(cells.size() - 1));
    const std::size_t i = static_cast<std::size_t>(x);
    // On the last cell there is no right neighbour to interpolate with, so this return keeps
    // cells[i + 1] in range.
    if (i + 1 >= cells.size())
        return cells.back();
    return cells[i] + (cells[i + 1] - cells[i]) * (x - static_cast<double>(i));
}

// A shift mode set explicitly wins; a negative one means that the drive cycle decides, where cycle
// 2 gives mode 2, cycle 3 gives mode 1 and the others give 0.
int SimDrive::mode() const {
    if (shiftMode >= 0)
        return shiftMode;
    return cycle == 2 ? 2 : cycle == 3 ? 1 : 0;
}

// Builds evenly stepped ratios from 3.5 to 0.7 with a constant factor between neighbours: five
// gears give about 3.50, 2.34, 1.57, 1.05 and 0.70. A single gear gets 1.0, because the exponent
// would be 0 divided by 0.
SimVehicle SimVehicle::stepped(int gears) {
    SimVehicle v;
    gears = std::clamp(gears, 1, 8);
    const double top = 0.7, first = 3.5;
    // Solenoid patterns and learn tables are indexed by gear number, so entry 0 is filled in
    // first, while ratios[0] already belongs to 1st gear. -1 means no learn table.
    v.solenoidPattern.push_back(0);
    v.upshiftLearnTable.assign(static_cast<std::size_t>(gears) + 1, -1);
    v.downshiftLearnTable.assign(static_cast<std::size_t>(gears) + 1, -1);
    for (int g = 1; g <= gears; ++g) {
        v.ratios.push_back(
            gears == 1 ? 1.0
                       : first * std::pow(top / first, static_cast<double>(g - 1) / (gears - 1)));
        // One solenoid per gear, starting over after five: 6th gear has the pattern of 1st.
        v.solenoidPattern.push_back(1 << ((g - 1) % 5));
        // Going into 1st uses 11, the garage shift table of SimLearn. Gears 2 to 6 use 1 to 5, and
        // higher gears stay at 5.
        v.upshiftLearnTable[static_cast<std::size_t>(g)] = g == 1 ? 11 : std::min(g - 1, 5);
        if (g >= 2)
            v.downshiftLearnTable[static_cast<std::size_t>(g)] = std::min(g - 1, 5);
    }
    v.learnBase = SixSpeedLearnBase;
    return v;
}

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
    // 4L60E: solenoids A/B per gear as SOLPATN1/SOLPATN2 give them.
    p.vehicle.ratios = {3.06, 1.63, 1.00, 0.70};
    p.vehicle.reverseRatio = 2.29;
    p.vehicle.axleRatio = 3.42;
    p.vehicle.tireCircumferenceM = circumference(27.0 * InchM);
    p.vehicle.maxTorqueNm = 450.0;
    // Entry 0 is for no forward gear, then 1st to 4th: 0x03 has both solenoids on, 0x02 B alone,
    // 0x00 none and 0x01 A alone.
    p.vehicle.solenoidPattern = {0x00, 0x03, 0x02, 0x00, 0x01};
    // ERRFLAG: bit 1 speed sensor, 2 shift solenoid A, 6 over-temperature, 7 low voltage.
    p.faultBits[static_cast<int>(SimFaultClass::OutputSpeed)] = 1;
    p.faultBits[static_cast<int>(SimFaultClass::SolenoidA)] = 2;
    p.faultBits[static_cast<int>(SimFaultClass::OverTemperature)] = 6;
    p.faultBits[static_cast<int>(SimFaultClass::LowVoltage)] = 7;
    // 4L60E.def and 4L80E.def describe the same image (TransCode 0x60 or 0x80).
    p.signatureOffset = 0x00;
    // driveFor accepts either of the two signature values; an image with another first byte leaves
    // the default drive.
    p.signatureValue = 0x60;
    p.otherSignatureValue = 0x80;
    p.settings = {
        {SimSettingKind::LineTrimPsi, 0x2A, 1}, // MLPSADJ
        {SimSettingKind::TccMinGear, 0x2E, 1},  // CCMinGear
    };
    // Tables at 0x60 + start, output rpm / 32: Shift12.., Perf12.., TCCApply(3), TCCRelease.
    SimScheduleLayout& s = p.schedule.emplace();
    // A cell counts in steps of 32 rpm, so 50 means 1600 rpm at the output shaft. Up and down
    // curves alternate, 10 bytes each: 0x60 for 1-2 up, 0x6A for 2-1 down, 0x74 for 2-3 up.
    s.units = SimSpeedUnit::OutputRpm32;
    s.optionOffset = 0x29; // SYCONFIG: bit 1 performance switch
    s.normal.up = {0x60, 0x74, 0x88};
    s.normal.down = {0x6A, 0x7E, 0x92};
    s.normal.autoOffset = 0x31; // SYCONFIG2 bit 2: automatic downshift points
    s.normal.autoMask = 0x04;
    s.normal.gapOffset = 0x16; // DownshiftGap, output rpm
    s.normal.gapWidth = 2;
    s.normal.gapDivisor = 32;
    s.alternate.up = {0x9C, 0xB0, 0xC4};
    s.alternate.down = {0xA6, 0xBA, 0xCE};
    s.alternateMode = 1;
    s.alternateMask = 0x02;
    s.tccApply = {0xEC, 0xEC, 0xEC, 0xD8}; // TCCApply3 below 4th, TCCApply in 4th
    // The three -1 entries make readSchedule derive the release points of gears 1 to 3 from the
    // apply-to-release gap of 4th.
    s.tccRelease = {-1, -1, -1, 0xE2};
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
    // Must agree with tableCount: the low byte of 0x8004 is 4. Both are written out here because
    // applyCountWord does not run for the built-in values.
    p.countWord = 0x8004;
    p.tableSize = 1024;
    p.ramSize = 10240;
    p.gears = 6;
    // 0x2600 plus 512 is 0x2800, the RAM size of 10240, so the buffer ends with the last RAM byte.
    p.bufferStart = 0x2600;
    p.bufferSize = 512;
    p.flashStart = 0x20000;
    // The four tables start at 0x20000, 0x20800, 0x21000 and 0x21800. The stride must not be
    // smaller than tableSize, or neighbouring tables would overlap.
    p.tableStride = 0x800;
    p.flashBlockSize = 128;
    p.flashSize = 0x2A000;
    p.fields = streamingFields();
    p.faultBits = streamingFaultBits();
    SimVehicle& v = p.vehicle;
    v.ratios = {4.17, 2.34, 1.52, 1.14, 0.87, 0.69};
    v.reverseRatio = 3.40;
    v.axleRatio = 3.55;
    v.tireCircumferenceM = circumference(0.780);
    v.maxTorqueNm = 520.0;
    v.solenoidPattern = {0x00, 0x03, 0x06, 0x05, 0x0C, 0x18, 0x14};
    // Clutches learned per shift: garage shift forward (11), 1-2 intermediate (1), 2-3
    // direct (2), 3-4 overdrive (3), 4-5 direct in 5th (4), 5-6 intermediate in 6th (5).
    v.upshiftLearnTable = {-1, 11, 1, 2, 3, 4, 5};
    // Both lists are indexed by the higher gear of the pair, so 2-1 finds the same table as 1-2.
    // Entry 1 is -1 because no downshift leaves 1st.
    v.downshiftLearnTable = {-1, -1, 1, 2, 3, 4, 5};
    v.learnBase = SixSpeedLearnBase;
    p.drive.tccMinGear = 4;
    p.drive.tccSlipTargetRpm = 40;
    p.drive.learnMinC = 70;
    p.drive.learnMaxC = 110;
    p.signatureOffset = 0x000; // TransFamily
    p.signatureValue = 0x06;
    // The four checksum bytes are the last of the 1024-byte image and cover what lies before them.
    p.checksumOffset = 0x3FC; // CalChecksum32
    p.settings = {
        {SimSettingKind::ShiftFirmness, 0x039, 1}, {SimSettingKind::ShiftMode, 0x055, 1},
        {SimSettingKind::TccMinGear, 0x042, 2},    {SimSettingKind::TccSlipTarget, 0x06C, 2},
        {SimSettingKind::LineTrim, 0x04A, 2},      {SimSettingKind::AdaptEnable, 0x04C, 1},
        {SimSettingKind::LearnMinTemp, 0x06A, 1},  {SimSettingKind::LearnMaxTemp, 0x06B, 1},
    };
    // Tables at 0x180 + start, 19 image cells (two per throttle column), output rpm / 32.
    SimScheduleLayout& s = p.schedule.emplace();
    s.units = SimSpeedUnit::OutputRpm32;
    // Ten throttle columns with a point between each two make 2 x 9 + 1 = 19 cells. The tables
    // start 20 bytes apart, so the last byte of each slot is not read.
    s.cells = 19;
    s.interpolation = 2;
    s.optionOffset = 0x030; // ShiftConfig
    s.optionWidth = 4;
    s.normal.up = {0x180, 0x194, 0x1A8, 0x1BC, 0x1D0};      // Up12..Up56
    s.normal.down = {0x1E4, 0x1F8, 0x20C, 0x220, 0x234};    // Dn21..Dn65
    s.alternate.up = {0x248, 0x25C, 0x270, 0x284, 0x298};   // TowUp12..
    s.alternate.down = {0x2AC, 0x2C0, 0x2D4, 0x2E8, 0x2FC}; // TowDn21..
    // Set for the alternate tables alone, so the normal downshifts come from their own curves
    // whatever this bit says.
    s.alternate.autoOffset = 0x030; // ShiftConfig bit 6: automatic tow downshifts
    s.alternate.autoWidth = 4;
    s.alternate.autoMask = 0x40;
    s.alternate.gapOffset = 0x046; // TowDownshiftGap, output rpm
    s.alternate.gapWidth = 2;
    s.alternate.gapDivisor = 32;
    s.alternateMode = 2;                                     // tow/haul
    s.alternateMask = 0x02;                                  // ShiftConfig bit 1: tow/haul enabled
    s.tccApply = {0x310, 0x310, 0x310, 0x310, 0x310, 0x324}; // TCCApply5, TCCApply6
    s.tccRelease = {-1, -1, -1, -1, -1, 0x338};              // TCCRelease6
    s.revLimitOffset = 0x03C;
    s.linePressure = {0x360, 2};
    s.linePressureKpa = 10;
    s.shiftAdder = {0x34C, 1}; // ShiftPressure
    s.shiftAdderKpa = 10;
    p.learn = reportLearnMemory();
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
    p.ramSize = 10240; // the diagnostic report reads up to 0x2800
    p.gears = 5;
    p.bufferStart = 0x0100;
    p.bufferSize = 512;
    p.flashStart = 0x8000;
    p.tableStride = 0x400;
    p.flashBlockSize = 64;
    p.flashSize = 0x2A000;
    p.fields = streamingFields();
    p.faultBits = streamingFaultBits();
    SimVehicle& v = p.vehicle;
    v.ratios = {3.54, 2.13, 1.36, 1.00, 0.78};
    v.reverseRatio = 3.17;
    v.axleRatio = 3.42;
    v.tireCircumferenceM = circumference(27.0 * InchM);
    v.maxTorqueNm = 350.0;
    v.solenoidPattern = {0x00, 0x03, 0x02, 0x06, 0x04, 0x0C}; // solenoid E unused
    v.upshiftLearnTable = {-1, 11, 1, 2, 3, 4};
    v.downshiftLearnTable = {-1, -1, 1, 2, 3, 4};
    v.learnBase = {0, 55, 58, 62, 56, 0, 60, 0, 0, 0, 80, 60};
    p.drive.tccMinGear = 3;
    p.signatureOffset = 0x00; // SimCode
    p.signatureValue = 0xCD;
    // TccEnable reads the same 4-byte word at 0x08 as the schedule options below: bit 0 selects
    // the performance tables, bit 1 enables the converter clutch and bit 3 asks for automatic
    // downshift points.
    p.settings = {
        {SimSettingKind::DriveCycle, 0x14, 1},  {SimSettingKind::FaultInjection, 0x15, 1},
        {SimSettingKind::AmbientTemp, 0x3C, 1}, {SimSettingKind::TrailerLoad, 0x3D, 1},
        {SimSettingKind::CruiseScale, 0x3E, 1}, {SimSettingKind::ShiftFirmness, 0x07, 1},
        {SimSettingKind::TccMinGear, 0x12, 1},  {SimSettingKind::TccEnable, 0x08, 4, 0x02},
        {SimSettingKind::LineTrim, 0x16, 2},
    };
    // Tables at 0x100 + start, km/h.
    SimScheduleLayout& s = p.schedule.emplace();
    s.optionOffset = 0x08; // SimConfig: bit 0 performance schedule
    s.optionWidth = 4;
    s.normal.up = {0x100, 0x114, 0x128, 0x13C};   // Up12..Up45
    s.normal.down = {0x10A, 0x11E, 0x132, 0x146}; // Dn21..Dn54
    s.normal.autoOffset = 0x08;                   // SimConfig bit 3: automatic downshift points
    s.normal.autoWidth = 4;
    s.normal.autoMask = 0x08;
    s.normal.gapOffset = 0x19;                       // DownshiftGap
    s.alternate.up = {0x150, 0x164, 0x178, 0x18C};   // PUp12..PUp45
    s.alternate.down = {0x15A, 0x16E, 0x182, 0x196}; // PDn21..PDn54
    s.alternateMode = 1;                             // performance
    s.alternateMask = 0x01;
    // The five gears share one apply and one release curve, so readSchedule has no release gap to
    // fill in.
    s.tccApply.assign(5, 0x1A0);   // TCCApply
    s.tccRelease.assign(5, 0x1AA); // TCCRelease
    s.revLimitOffset = 0x10;
    s.linePressure = {0x1B4, 2};
    s.linePressureKpa = 8;
    p.learn = reportLearnMemory();
    return p;
}

// Borrows memory layout and live fields from pid205 and then removes what ties it to an image:
// with signatureOffset at -1, driveFor returns the default drive whatever the table holds. The
// gear count is clamped before the vehicle and tccMinGear are derived from it.
SimProfile SimProfile::stepped(int gears) {
    SimProfile p = pid205();
    p.name = "stepped";
    p.gears = std::clamp(gears, 1, 8);
    p.vehicle = SimVehicle::stepped(p.gears);
    p.drive = SimDrive{};
    p.drive.tccMinGear = p.gears;
    p.settings.clear();
    p.schedule.reset();
    p.signatureOffset = -1;
    return p;
}

// Takes the table count from the low byte: 0x8004 gives 4. The word 0 stands for 2, but 0x0100 is
// refused, since its low byte is 0 and the word is not. On failure the profile stays as it was.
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

// Without a stored checksum the sum covers the whole table, 512 bytes for pid205; with one it
// stops before the stored value, at 1020 for pid6.
int SimProfile::checksumLength() const {
    return checksumOffset >= 0 ? std::min(checksumOffset, tableSize) : tableSize;
}

// Each early return hands back the profile's defaults, so a controller can drive with an erased or
// foreign table.
SimDrive SimProfile::driveFor(std::span<const std::uint8_t> image) const {
    SimDrive d = drive;
    const int size = static_cast<int>(image.size());
    if (signatureOffset < 0 || signatureOffset >= size)
        return d;
    const int signature = image[static_cast<std::size_t>(signatureOffset)];
    if (signature != signatureValue && signature != otherSignatureValue)
        return d;
    // Comes after the signature test, so an erased or foreign image gives plain defaults and does
    // not raise checksumFault.
    if (checksumOffset >= 0) {
        if (checksumOffset + 4 > size)
            return d;
        const std::uint32_t stored = readLe(image, checksumOffset, 4);
        if (stored !=
            CalibrationImage::ImageChecksum32(image, static_cast<std::size_t>(checksumOffset))) {
            d.checksumFault = true; // refused: the defaults stay
            return d;
        }
    }
    // The bounds are tested here because readLe does not; a setting outside a short image is
    // skipped and the others still apply.
    for (const SimSetting& s : settings)
        if (s.offset >= 0 && s.width >= 1 && s.width <= 4 && s.offset + s.width <= size)
            applySetting(s, readLe(image, s.offset, s.width), gears, d);
    // Comes last: readSchedule asks for d.mode(), which the settings above may have changed, and
    // for d.systemConfig, which has to be filled in first.
    if (schedule) {
        if (fits(image, schedule->optionOffset, schedule->optionWidth))
            d.systemConfig =
                static_cast<int>(readLe(image, schedule->optionOffset, schedule->optionWidth));
        d.schedule = readSchedule(image, *schedule, d);
    }
    return d;
}

// Matches exactly, with or without the "pid" prefix. Other names, "stepped" among them, give
// nullopt, which main reports as an unknown product.
std::optional<SimProfile> SimProfile::byName(const std::string& name) {
    if (name == "pid4" || name == "4")
        return pid4();
    if (name == "pid6" || name == "6")
        return pid6();
    if (name == "pid205" || name == "205")
        return pid205();
    return std::nullopt;
}
