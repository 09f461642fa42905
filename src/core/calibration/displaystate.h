#pragma once

#include "calibration/calibrationlimits.h"

#include <array>
#include <cstdint>

// The two display-state records of the tuning view that calibration files carry. Only a few
// bytes of the second record have a meaning here: the visible flags of the traces and the
// link mode flag; every other byte is carried through unchanged.
struct DisplayState {
    static constexpr std::size_t TraceVisibleOffset = 51; // record 2: one byte per trace
    static constexpr std::size_t LinkModeOffset = 152;    // record 2

    std::array<std::uint8_t, DisplayRecord1Bytes> record1{};
    std::array<std::uint8_t, DisplayRecord2Bytes> record2{};

    // A new calibration's state: both records zero, traces 0 and 1 shown, link mode on.
    void Reset();

    bool traceVisible(int trace) const {
        return validTrace(trace) && record2[TraceVisibleOffset + trace] != 0;
    }
    void setTraceVisible(int trace, bool visible) {
        if (validTrace(trace))
            record2[TraceVisibleOffset + trace] = visible ? 1 : 0;
    }
    bool linkMode() const { return record2[LinkModeOffset] != 0; }
    void setLinkMode(bool on) { record2[LinkModeOffset] = on ? 1 : 0; }

    bool operator==(const DisplayState&) const = default;

private:
    static constexpr bool validTrace(int trace) { return trace >= 0 && trace < MaxTraces; }
};
