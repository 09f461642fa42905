#include "base/apppaths.h"

#include "base/inputfile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace AppPaths {

std::string executablePath() {
    std::error_code ec;
    // The kernel keeps this link, so the result depends neither on argv[0] nor on the current
    // directory.
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

namespace {

// A directory holds the data files when the default product directory is in it.
bool holdsDataFiles(const std::string& dir) {
    std::error_code ec;
    // Without the empty check the probe would become the relative path "PID4" and look in the
    // current directory.
    return !dir.empty() && fs::is_directory(fs::path(dir) / "PID4", ec);
}

// Unset and set to nothing look the same to callers, so both fall through to the next candidate.
std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// $HOME, else the home directory of the user's account (a program started without HOME).
std::string homeDirectory() {
    if (std::string home = envOrEmpty("HOME"); !home.empty())
        return home;
    const passwd* account = ::getpwuid(::getuid());
    return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

} // namespace

std::string resolveAppDir(const std::string& overrideDir, const std::string& executable) {
    if (!overrideDir.empty())
        return overrideDir;
    if (std::string env = envOrEmpty("TORQUILL_APP_DIR"); !env.empty())
        return env;
    const std::string exeDir = directoryOf(executable);
    if (holdsDataFiles(exeDir))
        return exeDir;
    // An installed program finds its data beside its bin/ directory, wherever the tree was
    // installed (a prefix given at install time differs from the one it was built for).
    if (!exeDir.empty()) {
        // For /usr/local/bin/x, exeDir is /usr/local/bin and the candidate is
        // /usr/local/share/torquill.
        const std::string installed = directoryOf(exeDir) + "/share/torquill";
        if (holdsDataFiles(installed))
            return installed;
    }
    // The last resort is returned without a probe, so the directory may not exist.
    return TORQUILL_INSTALL_DATADIR;
}

bool isInstalledAppDir(const std::string& appDir) {
    std::string dir = appDir;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir.ends_with("/share/torquill");
}

namespace {

// The application directory takes the user's files: writable, and no installed tree.
bool keepsUserFiles(const std::string& appDir) {
    return !appDir.empty() && !isInstalledAppDir(appDir) && ::access(appDir.c_str(), W_OK) == 0;
}

} // namespace

std::string resolveSettingsFile(const std::string& overrideFile, const std::string& appDir) {
    if (!overrideFile.empty())
        return overrideFile;
    if (keepsUserFiles(appDir))
        return appDir + "/Torquill.INI";
    std::string base = envOrEmpty("XDG_CONFIG_HOME");
    if (base.empty())
        base = homeDirectory() + "/.config";
    const fs::path dir = fs::path(base) / "Torquill";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return (dir / "Torquill.INI").string();
}

namespace {

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" of user-dirs.dirs, with $HOME expanded; empty without.
std::string xdgDocumentsDir(const std::string& home) {
    std::string base = envOrEmpty("XDG_CONFIG_HOME");
    if (base.empty())
        base = home + "/.config";
    const InputFile::FilePtr file = InputFile::fopenRegular(base + "/user-dirs.dirs");
    if (!file)
        return {};
    std::string content(64 * 1024, '\0');
    // Cuts the zero-filled buffer to the bytes read; at most the first 64 KiB are looked at.
    content.resize(std::fread(content.data(), 1, content.size(), file.get()));
    std::istringstream lines(content);
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(lines, line);) {
        // The length test keeps the opening quote, the last character of key, from passing as the
        // closing one; otherwise the length computed below would wrap around.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // The first matching line decides. A relative value is dropped, as it would depend on the
        // current directory.
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

} // namespace

std::string documentsDirectory() {
    const std::string home = homeDirectory();
    if (std::string xdg = xdgDocumentsDir(home); isDirectory(xdg))
        return xdg;
    if (isDirectory(home + "/Documents"))
        return home + "/Documents";
    return home;
}

std::string userFilesDirectory() {
    const std::string home = homeDirectory();
    std::string documents = xdgDocumentsDir(home);
    if (!isDirectory(documents))
        documents = home + "/Documents";
    const fs::path dir = fs::path(documents) / "Torquill";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return isDirectory(dir.string()) ? dir.string() : documentsDirectory();
}

std::string reportDirectory(const std::string& appDir) {
    return keepsUserFiles(appDir) ? appDir : userFilesDirectory();
}

std::string liveLogDirectory(const std::string& workingDir) {
    std::error_code ec;
    const std::string home = homeDirectory();
    const bool isHome = !home.empty() && fs::equivalent(workingDir, home, ec);
    if (!workingDir.empty() && !isHome && ::access(workingDir.c_str(), W_OK) == 0)
        return workingDir;
    return userFilesDirectory();
}

std::string productDirectory(const std::string& appDir, int deviceType, int firmwareVersion) {
    return appDir + "/PID" + std::to_string(deviceType) + "/" + std::to_string(firmwareVersion);
}

std::string baseName(const std::string& name) {
    // Both separators count because the name may hold a Windows path: "C:\cal\a.gdc" gives
    // "a.gdc". A name ending in a separator gives an empty string.
    const auto cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string directoryOf(const std::string& path) {
    // A file directly in the root, such as "/x", also gives an empty string, since its only slash
    // is at position 0.
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace AppPaths
