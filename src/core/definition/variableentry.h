#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

// Kind codes of variable rows. A row may hold any 8-bit code (rows are also read from
// calibration files); the named ones are those a definition declares.
enum class VariableKind : std::uint8_t {
    I8 = 0,
    I16 = 1,
    I32 = 2,
    S8 = 3,
    S16 = 4,
    S32 = 5,
    F32 = 8,
    Str = 16,  // string header row, declared "STR", listed "pSTR"; its text is the next row
    T8 = 32,   // table of 8-bit cells
    T16 = 33,  // table of 16-bit cells
    Text = 255 // text row: its name holds a string's text; listed "STR"
};

// I8, I16 and I32: the kinds integer lookups and assignments accept.
constexpr bool isIntegerKind(VariableKind k) {
    return k == VariableKind::I8 || k == VariableKind::I16 || k == VariableKind::I32;
}
constexpr bool isTableKind(VariableKind k) {
    return k == VariableKind::T8 || k == VariableKind::T16;
}
// Bytes per controller cell of a table kind unless its declaration says otherwise.
constexpr std::uint8_t defaultCellWidth(VariableKind k) {
    return k == VariableKind::T8 ? 1 : 2;
}

// Kind of a declared type word ("I8", "I16", ...); any other word is I8.
VariableKind kindFromTypeWord(std::string_view word);
// The type name a listing shows for a kind; empty for codes that are not kinds.
std::string_view listedTypeName(VariableKind kind);
// How far AUTO addressing moves past a variable of this kind.
std::uint16_t autoAddressSize(VariableKind kind);

// The value bytes of a table row.
struct TableDescriptor {
    std::uint16_t nvmStart = 0xFFFF; // NVM start address of cell 0; 0xFFFF = none
    std::uint8_t cells = 10;
    std::uint8_t width = 1; // bytes per cell on the controller: 1 (T8) or 2 (T16)
};

// One row of the variable table.
struct VariableEntry {
    // The 4 value bytes as a little-endian number: an integer (low 8/16 bits meaningful for
    // I8/I16 and S8/S16), a float's IEEE-754 bits (F32) or a TableDescriptor (T8/T16: start
    // address in bits 0-15, cells in 16-23, width in 24-31).
    std::uint32_t value = 0;
    // Controller address, or for a table row its index in the TableStore; 0xFFFF = not
    // declared by the current definition.
    std::uint16_t address = 0xFFFF;
    VariableKind kind = VariableKind::I8;
    std::uint8_t count = 0; // the number given in the declaration
    std::string name;

    float floatValue() const { return std::bit_cast<float>(value); }
    void setFloatValue(float f) { value = std::bit_cast<std::uint32_t>(f); }

    TableDescriptor table() const {
        return {static_cast<std::uint16_t>(value & 0xFFFFu),
                static_cast<std::uint8_t>((value >> 16) & 0xFFu),
                static_cast<std::uint8_t>(value >> 24)};
    }
    void setTable(const TableDescriptor& d) {
        value = d.nvmStart | (std::uint32_t{d.cells} << 16) | (std::uint32_t{d.width} << 24);
    }

    bool operator==(const VariableEntry&) const = default;
};
