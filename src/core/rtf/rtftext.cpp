/*
 * Turns the bytes of a text into characters and characters into UTF-8, and tells whether a text is
 * UTF-8 already. DecodeByte() yields a code point that AppendUtf8() can store, with U+FFFD
 * standing in for what has no character. The functions share no state and can be called in any
 * order.
 */
#include "rtf/rtftext.h"

namespace rtf {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

void AppendUtf8(std::string& out, char32_t c) {
    // The replacement happens before the length is chosen, so U+FFFD is encoded by the three-byte
    // branch like other characters of its range.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = ReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Example: U+20AC splits into 0x2, 0x02 and 0x2C and becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t DecodeByte(std::uint8_t byte, int charset) {
    if (charset == SymbolCharset && byte == 0xB7)
        return Bullet;
    // Only 0x80 to 0x9F need the table, as Windows-1252 equals Latin-1 elsewhere: 0x80 gives
    // U+20AC, while 0xE9 stays U+00E9.
    if (byte >= 0x80 && byte < 0xA0) {
        const char16_t c = Cp1252High[byte - 0x80];
        return c != 0 ? c : ReplacementCharacter;
    }
    return byte;
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t extra = 0;
        char32_t c = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            // Leads 0xC0 and 0xC1 could only start overlong forms, so they fall to the rejecting
            // branch below, as do stray continuation bytes and leads above 0xF4.
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0x80) {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; this test also covers the reads in
        // the loop.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<std::uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (b & 0x3F);
        }
        const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        // The lead byte alone does not rule out overlong forms, surrogates or values past the end
        // of Unicode: E0 80 80 decodes to 0, below the minimum of 0x800, and ED A0 80 to the
        // surrogate D800.
        if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace rtf
