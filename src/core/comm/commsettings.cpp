/*
 * Translates between the stored port entry and a device path, with "0" standing for no port in
 * both directions.
 */
#include "comm/commsettings.h"

#include "base/settingsstore.h"

namespace CommSettings {

std::string readPortPath(const SettingsStore* settings) {
    if (settings == nullptr)
        return {};
    std::string value = settings->getString(Section, PortKey, "0");
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // A blank-only value has already returned, so both searches find a character: " /dev/ttyS0 "
    // becomes "/dev/ttyS0".
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    return value == "0" ? std::string{} : value;
}

bool writePortPath(SettingsStore& settings, const std::string& path) {
    return settings.writeString(Section, PortKey, path.empty() ? std::string("0") : path);
}

} // namespace CommSettings
