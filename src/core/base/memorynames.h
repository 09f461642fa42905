#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The controller's named memory locations, as definition formulas name them: RAM addresses
// for memory reads (M:) and LiveAddress codes for values in live frames (D:, U:, L:). A
// LiveAddress is a 16-bit code: bits 0 to 13 the byte offset, bit 14 alone 16 bits, bit 15
// alone 32 bits, little-endian; neither bit: one byte.
namespace MemoryNames {

struct RamName {
    const char* name;
    int address;
};
const std::vector<RamName>& table();

// Bytes of live frames a LiveAddress can point into (four 64-byte frames).
inline constexpr std::size_t LiveBufferBytes = 256;

// The code of a name, compared case-insensitively, or of "\<number>" (decimal, 0x hex or
// 0 octal, taken as 16 bits); 0 when the name is unknown.
int addressOf(std::string_view name);

// The live value `name` decoded from `bytes` (sign-extended when asked); 0 when it does not
// lie inside them or inside the live buffer.
std::int32_t liveValueIn(std::string_view name, bool isSigned, std::span<const std::uint8_t> bytes);
// The same for a LiveAddress code (as addressOf gives it).
std::int32_t liveValueAt(int code, bool isSigned, std::span<const std::uint8_t> bytes);

} // namespace MemoryNames
