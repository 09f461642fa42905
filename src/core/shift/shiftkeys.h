#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DefinitionText;

// The definition keys that say which tuning curve is which shift and which data items carry
// the speeds of a shift (docs/shift-analysis.md). Readers that do not know them ignore them.

// What a curve governs.
enum class ShiftKind { None, Up, Down, Apply, Release };

// "up", "down", "apply", "release"; "" for None.
const char* ShiftKindName(ShiftKind kind);
// The kind for a ShiftKind value (any letter case); nothing for an unknown word.
std::optional<ShiftKind> ParseShiftKind(std::string_view word);

// The shift keys of one "GraphElement Trace" block.
struct TraceShiftKeys {
    ShiftKind kind = ShiftKind::None;
    int from = 0;           // ShiftFrom: gear before an up or down shift (1-based)
    int to = 0;             // ShiftTo: gear after it
    std::vector<int> gears; // ShiftGears: gears a converter clutch curve governs; empty: all
    std::string schedule;   // ShiftSchedule, "Normal" when absent
    std::vector<int> modes; // ShiftModes: shift mode item values it governs in; empty: any
    std::string speedUnit;  // SpeedUnit of its display values ("mph", "km/h"); may be empty
    bool mphConditionPresent = false; // MphCondition: an assignment list, evaluated by callers
    // What could not be read (a word or number that is none), for def check.
    std::vector<std::string> problems;

    bool isShift() const { return kind == ShiftKind::Up || kind == ShiftKind::Down; }
    bool isLockup() const { return kind == ShiftKind::Apply || kind == ShiftKind::Release; }
    bool governsGear(int gear) const;
};

// Reads the shift keys of the Trace block the reader stands in.
TraceShiftKeys ReadTraceShiftKeys(const DefinitionText& definition);

// What a data item carries for the shift analysis (ShiftRole key of a DataItem block).
enum class ShiftRole {
    None,
    ShiftEvent,     // the shift event word: bit 0 upshift, bit 1 downshift, bits 8..11 from
                    // gear, 12..15 to gear
    Gear,           // current gear, 1-based
    Throttle,       // percent
    VehicleSpeed,   // in the unit of the shown curves
    EngineSpeed,    // rpm
    TurbineSpeed,   // rpm
    OutputSpeed,    // rpm
    Slip,           // converter slip, rpm
    ShiftTime,      // the controller's own last shift time, ms
    ConverterState, // converter clutch state; engaged while any EngagedMask bit is set
    ShiftMode,      // the shift mode in force (ShiftModes of the curves)
};
inline constexpr int ShiftRoleCount = 12;

const char* ShiftRoleName(ShiftRole role);
std::optional<ShiftRole> ParseShiftRole(std::string_view word);

// The converter state bits that mean the clutch is applied or applying, by default any of
// bits 1 to 7 (the log format's "engaged").
inline constexpr int DefaultEngagedMask = 0xFE;

// The keys of the [GraphicalTuning] section itself (before its first GraphElement).
struct TuningShiftSettings {
    int forwardGears = 0; // ForwardGears; 0 when absent
    // ThrottleColumns: the throttle (percent) of each of the ten columns, as the controller
    // interpolates between them.
    std::array<double, 10> throttle{0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // ScheduleMargin: how far (table counts) a downshift stays below its upshift.
    double margin = 2.0;
    std::vector<std::string> problems;
};
inline constexpr double DefaultScheduleMargin = 2.0;

// Reads them from the [GraphicalTuning] section; defaults without the section. Moves the
// reader.
TuningShiftSettings ReadTuningShiftSettings(DefinitionText& definition);
