#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reading numbers and words out of definition and calibration texts the way the C library's
// scanf conversions do (glibc rules), without a terminating NUL and independent of the
// user's locale (the decimal point is always '.').
//
// Every function skips leading white space, reads as far as the conversion accepts and
// returns the number of values converted: 1, or 0 when nothing fitted (also for an empty or
// all-blank text, where scanf would report end of input). On 0 the output is unchanged.
// `consumed`, when given, receives the number of characters read (white space included),
// 0 on failure.
namespace scan {

// White space as scanf skips it: blank, \t, \n, \v, \f, \r.
constexpr bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Integer in `base` (0: "%i" rules: optional sign, 0x hexadecimal, leading 0 octal, else
// decimal; 8, 10 or 16: that base, "0x" allowed before hexadecimal digits). The digits are
// converted as strtol does: an out-of-range number gives LONG_MAX or LONG_MIN.
int scanLong(std::string_view text, int base, long& value, std::size_t* consumed = nullptr);

// "%i": scanLong with base 0, the long then truncated to 32 bits as scanf stores it.
int scanInt(std::string_view text, std::int32_t& value, std::size_t* consumed = nullptr);

// "%hi": scanLong with base 0, truncated to 16 bits.
int scanShort(std::string_view text, std::int16_t& value, std::size_t* consumed = nullptr);

// "%d": decimal, truncated to 32 bits.
int scanDecimal(std::string_view text, std::int32_t& value, std::size_t* consumed = nullptr);

// "%g" / "%f" into a float: sign, decimal or 0x hexadecimal mantissa, exponent, "inf",
// "infinity", "nan" (any case).
int scanFloat(std::string_view text, float& value, std::size_t* consumed = nullptr);

// "%lg" / "%lf" into a double.
int scanDouble(std::string_view text, double& value, std::size_t* consumed = nullptr);

// "%Ns": up to `maxChars` characters that are not white space. `word` views into `text`.
int scanWord(std::string_view text, std::size_t maxChars, std::string_view& word,
             std::size_t* consumed = nullptr);

// An ordinary character of a format: true, with `pos` moved past it, when `text[pos]` is `c`.
constexpr bool scanLiteral(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// `text` without the white space scanf skips (isSpace) at either end.
std::string_view trimSpace(std::string_view text);
// `text` without blanks, tabs, carriage returns and line feeds at either end: a line of a
// text file as it is read.
std::string_view trimBlanks(std::string_view text);

} // namespace scan
