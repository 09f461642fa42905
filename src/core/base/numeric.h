#pragma once

#include <cmath>
#include <cstdint>

// Conversions of evaluated values to integers. A value that has no integer in the target's
// range (NaN, infinite, too large) gives the smallest value of that range, as the
// processor's truncating conversion does, instead of undefined behaviour.
namespace numeric {

inline std::int32_t truncToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

inline std::int64_t truncToInt64(double value) {
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// The low 16 bits of the truncated 32-bit value, signed.
inline std::int16_t truncToInt16(double value) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(truncToInt32(value)) & 0xFFFFu);
}

// The nearest integer, halves away from zero (-2.5 gives -3, 2.5 gives 3), so that a signed
// value read back and written again stays the same; out of range as truncToInt32.
inline std::int32_t roundToInt32(double value) {
    return truncToInt32(std::round(value));
}

// The low 16 bits of roundToInt32, signed.
inline std::int16_t roundToInt16(double value) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(roundToInt32(value)) & 0xFFFFu);
}

// Nearest integer of a value already known to lie in 0..32767.
inline std::int16_t roundStoreValue(float value) {
    return static_cast<std::int16_t>(std::floor(value + 0.5f));
}

} // namespace numeric
