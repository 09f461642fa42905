#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Values the virtual controller's driving cycle provides for live frames and RAM.
enum class SimSignal {
    // live frames
    Timestamp,  // 2000 ticks per second
    ShiftEvent, // bit 0 up, bit 1 down, bits 8..11 from gear, 12..15 to gear
    EngineRpm,
    TurbineRpm,
    OutputRpm,
    VehicleSpeed,  // 0.1 km/h
    ConverterSlip, // rpm, signed
    LinePressure,  // kPa
    BatteryMv,
    FluidTemp,      // degrees C + 40
    CoolantTemp,    // degrees C + 40
    EngineLoad,     // 0.5 %
    Pedal,          // 0.5 %
    Solenoids,      // bit 5 TCC, bit 6 PCS
    PcsDuty,        // 0.5 %
    TccDuty,        // 0.5 %
    RangeSelector,  // 0x80 + gear - 1 in drive, 0x00 park
    CommandedGear0, // gear - 1
    CurrentGear0,   // gear - 1, -1 when stopped in park
    TccState,       // bit 0 permitted, 1 applying, 2 locked
    Throttle,       // 0.5 % (0..200)
    MeasuredRatio,  // ratio x 50
    FaultWord,      // current faults (bit 1: speed sensor, now and then)
    FaultCount,
    FrameCounter, // +1 per type-30 frame
    Odometer,     // 0.1 km
    ShiftCounter,
    RunningTable, // 1-based
    RunningTime,  // s
    // polled RAM
    TpsCounts, // 0..255
    TpsColumn, // 0..9
    Gear,      // 1-based, 0 stopped in park
    OldGear,
    OutputRpmHigh,
    OutputRpmLow,
    ErrFlag,         // bit 1 speed sensor
    ConverterClutch, // 0 released, 1 permitted, 2 applying, 3 locked
    VehicleStopped,
    OutputRpm32, // output rpm / 32
    Vref,        // 0.02 V
    Battery01V,  // 0.1 V
};

// Where one signal lives: in a live frame (frameType 30/45/60/75, offset within the frame)
// or in RAM (frameType 0, offset = RAM address). Little-endian, `width` 1, 2 or 4 bytes.
struct SimField {
    int frameType;
    int offset;
    int width;
    SimSignal signal;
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

    // Takes a table count word: the tables it names (1 to 4). False, changing nothing, for a
    // word that names none or more than 4.
    bool applyCountWord(int word);

    static SimProfile pid4();   // four-speed EEPROM controller, polled
    static SimProfile pid6();   // six-speed flash controller, streaming
    static SimProfile pid205(); // "Transmission Simulator", streaming
    // "pid4", "pid6", "pid205" (or the bare numbers); nothing for other names.
    static std::optional<SimProfile> byName(const std::string& name);
};
