/*
 * Turns a data item's raw and computed value into the text to display. Streaming, Polled and
 * LogCell first test raw, not the formula's value, against the limits, each in its own number
 * type, and return the shortened error text when it lies outside. Otherwise they share ByKind,
 * which picks the text by item kind.
 */
#include "items/itemtext.h"

#include "graph/checkedformat.h"

#include <cmath>

namespace ItemText {

// The high four bits choose the group and the low four, plus one, the number: 0x43 and 0x53 both
// give "M4", 0x92 gives "D3".
std::string gearPositionText(std::uint8_t b) {
    const unsigned high = b & 0xF0u;
    const unsigned n = (b & 0x0Fu) + 1;
    switch (high) {
    case 0x00:
        return "Park";
    case 0x10:
        return "N";
    case 0x20:
        return "Rev";
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x70:
        return "M" + std::to_string(n);
    case 0x80:
    case 0x90:
    case 0xA0:
        return "D" + std::to_string(n);
    default:
        return "Err";
    }
}

namespace {

constexpr std::size_t FormattedTextSize = 128;

std::string formatted(const std::string& format, const FormatArg& arg) {
    char text[FormattedTextSize];
    if (!FormatChecked(text, sizeof text, format, std::span<const FormatArg>(&arg, 1)))
        return {};
    return text;
}

} // namespace

std::string Shown(std::string_view text) {
    return std::string(text.substr(0, ItemLimits::ShownTextLength));
}

std::string ByKind(const DataItemBlock& item, std::int32_t raw, double x) {
    switch (item.kind) {
    case EnumeratedText: {
        const double index = std::trunc(x);
        // Written so that NaN fails too, and tested before the cast, which is undefined for values
        // outside the target type. 2.9 selects text 2, and -0.4 truncates to zero and selects text
        // 0.
        if (!(index >= 0.0 && index < static_cast<double>(item.enumTexts.size())))
            return {};
        return Shown(item.enumTexts[static_cast<std::size_t>(index)]);
    }
    case PRNDLDisplay:
        return gearPositionText(static_cast<std::uint8_t>(raw & 0xFF));
    case IntegerValue:
        return formatted(item.outputFormat, FormatArg::Integer(raw));
    default:
        return formatted(item.outputFormat, FormatArg::Real(x));
    }
}

// With limits 0 and 255, raw -1 passes both tests and is shown by kind. With 10 and 255 it counts
// as about 4.29 billion unsigned and gives the maximum error text.
std::string Streaming(const DataItemBlock& item, std::int32_t raw, double x) {
    const float u = static_cast<float>(static_cast<std::uint32_t>(raw));
    const float s = static_cast<float>(raw);
    const float min = item.minValue;
    const float max = item.maxValue;
    if (min > u || (min < 0.0f && min > s))
        return Shown(item.minErrorText);
    if ((min > 0.0f && u > max) || s > max)
        return Shown(item.maxErrorText);
    return ByKind(item, raw, x);
}

std::string Polled(const DataItemBlock& item, std::int32_t raw, double x) {
    const auto s = static_cast<float>(raw);
    if (item.minValue > s)
        return Shown(item.minErrorText);
    if (s > item.maxValue)
        return Shown(item.maxErrorText);
    return ByKind(item, raw, x);
}

// Double holds every 32-bit raw exactly: 16777217 exceeds a maximum of 16777216 here, while as a
// float it would round down to the limit.
std::string LogCell(const DataItemBlock& item, std::int32_t raw, double x) {
    const auto r = static_cast<double>(raw);
    if (static_cast<double>(item.minValue) > r)
        return Shown(item.minErrorText);
    if (r > static_cast<double>(item.maxValue))
        return Shown(item.maxErrorText);
    return ByKind(item, raw, x);
}

// Uses the same comparisons as Polled, so keep the two in step.
bool OutOfRange(const DataItemBlock& item, std::int32_t raw) {
    const auto s = static_cast<float>(raw);
    return item.minValue > s || s > item.maxValue;
}

} // namespace ItemText
