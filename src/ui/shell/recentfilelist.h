#pragma once

#include <string>
#include <vector>

class SettingsStore;

// The most recently used calibration files, newest first, kept in the settings file under
// "Recent File List" as File1 .. File5.
class RecentFileList {
public:
    static constexpr int Size = 5;
    static constexpr const char* Section = "Recent File List";

    explicit RecentFileList(SettingsStore& settings);

    const std::vector<std::string>& files() const { return files_; }
    // Moves `path` to the top (adding it when new) and stores the list.
    void add(const std::string& path);
    // Drops `path` (a file that could not be opened) and stores the list.
    void remove(const std::string& path);

private:
    void save();

    SettingsStore& settings_;
    std::vector<std::string> files_;
};
