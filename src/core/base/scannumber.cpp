/*
 * Scans numbers and words by collecting characters by hand as scanf would. Integers are
 * accumulated in scanLong, whose result the narrower integer scans cut to size; floating-point
 * text is first gathered by collectFloat into a NUL-terminated buffer, then converted in the C
 * locale. The collecting step, not the conversion, decides how many characters count as consumed.
 * The scans clear `consumed` first and store the value only on success, so a caller can chain them
 * by advancing its text.
 */
#include "base/scannumber.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <type_traits>

namespace scan {

namespace {

// Lies outside 0..255, so no byte, not even 0xFF, is mistaken for the end once charAt has made it
// unsigned.
constexpr int End = -1;

// The character at `i`, or End past the text.
int charAt(std::string_view text, std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : End;
}

std::size_t skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// Maps ASCII letters only, whatever the locale, and passes End through unchanged.
int lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(int c) {
    return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f');
}
// Valid only for characters isHexDigit accepts; 'F' gives 15.
int digitValue(int c) {
    return isDigit(c) ? c - '0' : lower(c) - 'a' + 10;
}

// The C locale for number conversion, made once for the process.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Collects the characters of a floating-point number as glibc's scanf does and returns the
// collected text; `ok` false when scanf would report a matching failure. `end` receives the
// index after the last character read.
std::string collectFloat(std::string_view text, std::size_t i, bool& ok, std::size_t& end) {
    std::string buf;
    ok = false;
    int c = charAt(text, i);
    bool gotSign = false;
    if (c == '-' || c == '+') {
        gotSign = true;
        buf.push_back(static_cast<char>(c));
        c = charAt(text, ++i);
        if (c == End)
            return buf;
    }
    // "nan", "inf" and "infinity" must be complete once begun.
    auto expectWord = [&](std::string_view word) {
        // Moves the shared `i` and `c` along. A mismatch leaves `ok` false, so "nax" fails as a
        // whole.
        for (char w : word) {
            if (lower(c) != w)
                return false;
            buf.push_back(static_cast<char>(c));
            c = charAt(text, ++i);
        }
        return true;
    };
    if (lower(c) == 'n') {
        if (!expectWord("nan"))
            return buf;
        ok = true;
        end = i;
        return buf;
    }
    if (lower(c) == 'i') {
        if (!expectWord("inf"))
            return buf;
        // A further 'i' commits to "infinity": "infix" fails, while "info" gives infinity and
        // leaves the "o" unread.
        if (lower(c) == 'i' && !expectWord("inity"))
            return buf;
        ok = true;
        end = i;
        return buf;
    }
    bool hex = false;
    bool gotDigit = false;
    bool gotDot = false;
    bool gotExp = false;
    int expChar = 'e';
    if (c == '0') {
        buf.push_back('0');
        c = charAt(text, ++i);
        // The exponent letter becomes 'p' because 'e' is a hexadecimal digit. The prefix does not
        // count as a digit, so an exponent cannot follow "0x" directly.
        if (lower(c) == 'x') {
            buf.push_back(static_cast<char>(c));
            hex = true;
            expChar = 'p';
            c = charAt(text, ++i);
        } else {
            gotDigit = true;
        }
    }
    for (; c != End; c = charAt(text, ++i)) {
        // Exponent digits are decimal even after a hexadecimal mantissa, hence the gotExp test.
        if (isDigit(c) || (!gotExp && hex && isHexDigit(c))) {
            gotDigit = true;
        } else if (gotExp && lower(buf.back()) == expChar && (c == '-' || c == '+')) {
            // exponent sign
        } else if (gotDigit && !gotExp && lower(c) == expChar) {
            // Setting gotDot too keeps a point out of the exponent: "1e5.2" stops before the
            // point.
            gotExp = gotDot = true;
        } else if (!gotDot && c == '.') {
            gotDot = true;
        } else {
            break;
        }
        buf.push_back(static_cast<char>(c));
    }
    end = i;
    const std::size_t signs = gotSign ? 1 : 0;
    // Refuses a bare sign or a bare "0x". An unfinished exponent passes: "1e" converts to 1 with
    // both characters consumed.
    ok = buf.size() != signs && !(hex && buf.size() == 2 + signs);
    return buf;
}

template <typename T, typename Convert>
int scanReal(std::string_view text, T& value, std::size_t* consumed, Convert convert) {
    if (consumed != nullptr)
        *consumed = 0;
    const std::size_t start = skipSpace(text);
    if (start >= text.size())
        return 0;
    bool ok = false;
    std::size_t end = start;
    const std::string buf = collectFloat(text, start, ok, end);
    if (!ok)
        return 0;
    char* stop = nullptr;
    const T result = convert(buf.c_str(), &stop, cLocale());
    // Catches text that was collected but holds no number, such as "." or "-.".
    if (stop == buf.c_str())
        return 0;
    value = result;
    if (consumed != nullptr)
        *consumed = end;
    return 1;
}

} // namespace

int scanLong(std::string_view text, int base, long& value, std::size_t* consumed) {
    if (consumed != nullptr)
        *consumed = 0;
    std::size_t i = skipSpace(text);
    int c = charAt(text, i);
    if (c == End)
        return 0;
    bool negative = false;
    bool hasSign = false;
    std::size_t collected = 0; // characters scanf would hand to strtol
    if (c == '-' || c == '+') {
        negative = c == '-';
        hasSign = true;
        ++collected;
        c = charAt(text, ++i);
    }
    // The zero counts as collected, so "0" alone is a number, and so is "0x" in base 0 or 16: it
    // gives 0 with two characters consumed. In base 0, "010" gives 8, and "08" gives 0 with the
    // '8' left unread.
    if (c == '0') {
        ++collected;
        c = charAt(text, ++i);
        if (lower(c) == 'x' && (base == 0 || base == 16)) {
            base = 16;
            c = charAt(text, ++i); // the 'x' is read but not part of the number
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0)
        base = 10;
    unsigned long magnitude = 0;
    bool overflow = false;
    for (; c != End; c = charAt(text, ++i)) {
        const bool fits = base == 16 ? isHexDigit(c) : (isDigit(c) && c - '0' < base);
        if (!fits)
            break;
        const auto d = static_cast<unsigned long>(digitValue(c));
        // Tests before multiplying, because unsigned arithmetic would wrap silently. Once
        // `overflow` is set it stays set, but the remaining digits are still consumed.
        if (magnitude > (ULONG_MAX - d) / static_cast<unsigned long>(base))
            overflow = true;
        else
            magnitude = magnitude * static_cast<unsigned long>(base) + d;
        ++collected;
    }
    // A sign without digits is no number.
    if (collected == 0 || (hasSign && collected == 1))
        return 0;
    constexpr unsigned long longMaxMagnitude = static_cast<unsigned long>(LONG_MAX);
    // LONG_MIN has a magnitude one above LONG_MAX, which cannot be negated as a long, so it is
    // assigned directly.
    if (negative) {
        if (overflow || magnitude > longMaxMagnitude + 1)
            value = LONG_MIN;
        else
            value = magnitude == longMaxMagnitude + 1 ? LONG_MIN : -static_cast<long>(magnitude);
    } else {
        value =
            (overflow || magnitude > longMaxMagnitude) ? LONG_MAX : static_cast<long>(magnitude);
    }
    if (consumed != nullptr)
        *consumed = i;
    return 1;
}

namespace {

// scanLong, the long then cut to the width of T as scanf stores it.
template <typename T>
int scanTruncated(std::string_view text, int base, T& value, std::size_t* consumed) {
    long v = 0;
    if (scanLong(text, base, v, consumed) != 1)
        return 0;
    using Unsigned = std::make_unsigned_t<T>;
    // Going through unsigned types keeps just the low bits: 70000 read into 16 bits gives 4464,
    // and 65535 gives -1.
    value = static_cast<T>(static_cast<Unsigned>(static_cast<unsigned long>(v)));
    return 1;
}

} // namespace

int scanInt(std::string_view text, std::int32_t& value, std::size_t* consumed) {
    return scanTruncated(text, 0, value, consumed);
}

int scanShort(std::string_view text, std::int16_t& value, std::size_t* consumed) {
    return scanTruncated(text, 0, value, consumed);
}

// Unlike scanInt, a leading zero does not mean octal: "010" gives 10.
int scanDecimal(std::string_view text, std::int32_t& value, std::size_t* consumed) {
    return scanTruncated(text, 10, value, consumed);
}

// strtof_l rounds straight to float; going through double could round twice.
int scanFloat(std::string_view text, float& value, std::size_t* consumed) {
    return scanReal(text, value, consumed,
                    [](const char* s, char** e, locale_t l) { return strtof_l(s, e, l); });
}

int scanDouble(std::string_view text, double& value, std::size_t* consumed) {
    return scanReal(text, value, consumed,
                    [](const char* s, char** e, locale_t l) { return strtod_l(s, e, l); });
}

// Returns a view into the caller's text, which must outlive it; all-blank text gives an empty
// view.
std::string_view trimSpace(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Vertical tabs and form feeds stay, unlike in trimSpace.
std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view Blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

int scanWord(std::string_view text, std::size_t maxChars, std::string_view& word,
             std::size_t* consumed) {
    if (consumed != nullptr)
        *consumed = 0;
    const std::size_t start = skipSpace(text);
    std::size_t end = start;
    // A longer word is split, not refused: "abcdef" with maxChars 4 gives "abcd" and leaves "ef"
    // for the next scan. With maxChars 0 nothing is converted.
    while (end < text.size() && end - start < maxChars && !isSpace(text[end]))
        ++end;
    if (end == start)
        return 0;
    word = text.substr(start, end - start);
    if (consumed != nullptr)
        *consumed = end;
    return 1;
}

} // namespace scan
