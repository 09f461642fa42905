#pragma once

#include <cstdint>

// The three states of a colour-state indicator (the dashboard item configuration's buttons:
// 0 not shown, 1 gauge, 2 line) and their colours, 0x00BBGGRR.
namespace ColourState {

inline constexpr int StateCount = 3;
inline constexpr std::uint32_t TextColour = 0xFFFFFF;
// Dark grey, green, blue.
inline constexpr std::uint32_t Backgrounds[StateCount] = {0x323232, 0x009600, 0x960000};

// The state after a click: 0, 1, 2, 0, ... (a state outside 0..2 goes to 0).
constexpr int Next(int state) {
    return state >= 0 && state < StateCount - 1 ? state + 1 : 0;
}
// A state's background; a state outside 0..2 shows as 0.
constexpr std::uint32_t Background(int state) {
    return Backgrounds[state >= 0 && state < StateCount ? state : 0];
}

} // namespace ColourState
