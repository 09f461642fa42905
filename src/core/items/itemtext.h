#pragma once

#include "items/dataitems.h"

#include <cstdint>
#include <string>
#include <string_view>

// The display texts of a data item's value. `raw` is what SubstituteReferences returned (the
// last live value read), `x` the formula's value. Output formats come from the definition and
// are checked against their argument: a format that does not fit gives an empty text.
namespace ItemText {

// "Park", "N", "Rev", "M<n>", "D<n>" or "Err" for a gear position byte.
std::string gearPositionText(std::uint8_t b);

// The first characters of an error or enumerated text that are shown.
std::string Shown(std::string_view text);

// The value text by kind: 0 x with the output format, 1 enumerated text number x (truncated;
// empty outside the texts), 2 the gear position of the low byte of raw, 3 raw as an integer
// with the output format.
std::string ByKind(const DataItemBlock& item, std::int32_t raw, double x);

// Streaming update: the limits compare raw read as unsigned and as signed.
std::string Streaming(const DataItemBlock& item, std::int32_t raw, double x);
// Polling step: the limits compare raw as a signed number.
std::string Polled(const DataItemBlock& item, std::int32_t raw, double x);
// A CSV cell of a log record: the limits compare raw as a floating-point number.
std::string LogCell(const DataItemBlock& item, std::int32_t raw, double x);

// Whether a live sample lies outside the item's limits (raw as a signed number).
bool OutOfRange(const DataItemBlock& item, std::int32_t raw);

} // namespace ItemText
