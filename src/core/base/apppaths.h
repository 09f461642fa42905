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

// Whether `appDir` is the data directory of an installed program, <prefix>/share/torquill, as
// opposed to data beside the executable (the build tree, an unpacked portable copy). An
// installed program keeps the user's files out of it even where the prefix is writable.
bool isInstalledAppDir(const std::string& appDir);

// The settings file: `overrideFile` when given, else Torquill.INI in the application
// directory when that is writable and not installed, else
// $XDG_CONFIG_HOME/Torquill/Torquill.INI (~/.config/Torquill; the directory is created).
std::string resolveSettingsFile(const std::string& overrideFile, const std::string& appDir);

// The user's documents directory: XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs when
// that directory exists, else $HOME/Documents when it exists, else $HOME.
std::string documentsDirectory();

// The program's folder for the user's files, created when missing: Torquill in the
// XDG_DOCUMENTS_DIR of user-dirs.dirs when that exists, else $HOME/Documents/Torquill. The
// documents directory itself when the folder cannot be created.
std::string userFilesDirectory();

// Where diagnostic reports are written: the application directory when it is writable and
// not installed, else userFilesDirectory().
std::string reportDirectory(const std::string& appDir);

// Where live data logs are written: `workingDir` (normally the current directory) unless it
// is the home directory (a program started from the desktop's menu) or not writable, then
// userFilesDirectory().
std::string liveLogDirectory(const std::string& workingDir);

// "<appDir>/PID<deviceType>/<firmwareVersion>".
std::string productDirectory(const std::string& appDir, int deviceType, int firmwareVersion);

// A file name read from a file: cut after its last '\' or '/'.
std::string baseName(const std::string& name);

// Directory part of a path (up to its last '/'); empty when there is none.
std::string directoryOf(const std::string& path);

} // namespace AppPaths
