#pragma once

#include <string>

class SettingsStore;

// Where the chosen serial port is kept in the settings file. The key keeps its historical
// name; its value is the device path of the port (e.g. /dev/ttyUSB0 or a pty path). An
// empty value or "0" means that no port has been chosen.
namespace CommSettings {

inline constexpr const char* Section = "Communication Settings";
inline constexpr const char* PortKey = "COMPortNumber";

// The chosen port's path, or empty when none is chosen (also without a settings store).
std::string readPortPath(const SettingsStore* settings);
// Stores `path`; an empty path stores "0" (none chosen).
bool writePortPath(SettingsStore& settings, const std::string& path);

} // namespace CommSettings
