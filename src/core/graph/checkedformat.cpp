#include "graph/checkedformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool isFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One parsed conversion: its text ("%-8.3f"), its parts and how much of the format it takes.
struct Conversion {
    char spec[24];
    std::size_t length = 0;  // characters of the format consumed, '%' included
    bool left = false;       // flag "-"
    bool zeros = false;      // flag "0"
    bool otherFlags = false; // "+", " " or "#"
    int width = 0;
    int precision = -1; // none
    int h = 0;
    char type = 0;
};

// Parses the conversion that starts at format[pos] == '%' and checks it against `type`.
bool parseConversion(std::string_view format, std::size_t pos, FormatArgType type,
                     Conversion& conv) {
    std::size_t i = pos + 1;
    std::size_t n = 0;
    conv.spec[n++] = '%';
    auto take = [&](char c) {
        if (n + 2 > sizeof conv.spec)
            return false;
        conv.spec[n++] = c;
        return true;
    };
    while (i < format.size() && isFlag(format[i])) {
        const char flag = format[i];
        conv.left = conv.left || flag == '-';
        conv.zeros = conv.zeros || flag == '0';
        conv.otherFlags = conv.otherFlags || (flag != '-' && flag != '0');
        if (!take(format[i++]))
            return false;
    }
    int digits = 0;
    while (i < format.size() && isDigit(format[i])) {
        conv.width = 10 * conv.width + (format[i] - '0');
        if (++digits > 3 || !take(format[i++]))
            return false;
    }
    if (i < format.size() && format[i] == '.') {
        if (!take(format[i++]))
            return false;
        conv.precision = 0;
        digits = 0;
        while (i < format.size() && isDigit(format[i])) {
            conv.precision = 10 * conv.precision + (format[i] - '0');
            if (++digits > 3 || !take(format[i++]))
                return false;
        }
    }
    // "h" and "hh" narrow an int as printf does; "l" does nothing for a double.
    int h = 0;
    int l = 0;
    while (i < format.size() && (format[i] == 'h' || format[i] == 'l')) {
        (format[i] == 'h' ? h : l)++;
        if (!take(format[i++]))
            return false;
    }
    if (i >= format.size())
        return false;
    const char c = format[i++];
    bool ok = false;
    switch (type) {
    case FormatArgType::Text:
        ok = c == 's' && h == 0 && l == 0;
        break;
    case FormatArgType::Real:
        ok = std::strchr("fFeEgGaA", c) != nullptr && h == 0 && l <= 1;
        break;
    case FormatArgType::Integer:
        ok = std::strchr("diuoxXc", c) != nullptr && h <= 2 && l == 0;
        break;
    }
    if (!ok || !take(c))
        return false;
    conv.spec[n] = '\0';
    conv.length = i - pos;
    conv.h = h;
    conv.type = c;
    return true;
}

// Room for the text of a conversion formatted without printf: the 309 integer digits of the
// largest double and a precision of up to 999 digits; a width (up to 999) pads only a shorter
// text.
constexpr std::size_t DirectTextSize = 1400;

// Puts `text` (`length` characters) into `dest` as snprintf does: cut to `room` - 1 characters
// and ended by a NUL. The length of the whole text, as snprintf returns it.
int placed(const char* text, std::size_t length, char* dest, std::size_t room) {
    const std::size_t kept = std::min(length, room - 1);
    std::memcpy(dest, text, kept);
    dest[kept] = '\0';
    return static_cast<int>(length);
}

// Pads the number text[0, end) to the conversion's width: spaces before it, after it with "-",
// or zeros after its sign with "0".
std::size_t padded(const Conversion& conv, char* text, std::size_t end) {
    const auto width = static_cast<std::size_t>(conv.width);
    if (end >= width)
        return end;
    const std::size_t fill = width - end;
    if (conv.left) {
        std::memset(text + end, ' ', fill);
    } else {
        const std::size_t sign = conv.zeros && text[0] == '-' ? 1 : 0;
        std::memmove(text + sign + fill, text + sign, end - sign);
        std::memset(text + sign, conv.zeros ? '0' : ' ', fill);
    }
    return width;
}

// printf's "%.*f": a whole number below 2^53 is its digits and `precision` zeros (the sign of
// -0.0 included), every other number std::to_chars'.
std::to_chars_result fixedText(char* text, char* last, double x, int precision) {
    if (std::trunc(x) != x || !(std::fabs(x) < 9007199254740992.0))
        return std::to_chars(text, last, x, std::chars_format::fixed, precision);
    char* at = text;
    if (std::signbit(x))
        *at++ = '-';
    std::to_chars_result r = std::to_chars(at, last, static_cast<std::uint64_t>(std::fabs(x)));
    if (precision > 0 && r.ec == std::errc{}) {
        *r.ptr++ = '.';
        std::memset(r.ptr, '0', static_cast<std::size_t>(precision));
        r.ptr += precision;
    }
    return r;
}

// The conversions used most, formatted without printf where the text is the same: a real by
// "f" (std::to_chars with a precision is specified as printf's "%.*f", nan and inf included)
// with the flag "-"; an integer by "d i u x X" with the flags "-" and "0" and no precision.
// False for every other conversion, which printf then formats.
bool formatDirect(const Conversion& conv, const FormatArg& a, char* dest, std::size_t room,
                  int& produced) {
    if (conv.otherFlags)
        return false;
    char text[DirectTextSize];
    char* const last = text + DirectTextSize;
    std::to_chars_result r{};
    if (a.type == FormatArgType::Real && conv.type == 'f' && !conv.zeros) {
        r = fixedText(text, last, a.real, conv.precision < 0 ? 6 : conv.precision);
    } else if (a.type == FormatArgType::Integer && conv.precision < 0 && conv.h == 0) {
        const auto u = static_cast<unsigned>(a.integer);
        switch (conv.type) {
        case 'd':
        case 'i':
            r = std::to_chars(text, last, a.integer);
            break;
        case 'u':
            r = std::to_chars(text, last, u);
            break;
        case 'x':
        case 'X':
            r = std::to_chars(text, last, u, 16);
            if (conv.type == 'X' && r.ec == std::errc{})
                std::transform(text, r.ptr, text, [](char c) {
                    return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
                });
            break;
        default:
            return false;
        }
    } else {
        return false;
    }
    if (r.ec != std::errc{})
        return false;
    const std::size_t end = padded(conv, text, static_cast<std::size_t>(r.ptr - text));
    produced = placed(text, end, dest, room);
    return true;
}

} // namespace

bool FormatChecked(char* out, std::size_t size, std::string_view format,
                   std::span<const FormatArg> args) {
    if (size == 0)
        return false;
    out[0] = '\0';
    std::size_t used = 0; // characters written, kept below size
    auto append = [&](int produced) {
        if (produced > 0)
            used = std::min(size - 1, used + static_cast<std::size_t>(produced));
    };
    std::size_t next = 0; // next argument
    std::size_t i = 0;
    while (i < format.size() && format[i] != '\0') {
        if (format[i] != '%') {
            if (used + 1 < size)
                out[used++] = format[i];
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            if (used + 1 < size)
                out[used++] = '%';
            i += 2;
            continue;
        }
        Conversion conv;
        if (next >= args.size() || !parseConversion(format, i, args[next].type, conv)) {
            out[0] = '\0';
            return false;
        }
        out[used] = '\0';
        const FormatArg& a = args[next++];
        char* dest = out + used;
        const std::size_t room = size - used;
        i += conv.length;
        int produced = 0;
        if (formatDirect(conv, a, dest, room, produced)) {
            append(produced);
            continue;
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        switch (a.type) {
        case FormatArgType::Text:
            append(std::snprintf(dest, room, conv.spec, a.text ? a.text : ""));
            break;
        case FormatArgType::Real:
            append(std::snprintf(dest, room, conv.spec, a.real));
            break;
        case FormatArgType::Integer:
            append(std::snprintf(dest, room, conv.spec, a.integer));
            break;
        }
#pragma GCC diagnostic pop
    }
    out[used] = '\0';
    return true;
}
