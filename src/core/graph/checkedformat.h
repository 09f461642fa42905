#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// printf-style formatting of a format text that comes from a file, with a fixed list of
// arguments. Every conversion is checked against the type of the argument it would consume
// before anything is formatted, so a wrong or hostile format can never read a wrong argument.

enum class FormatArgType { Text, Real, Integer };

struct FormatArg {
    FormatArgType type = FormatArgType::Integer;
    const char* text = "";
    double real = 0.0;
    int integer = 0;

    static FormatArg Text(const char* t) { return {FormatArgType::Text, t, 0.0, 0}; }
    static FormatArg Real(double v) { return {FormatArgType::Real, "", v, 0}; }
    static FormatArg Integer(int v) { return {FormatArgType::Integer, "", 0.0, v}; }
};

// Formats `format` with `args` into `out` (size > 0), cutting the result to fit. Accepted
// conversions: "%%"; for a text argument "s"; for a real "f F e E g G a A" (optionally with
// "l"); for an integer "d i u o x X c" (optionally with "h" or "hh"); each with the flags
// "-+ #0", a width and a precision of at most three digits. A conversion of any other kind,
// '*' widths, positional arguments or more conversions than arguments make the result false
// and `out` empty. Arguments need not all be used.
bool FormatChecked(char* out, std::size_t size, std::string_view format,
                   std::span<const FormatArg> args);
