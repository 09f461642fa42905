#pragma once

#include "calibration/calibrationlimits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class DefinitionText;

// Numbers of the formula texts of a trace.
enum TraceFormula : int {
    StoreToIntFormula = 0, // store value -> native
    IntToStoreFormula = 1, // native -> store value
    DispToIntFormula = 2,  // display value -> native
    IntToDispFormula = 3,  // native -> display value
    ProxyFormula = 4,      // replaces the conversion while the proxy flag is set
    PadEnableText = 5,     // not a formula: the pad rule of the table's cells
    SpareFormula = 6       // kept, read by nothing
};

// How a trace converts between store, native and display values.
enum TraceModeCode : std::int32_t {
    TraceModeNone = 0,     // every conversion gives 0
    TraceModeFormulas = 1, // the formula texts
    TraceModeDirect = 2,   // native = store value
    TraceModeTable = 3     // as direct; the conversion table is kept but not used
};

// One pair of a trace's conversion table.
struct ConvPair {
    std::int32_t native = 0;
    float display = 0.0f;
    bool operator==(const ConvPair&) const = default;
};

// The conversion attributes of one trace.
struct TraceAttributes {
    std::int32_t mode = TraceModeNone;
    std::int32_t proxy = 0; // 1 while the graph controls bar uses the proxy formula
    std::array<std::string, TraceFormulaCount> formulas;
    std::string maxNativeFormula;
    std::string minNativeFormula;
    std::array<ConvPair, ConvTablePairs> convTable{};

    bool operator==(const TraceAttributes&) const = default;
};

// The attributes of all traces. Trace numbers outside 0..MaxTraces-1 are refused.
class TraceAttributeSet {
public:
    static constexpr bool validTrace(int t) { return t >= 0 && t < MaxTraces; }

    TraceAttributes& at(int t) { return traces_.at(static_cast<std::size_t>(t)); }
    const TraceAttributes& at(int t) const { return traces_.at(static_cast<std::size_t>(t)); }
    // Empty text for a trace or formula number out of range.
    const std::string& formula(int t, int k) const;

    // Defaults: formulas 0..4 empty (the pad rule stays), max "255", min "0", mode direct,
    // proxy off, conversion table zero. False for a trace out of range.
    bool Reset(int t);
    // Formulas 0..4 empty and the native limits at their defaults; the pad rule, mode, proxy
    // and conversion table stay. False for a trace out of range.
    bool ClearFormulas(int t);
    // Reads trace t's keys from the current block of `definition`: TraceMode (kept when
    // absent), the formula texts 0..5, MaxNativeValueFormula / MinNativeValueFormula over
    // their defaults and up to 20 ConvTable pairs ("%d %f,"). The proxy flag goes off.
    // Returns the Link value (default t), or nothing for a trace out of range.
    std::optional<int> Read(int t, const DefinitionText& definition);

    bool operator==(const TraceAttributeSet&) const = default;

private:
    std::array<TraceAttributes, MaxTraces> traces_{};
};
