#pragma once

#include <string>

// Where the program's files live: the application directory (the data files delivered
// beside the program), the settings file and the product directories.
namespace AppPaths {

// Full path of the running executable; empty when it cannot be found.
std::string executablePath();

// The application directory: `overrideDir` when given, else $TORQUILL_APP_DIR, else the
// executable's directory when it holds the data files, else <executable's directory>/../
// share/torquill when that holds them (an installed tree), else the data directory of the
// configured install prefix.
std::string resolveAppDir(const std::string& overrideDir, const std::string& executable);

// The settings file: `overrideFile` when given, else Torquill.INI in the application
// directory when that is writable, else $XDG_CONFIG_HOME/Torquill/Torquill.INI (created).
std::string resolveSettingsFile(const std::string& overrideFile, const std::string& appDir);

// The user's documents directory: XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs when
// that directory exists, else $HOME/Documents when it exists, else $HOME.
std::string documentsDirectory();

// Where diagnostic reports are written: the application directory when it is writable, else
// the user's documents directory.
std::string reportDirectory(const std::string& appDir);

// "<appDir>/PID<deviceType>/<firmwareVersion>".
std::string productDirectory(const std::string& appDir, int deviceType, int firmwareVersion);

// A file name read from a file: cut after its last '\' or '/'.
std::string baseName(const std::string& name);

// Directory part of a path (up to its last '/'); empty when there is none.
std::string directoryOf(const std::string& path);

} // namespace AppPaths
