#include "calibration/traceconversion.h"

float TraceConverter::TraceNativeToValue(int, int, int) {
    return 0.0f;
}
std::uint8_t TraceConverter::TraceValueToNative(int, float, int, std::int16_t, float) {
    return 0;
}
double TraceConverter::evaluate(const std::string&, double, float) {
    return 0.0;
}
