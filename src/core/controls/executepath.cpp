/*
 * Tells help files from programs by their ending and turns a plain file name into a path in the
 * application directory, checking first the name's characters and then the directory it resolves
 * to.
 */
#include "controls/executepath.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool IsRtfHelpName(std::string_view name) {
    return name.size() >= 4 && name.substr(name.size() - 4) == ".rtf";
}

std::optional<std::string> ExecutePathInAppDir(const std::string& appDir, std::string_view name) {
    if (appDir.empty() || name.empty() || name == "." ||
        name.find_first_of("/\\") != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return std::nullopt;
    std::error_code error;
    const fs::path dir = fs::weakly_canonical(fs::path(appDir), error);
    if (error)
        return std::nullopt;
    const fs::path path = dir / fs::path(std::string(name));
    const fs::path resolved = fs::weakly_canonical(path, error);
    // weakly_canonical accepts a missing file, so a returned path does not prove that the file
    // exists.
    if (error || resolved.parent_path() != dir)
        return std::nullopt;
    return path.string();
}
