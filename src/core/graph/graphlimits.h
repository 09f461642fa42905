#pragma once

#include <cstddef>
#include <cstdint>

// Fixed capacities and sizes of the graph engine and of its two owners.

// The tuning view: one trace per calibration table, one point per table cell.
inline constexpr std::int16_t kTuningTraceCount = 100;
inline constexpr std::uint16_t kTuningPointCount = 10;

// The data viewer: one trace per plotted data item, one column per plotted sample.
inline constexpr std::int16_t kViewerTraceCount = 50;
inline constexpr std::uint16_t kViewerPointCount = 200;

// Text lengths kept per trace and per column (characters, without the terminator).
inline constexpr std::size_t kGraphTraceNameLength = 30;
inline constexpr std::size_t kGraphCallOutFormatLength = 80;
inline constexpr std::size_t kGraphXLabelLength = 8;

// Buffer of one formatted call-out text, terminator included; longer texts are cut.
inline constexpr std::size_t kGraphCallOutTextSize = 100;

// Buffer of one vertical axis label, terminator included.
inline constexpr std::size_t kGraphAxisLabelSize = 32;

// Default trace colours repeat with this period.
inline constexpr int kGraphPaletteSize = 20;
