#pragma once

#include <cstddef>
#include <cstdint>

// Fixed capacities and sentinels of the definition reader and the variable table.

// Rows of the variable table.
inline constexpr std::size_t MaxVariables = 4096;
// Tables of the table store, and the signed 16-bit cells of each.
inline constexpr int MaxTables = 100;
inline constexpr int CellsPerTable = 10;
// Entries of the store formula list and of the load formula list.
inline constexpr std::size_t MaxFormulas = 40;

// Keys, block keywords and value-list tags are cut to this many characters before searching.
inline constexpr std::size_t MaxKeyLength = 50;
// Lengths the logical-name readers cut to.
inline constexpr std::size_t MaxLogicalNameLength = 50;
inline constexpr std::size_t MaxDisplayNameLength = 80;
// PeekApplicationID: line length read at once and the lengths of its three outputs.
inline constexpr std::size_t PeekLineLength = 299;
inline constexpr std::size_t PeekLogicalNameLength = 50;
inline constexpr std::size_t PeekTransmissionTypeLength = 60;
inline constexpr std::size_t PeekDescriptionLength = 300;

// Largest definition file that is loaded. Real definitions are well under 1 MiB; anything
// larger is refused before it is read in full, so a stray or hostile file cannot take memory.
inline constexpr std::size_t MaxDefinitionFileSize = 16u * 1024u * 1024u;

// "No default" markers of the entry readers.
inline constexpr std::int32_t NoDefault = INT32_MIN; // 0x80000000
inline constexpr float NoDefaultFloat = -1000000.0f;

// Address of a row that the current definition does not declare.
inline constexpr std::uint16_t NoAddress = 0xFFFF;
