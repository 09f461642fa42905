#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Wire conventions of the controller's monitor, shared by the PC side (CXCU_Monitor) and the
// virtual controller.
namespace MonitorWire {

inline constexpr char Confirm = 'c';          // work done
inline constexpr std::uint8_t Abandon = 0x77; // a raw 'w': abandons a flash command
inline constexpr std::uint8_t EscapeLead = 0xFE;
inline constexpr std::uint8_t BlockTrailer = 0x77;
inline constexpr const char* StopStream = "s0000";
inline constexpr int StopStreamBytes = 5;

// Block data escapes: 0x00 -> FE 01, 0xFE -> FE 02, 0x77 -> FE 03.
void appendEscaped(std::vector<std::uint8_t>& out, std::uint8_t value);
// The byte an escape code (the byte after FE) stands for, or -1 for a bad code.
int unescapeCode(std::uint8_t code);

// Address widths: mode 0 two hex digits (up to 0xFF), 1 three (0xFFF), 2 four (0xFFFF).
// Returns false for any other mode. Negative addresses are sent as 0, larger ones clamped.
bool formatAddress(int mode, int address, std::string& text);
int addressDigits(int mode); // 0 for an undefined mode

// Address width of the RAM commands ('f', 'n') and the block commands for an NVM type.
int ramAddressingModeFor(int nvmType);
inline constexpr int LAddressingMode = 1;  // command 'l'
inline constexpr int EIAddressingMode = 0; // commands 'e' and 'i'
// Digits of the RAM address in a block command header ('d', 'u'): 4 in RAM mode 2, else 3.
inline int blockAddressDigits(int ramMode) {
    return ramMode == 2 ? 4 : 3;
}
// What a block command's header adds to the block sum: the letter, both bytes of the RAM
// address and the count - 1 byte.
inline std::uint16_t blockHeaderSum(char letter, int address, int n) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(letter) + (address >> 8) +
                                      (address & 0xFF) + n);
}

inline constexpr int PageRegister = 0x44;        // MEHIADR: EEPROM page of the 'e' commands
inline constexpr int TableSelectRegister = 0x45; // EEHIADR

} // namespace MonitorWire
