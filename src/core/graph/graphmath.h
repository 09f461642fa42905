#pragma once

#include <cstdint>
#include <limits>

// Integer conversions of the graph arithmetic, defined for every input.

// Towards zero as the processor converts: NaN and out-of-range values give INT32_MIN.
inline std::int32_t graphTrunc(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// The low 16 bits, as a signed number.
inline std::int16_t graphShort(std::int64_t v) {
    return static_cast<std::int16_t>(v);
}
