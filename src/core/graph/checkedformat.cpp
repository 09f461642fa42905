#include "graph/checkedformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool isFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One parsed conversion: its text ("%-8.3f") and how much of the format it takes.
struct Conversion {
    char spec[24];
    std::size_t length = 0; // characters of the format consumed, '%' included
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
    while (i < format.size() && isFlag(format[i]))
        if (!take(format[i++]))
            return false;
    int digits = 0;
    while (i < format.size() && isDigit(format[i])) {
        if (++digits > 3 || !take(format[i++]))
            return false;
    }
    if (i < format.size() && format[i] == '.') {
        if (!take(format[i++]))
            return false;
        digits = 0;
        while (i < format.size() && isDigit(format[i])) {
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
        i += conv.length;
    }
    out[used] = '\0';
    return true;
}
