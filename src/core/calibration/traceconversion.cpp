/*
 * Converts values by the mode of a trace. Formula texts go through evaluate, which puts numbers in
 * place of references in a scratch copy and hands the text to the parser. Scratch and error text
 * are members reused by successive calls, so one converter must not be used from two threads at
 * once.
 */
#include "calibration/traceconversion.h"

#include "base/numeric.h"
#include "calibration/references.h"
#include "calibration/traceattributes.h"
#include "formula/formulaparser.h"

double TraceConverter::evaluate(const std::string& formula, double x, float cellPosition) {
    const std::string* text = &formula;
    // A text without a colon has no references and is parsed in place, without a copy.
    if (formula.find(':') != std::string::npos) {
        scratch_ = formula;
        references_.SubstituteReferences(scratch_, cellPosition);
        text = &scratch_;
    }
    int errorPosition = 0;
    return parser_.Evaluate(*text, x, errorPosition, errorText_, true);
}

float TraceConverter::TraceNativeToValue(int t, int native, int k) {
    if (!TraceAttributeSet::validTrace(t))
        return 0.0f;
    double value = 0.0;
    switch (traces_.at(t).mode) {
    case TraceModeDirect:
    case TraceModeTable:
        value = native;
        break;
    case TraceModeFormulas:
        value = evaluate(traces_.formula(t, k), native, 0.0f);
        break;
    default:
        return 0.0f;
    }
    // The negated test also turns NaN into 0.
    if (!(value > 0.0))
        return 0.0f;
    if (value > 32767.0)
        return 32767.0f;
    return static_cast<float>(value);
}

std::uint8_t TraceConverter::TraceValueToNative(int t, float value, int k, std::int16_t offset,
                                                float cellPosition) {
    if (!TraceAttributeSet::validTrace(t))
        return 0;
    const TraceAttributes& a = traces_.at(t);
    std::int16_t native = 0;
    // The proxy flag is tested before the mode, so the proxy formula applies even to a trace whose
    // mode would give 0.
    if (a.proxy == 1) {
        native = numeric::truncToInt16(evaluate(a.formulas[ProxyFormula], value, cellPosition));
    } else {
        switch (a.mode) {
        case TraceModeDirect:
        case TraceModeTable:
            native = numeric::roundToInt16(value);
            break;
        case TraceModeFormulas:
            // Formula results are truncated where direct values are rounded: 2.6 becomes 2 here
            // and 3 above.
            native = numeric::truncToInt16(evaluate(traces_.formula(t, k), value, cellPosition));
            break;
        default:
            return 0;
        }
    }
    native = static_cast<std::int16_t>(native + offset);
    const std::int16_t max =
        numeric::truncToInt16(evaluate(a.maxNativeFormula, value, cellPosition));
    if (max < native)
        native = max;
    // The lower limit is applied last and wins when the two cross: max 10 and min 20 give 20. Both
    // limit formulas see the unconverted `value` as X.
    const std::int16_t min =
        numeric::truncToInt16(evaluate(a.minNativeFormula, value, cellPosition));
    if (native < min)
        native = min;
    // Limits within 0..255 make this mask harmless; a max of 300 would let 300 through as 44.
    return static_cast<std::uint8_t>(native & 0xFF);
}
