#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Character helpers of the RTF reader.
namespace rtf {

inline constexpr char32_t LineSeparator = 0x2028;
inline constexpr char32_t Bullet = 0x2022;
inline constexpr char32_t ReplacementCharacter = 0xFFFD;
inline constexpr int SymbolCharset = 2;

// Appends `c` as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// The character a byte stands for in a font of `charset`: Windows-1252 for text fonts,
// the bullet for 0xB7 of a symbol font.
char32_t DecodeByte(std::uint8_t byte, int charset);

// Whether `text` is valid UTF-8.
bool IsUtf8(std::string_view text);

} // namespace rtf
