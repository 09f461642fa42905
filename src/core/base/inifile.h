#pragma once

#include "base/settingsstore.h"

#include <string>
#include <vector>

// A private-profile style INI file: "[Section]" headers and "Key=Value" lines. Section and
// key names compare case-insensitively; order and unknown lines are kept. Every write is
// saved to disk at once (write to a temporary file, then rename).
class IniFile : public SettingsStore {
public:
    // An empty path keeps the settings in memory only.
    explicit IniFile(std::string path = {});

    const std::string& path() const { return path_; }

    int getInt(const std::string& section, const std::string& key, int defaultValue) const override;
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    bool writeInt(const std::string& section, const std::string& key, int value) override;
    bool writeString(const std::string& section, const std::string& key,
                     const std::string& value) override;

private:
    struct Line {
        std::string section; // section this line belongs to
        std::string key;     // empty for headers, comments and blank lines
        std::string text;    // the raw line, or the value for key lines
    };

    void load();
    bool save() const;
    // Index of the key's line, or lines_.size() when absent.
    std::size_t indexOf(const std::string& section, const std::string& key) const;

    std::string path_;
    std::vector<Line> lines_;
};
