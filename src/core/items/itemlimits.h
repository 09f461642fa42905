#pragma once

#include <cstddef>

// Fixed capacities of data items.
namespace ItemLimits {

// Data items kept by the live engine and by the CSV export.
inline constexpr std::size_t MaxDataItems = 100;
// Enumerated texts per item and their length.
inline constexpr std::size_t MaxEnumTexts = 12;
inline constexpr std::size_t EnumTextLength = 9;
// Characters of an error or enumerated text that reach a display or a CSV cell.
inline constexpr std::size_t ShownTextLength = 6;
inline constexpr std::size_t CrosshairModeLength = 10;
// The slot of an item that is not shown (on the dashboard) or not logged.
inline constexpr int NoSlot = -100000;

} // namespace ItemLimits
