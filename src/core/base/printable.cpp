/*
 * Copies bytes 0x20 to 0x7E unchanged and escapes the others, so a line feed becomes \x0A.
 */
#include "base/printable.h"

std::string PrintableBytes(std::string_view bytes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // A signed char would give a negative index into Hex.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            text += c;
            continue;
        }
        text += "\\x";
        text += Hex[b >> 4];
        text += Hex[b & 0x0F];
    }
    return text;
}
