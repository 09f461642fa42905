#pragma once

#include <cstdint>
#include <string>

class CFormulaParser;
class ReferenceSubstituter;
class TraceAttributeSet;

// Conversions of one trace between store, native (the controller's 8-bit integer) and
// display values, by the trace's mode and formula texts.
class TraceConverter {
public:
    TraceConverter(const TraceAttributeSet& traces, ReferenceSubstituter& references,
                   CFormulaParser& parser)
        : traces_(traces), references_(references), parser_(parser) {}

    // Mode 0: 0; modes 2 and 3: the native value; mode 1: formula k (references at cell
    // position 0) evaluated with X = native. Clamped to 0..32767. 0 for a trace out of range.
    float TraceNativeToValue(int t, int native, int k);
    // The proxy formula while the proxy flag is set, else by mode (0: 0 at once; 2 and 3:
    // value rounded; 1: formula k truncated); then + offset, limited by the max and min native
    // formulas (16-bit), and the low 8 bits returned. References use `cellPosition`.
    std::uint8_t TraceValueToNative(int t, float value, int k, std::int16_t offset,
                                    float cellPosition);

private:
    // `formula` with its references substituted, evaluated with X = x (simplified). Errors
    // of either step are not reported; the parser's value is used.
    double evaluate(const std::string& formula, double x, float cellPosition);

    const TraceAttributeSet& traces_;
    ReferenceSubstituter& references_;
    CFormulaParser& parser_;
    std::string scratch_;
    std::string errorText_;
};
