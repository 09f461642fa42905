#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Values the virtual controller's driving cycle provides for live frames and RAM.
enum class SimSignal {
    // live frames
    Timestamp,  // 2000 ticks per second
    ShiftEvent, // bit 0 up, 1 down, 3 garage shift, bits 8..11 from gear, 12..15 to gear
    EngineRpm,
    TurbineRpm,
    OutputRpm,
    VehicleSpeed,  // 0.1 km/h
    ConverterSlip, // rpm, signed
    LinePressure,  // kPa
    BatteryMv,
    FluidTemp,          // degrees C + 40
    CoolantTemp,        // degrees C + 40
    EngineLoad,         // 0.5 %
    Pedal,              // 0.5 %
    Solenoids,          // bits 0..4 shift solenoids A..E, bit 5 TCC, bit 6 PCS
    PcsDuty,            // 0.5 %
    TccDuty,            // 0.5 %
    ShiftMode,          // 0 normal, 1 performance, 2 tow/haul, 3 winter, 4 manual
    RangeSelector,      // 0x80 + gear - 1 in drive, 0x00 park
    SwitchInputs,       // bit 0 brake, 5 cruise
    LastShiftTime,      // ms
    InputTorque,        // Nm
    CommandedGear0,     // gear - 1
    CurrentGear0,       // gear - 1, -1 in park
    TccSlipTarget4,     // 4 rpm
    TccState,           // bit 0 permitted, 1 applying, 2 locked, 3 releasing
    ShiftPhase,         // 0 none, 1 fill, 2 torque, 3 inertia, 4 completion
    AdaptColumn,        // load column being learned, 255 none
    TpsVolts,           // 0.02 V
    Throttle,           // 0.5 % (0..200)
    LinePressureTarget, // kPa
    Acceleration,       // 0.01 m/s2, signed
    PcsCurrent,         // mA
    TccCurrent,         // mA
    MeasuredRatio,      // ratio x 50
    FaultCount,
    FrameCounter, // +1 per type-30 frame
    FaultWord,    // current faults, bits by the profile's fault map
    FaultHistory, // faults seen since power-up, same bits
    Odometer,     // 0.1 km
    EngineHours,  // 0.1 h
    ShiftCounter,
    PeakFluidTemp,       // degrees C + 40 since power-up
    LearnStatus,         // bit 0 enabled, 1 learning now, 2 validated
    LastLearnedPressure, // counts of about 0.5 psi
    LastLearnedTable,    // learned table 0..11
    RunningTable,        // 1-based
    TimeInGear,          // 0.1 s
    ControllerTemp,      // degrees C + 40
    SolenoidCurrentA,    // mA, A..E in a row
    SolenoidCurrentB,
    SolenoidCurrentC,
    SolenoidCurrentD,
    SolenoidCurrentE,
    SolenoidSupply,  // 0.1 V
    DriverTemp,      // degrees C + 40
    RunningTime,     // s since first power-up
    RunningChecksum, // ImageChecksum32 of the running table
    AdaptiveResets,  // since first power-up
    // polled RAM
    TpsCounts, // 0..255
    TpsColumn, // 0..9
    ShiftSchedule,
    Gear, // 1-based, 0 stopped in park
    OldGear,
    CommandedGear,
    OutputRpmHigh,
    OutputRpmLow,
    OldOutputRpmHigh, // output rpm 100 ms before
    OldOutputRpmLow,
    ErrFlag,          // current faults, bits by the profile's fault map
    ConverterClutch,  // 0 released, 1 permitted, 2 applying, 3 locked
    SpecialFunctions, // bit 0 brake pedal
    VehicleStopped,
    OutputRpm32,  // output rpm / 32
    PressureDuty, // line pressure cell: psi = 55 + 0.6 x cell
    Vref,         // 0.02 V
    Battery01V,   // 0.1 V
    RawTps,       // sensor counts, 0..255 over 0..5 V
};
inline constexpr int SimSignalCount = static_cast<int>(SimSignal::RawTps) + 1;
using SimValues = std::array<std::int64_t, SimSignalCount>;

// Where one signal lives: in a live frame (frameType 30/45/60/75, offset within the frame)
// or in RAM (frameType 0, offset = RAM address). Little-endian, `width` 1, 2 or 4 bytes.
struct SimField {
    int frameType;
    int offset;
    int width;
    SimSignal signal;
};

// Faults the simulation can raise; the profile maps each to a bit of its fault word.
enum class SimFaultClass {
    OutputSpeed,     // output speed sensor reads nothing
    SolenoidA,       // shift solenoid A circuit open
    TccSlip,         // converter clutch slips while applied
    OverTemperature, // fluid above 130 C
    LowVoltage,      // battery below 11.5 V
    CalChecksum,     // the running table's stored checksum does not match
};
inline constexpr int SimFaultClassCount = 6;

// Solenoids with a check result and a current: shift solenoids A..E, pressure control, TCC.
inline constexpr int SimSolenoidCount = 7;

// The vehicle behind the controller.
struct SimVehicle {
    std::vector<double> ratios; // forward gears, first gear first
    double reverseRatio = 3.2;
    double axleRatio = 3.42;
    double tireCircumferenceM = 2.14;
    double maxTorqueNm = 400.0;
    // Shift solenoids on (bits 0..4 = A..E) in park and in each gear: index 0 park, 1.. gears.
    std::vector<int> solenoidPattern;
    // Learned table of the clutch that applies in an upshift into gear g (index g) and of the
    // one that releases in a downshift from gear g; -1 none.
    std::vector<int> upshiftLearnTable;
    std::vector<int> downshiftLearnTable;
    // Starting point of each learned table (0..11), apply pressure in counts of about 0.5 psi;
    // 0: the table is not learned. The release direction learns somewhat lower.
    std::array<int, 12> learnBase{};
    // Solenoid resistance at 25 C in ohms: A..E, PCS, TCC.
    std::array<double, SimSolenoidCount> solenoidOhms{12.4, 12.1, 12.6, 12.2, 12.5, 5.2, 10.8};

    // Evenly stepped ratios from about 3.5 down to about 0.7, one solenoid per gear.
    static SimVehicle stepped(int gears);
};

// Units of a speed table: road speed in km/h, or output shaft rpm / 32.
enum class SimSpeedUnit { Kmh, OutputRpm32 };

// The shift schedule of the running calibration table as the controller reads it: the cells of
// each table as the image holds them (native units, `interpolation` image cells per throttle
// column), for the schedule in force. Empty (no upshift tables): the built-in gear choice.
struct SimSchedule {
    SimSpeedUnit units = SimSpeedUnit::Kmh;
    int interpolation = 1;
    std::vector<std::vector<int>> up;   // [g - 1]: the g -> g+1 upshift
    std::vector<std::vector<int>> down; // [g - 1]: the g+1 -> g downshift
    // Converter clutch apply above / release below, in gear g at [g - 1]; empty: none there.
    std::vector<std::vector<int>> tccApply;
    std::vector<std::vector<int>> tccRelease;
    int revLimitRpm = 0;            // upshift at this engine speed whatever the curves; 0 none
    std::vector<int> lineKpa;       // line pressure against throttle; empty: built-in
    std::vector<int> shiftAdderKpa; // added during a shift; empty: built-in
    bool alternate = false;         // the alternate schedule (performance, tow/haul) runs
    // The shift mode the controller reports (SimDrive::mode): the drive's, or normal (0) when
    // the drive asks for the alternate schedule's mode but the option word does not enable it.
    int mode = 0;
    bool empty() const { return up.empty(); }
    // A table's value at `throttlePercent`: throttle column k lies at 10 k % (column 9 from 90 %
    // to wide open), linear between columns. 0 for an empty table.
    double at(const std::vector<int>& cells, double throttlePercent) const;
    bool operator==(const SimSchedule&) const = default;
};

// How the simulated vehicle is driven, and the controller settings that shape it. The product's
// defaults apply until the running calibration table gives its own values.
struct SimDrive {
    int cycle = -1;    // -1 the built-in demo loop, 0 city, 1 highway, 2 towing, 3 track
    int injection = 0; // 0 none, 1 solenoid A open, 2 output speed drop-out, 3 TCC slip,
                       // 4 fluid over-temperature, 5 low battery
    int ambientC = 25;
    int trailerPercent = 0;
    int cruisePercent = 100; // highway cruise speed, % of 75 mph
    int shiftFirmness = 5;   // 0..10: firmer = shorter shifts
    int shiftMode = -1;      // -1: the cycle's own (tow/haul for towing, performance on track)
    int tccMinGear = 0;      // 0: top gear
    bool tccEnabled = true;
    int tccSlipTargetRpm = 0; // slip of an applied converter clutch
    int lineTrimKpa = 0;
    bool adaptEnabled = true;
    int learnMinC = 70;
    int learnMaxC = 110;
    bool checksumFault = false; // the running table was refused
    int systemConfig = 0;       // option bits of the running table (SimConfig, ShiftConfig, ...)
    SimSchedule schedule;
    // The shift mode the drive runs in: its own, else the cycle's (tow/haul towing,
    // performance on the track, normal otherwise).
    int mode() const;
    bool operator==(const SimDrive&) const = default;
};

// Image bytes of the running calibration table that the controller acts on.
enum class SimSettingKind {
    DriveCycle,
    FaultInjection,
    AmbientTemp, // degrees C + 40
    TrailerLoad,
    CruiseScale,
    ShiftFirmness,
    ShiftMode,
    TccMinGear,
    TccEnable, // the bits of `mask`
    TccSlipTarget,
    LineTrim, // kPa + 1000
    AdaptEnable,
    LearnMinTemp, // degrees C + 40
    LearnMaxTemp, // degrees C + 40
    LineTrimPsi,  // psi + 128
};
struct SimSetting {
    SimSettingKind kind;
    int offset;
    int width;
    std::uint32_t mask = 0;
};

// One table's place in the image: cell 0 at `offset`, `width` bytes per cell (the value in
// the low byte); -1: none.
struct SimTableAt {
    int offset = -1;
    int width = 1;
};

// The shift tables of one schedule. With the bits `autoMask` of the byte(s) at `autoOffset`
// set (automatic downshift points), each downshift is its upshift less the gap at `gapOffset`
// (`gapWidth` bytes, `gapDivisor` of it per table unit).
struct SimScheduleTables {
    std::vector<int> up;   // [g - 1]: offset of the g -> g+1 upshift table
    std::vector<int> down; // [g - 1]: offset of the g+1 -> g downshift table
    int autoOffset = -1;
    int autoWidth = 1;
    std::uint32_t autoMask = 0;
    int gapOffset = -1;
    int gapWidth = 1;
    int gapDivisor = 1;
};

// Where a product's image keeps its schedule, as its definition declares it. The schedule in
// force is `alternate` while the drive runs in `alternateMode` and the option word has the bits
// `alternateMask` (0: none needed), else `normal`.
struct SimScheduleLayout {
    SimSpeedUnit units = SimSpeedUnit::Kmh;
    int cells = 10;        // image cells per table
    int interpolation = 1; // image cells per throttle column ($DynamicInterpolation)
    int optionOffset = -1; // the option word (SimDrive::systemConfig)
    int optionWidth = 1;
    SimScheduleTables normal;
    SimScheduleTables alternate;
    int alternateMode = -1;
    std::uint32_t alternateMask = 0;
    std::vector<int> tccApply;   // [g - 1]; -1 none
    std::vector<int> tccRelease; // [g - 1]; -1: the apply curve less the top gear's gap
    int revLimitOffset = -1;     // I16, engine rpm
    SimTableAt linePressure;
    int linePressureKpa = 0; // kPa per count
    SimTableAt shiftAdder;
    int shiftAdderKpa = 0;
};

// Adaptive-learning memory of a controller that keeps one (the diagnostic report reads it).
struct SimLearnMemory {
    int dynamicFlash = -1; // learn histories, `tableBytes` per learned table
    int tableBytes = 2048;
    int tables = 16;
    int initialFlash = -1; // initial learn block, 9 elements x 4 words
    int currentRam = -1;   // current values: 15 bytes per table and direction
    int solenoidTempRam = -1;
    std::array<int, SimSolenoidCount> solenoidRam{}; // resistance x 10, A..E, PCS, TCC
};

// What makes one controller product: identity, memories, live data layout.
struct SimProfile {
    std::string name;
    int productMajor = 4;
    int productMinor = 3;
    int firmwareMajor = 5;
    int firmwareMinor = 1;
    int nvmType = 0;    // 0 EEPROM; 1 and above flash
    int tableCount = 2; // NVM tables
    // The table count word the product's definitions declare (high half of $NVMType): low byte
    // the number of tables (a word of 0 stands for 2), bit 15 table 1 = master configuration.
    int countWord = 0;
    int tableSize = 256; // image bytes per table (EEPROM: at most 256)
    int ramSize = 256;
    int gears = 4;
    // Flash products: RAM transfer buffer and flash layout.
    int bufferStart = 0;
    int bufferSize = 0;
    int flashStart = 0;
    int tableStride = 0;
    int flashBlockSize = 128;
    int flashSize = 0;
    // EEPROM products: image bytes mirrored into RAM from the running table.
    int mirrorImageStart = 0;
    int mirrorLength = 0;
    int mirrorRamStart = 0;
    std::vector<SimField> fields;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> ramInit; // address, bytes

    SimVehicle vehicle;
    SimDrive drive; // defaults
    // Bit of the fault word (or ERRFLAG) for each fault class; -1 none.
    std::array<int, SimFaultClassCount> faultBits{-1, -1, -1, -1, -1, -1};
    // The running table is the product's own when image[signatureOffset] == signatureValue;
    // only then are its settings used.
    int signatureOffset = -1;
    int signatureValue = 0;
    int otherSignatureValue = -1; // a second image the product runs as well (-1 none)
    // Where the table stores the checksum of the bytes before it; -1: none (the checksum of
    // the running table then covers the whole image).
    int checksumOffset = -1;
    std::vector<SimSetting> settings;
    std::optional<SimScheduleLayout> schedule; // none: the built-in gear choice
    SimLearnMemory learn;

    // Takes a table count word: the tables it names (1 to 4). False, changing nothing, for a
    // word that names none or more than 4.
    bool applyCountWord(int word);
    // The image bytes the running table's checksum covers.
    int checksumLength() const;
    // The drive the running table's image asks for: the defaults with its settings and its
    // shift schedule applied when the image is the product's own and its stored checksum (if
    // any) matches; a table whose checksum does not match is refused (checksumFault).
    SimDrive driveFor(std::span<const std::uint8_t> image) const;

    static SimProfile pid4();   // four-speed EEPROM controller, polled
    static SimProfile pid6();   // six-speed flash controller, streaming
    static SimProfile pid205(); // "Transmission Simulator", streaming
    // A streaming controller on a vehicle with evenly stepped ratios, without settings.
    static SimProfile stepped(int gears);
    // "pid4", "pid6", "pid205" (or the bare numbers); nothing for other names.
    static std::optional<SimProfile> byName(const std::string& name);
};
