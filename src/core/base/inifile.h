#pragma once

#include "base/settingsstore.h"

#include <string>
#include <vector>

// A private-profile style INI file: "[Section]" headers and "Key=Value" lines. Section and
// key names compare case-insensitively; order and unknown lines are kept. Every write is
// saved to disk at once (write to a temporary file, then rename). A write the file could not
// read back as written (a line break anywhere, an empty key, a key with "=" or blanks around
// it, a section or key that reads as another kind of line) is refused: false, nothing
// changed; blanks around a value are trimmed when the file is read.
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

    // One line of the file (line end removed) in `section`; a header changes `section`.
    static Line parseLine(const std::string& raw, std::string& section);
    // Whether `key` = `value` written in `section` reads back as the same.
    static bool representable(const std::string& section, const std::string& key,
                              const std::string& value);
    void load();
    bool save() const;
    // Index of the key's line, or lines_.size() when absent.
    std::size_t indexOf(const std::string& section, const std::string& key) const;

    std::string path_;
    std::vector<Line> lines_;
};
