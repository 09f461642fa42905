/*
 * Decides whether the limits in a definition admit a connected controller, and words the message
 * for when they do not. Limits are parsed from text into optional numbers, and one that is absent
 * or unreadable skips its check instead of refusing.
 */
#include "document/controllermatch.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Trims spaces, then the whole rest must be a decimal integer: " 12 " gives 12, while "12a", "+5",
// an empty text or a value too large for long give nothing.
std::optional<long> number(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "major.minor" (a missing minor reads as 0).
std::optional<std::pair<long, long>> version(std::string_view text) {
    // Without a dot, substr takes the whole text: "4" becomes {4, 0}. "4." and "1.2.3" give
    // nothing, as "" and "2.3" are not integers.
    const std::size_t dot = text.find('.');
    const std::optional<long> major = number(text.substr(0, dot));
    if (!major)
        return std::nullopt;
    if (dot == std::string_view::npos)
        return std::pair{*major, 0L};
    const std::optional<long> minor = number(text.substr(dot + 1));
    if (!minor)
        return std::nullopt;
    return std::pair{*major, *minor};
}

} // namespace

namespace ControllerMatch {

bool admits(const ApplicationIdentity& definition, const IdentificationRecord& controller) {
    if (const auto product = number(definition.prodId);
        product && *product != controller.DeviceType)
        return false;
    const std::pair<long, long> firmware{controller.FirmwareVersion,
                                         controller.FirmwareVersionMinor};
    // Pairs compare the major first, then the minor as a number, so 2.10 is above 2.9. Both ends
    // are inclusive; a maximum of "3" means 3.0 and refuses 3.1.
    if (const auto low = version(definition.minFwVer); low && firmware < *low)
        return false;
    if (const auto high = version(definition.maxFwVer); high && firmware > *high)
        return false;
    if (const auto hardware = number(definition.minHwVer);
        hardware && controller.HardwareVersion < *hardware)
        return false;
    return true;
}

std::string mismatchText(const std::string& calibrationProduct, const std::string& transmissionType,
                         const std::string& controllerName,
                         const IdentificationRecord& controller) {
    std::string text = "This calibration was made for the " + calibrationProduct;
    if (!transmissionType.empty())
        text += " (" + transmissionType + ")";
    text += ", but the connected controller is the " + controllerName + " (product " +
            std::to_string(controller.DeviceType) + ", firmware " +
            std::to_string(controller.FirmwareVersion) + "." +
            std::to_string(controller.FirmwareVersionMinor) +
            "). Read the calibration from this controller (File > Read Calibration from "
            "Controller), or open a calibration made for it.";
    return text;
}

} // namespace ControllerMatch
