#pragma once

#include "base/settingsstore.h"

#include <string>
#include <vector>

// A private-profile style INI file: "[Section]" headers and "Key=Value" lines. Section and
// key names compare case-insensitively; order and unknown lines are kept. Every write is
// saved to disk at once: the file is read again, the keys this object changed and has not
// saved yet are set in it, and the result is written to a temporary file and renamed, so that
// what another program or a hand edit wrote meanwhile (values, sections, comments) stays;
// writers of this class take turns (an exclusive lock on the file's directory). A write the
// file could not read back as written (a line break anywhere, an empty key, a key with "=" or
// blanks around it, a section or key that reads as another kind of line) is refused: false,
// nothing changed; blanks around a value are trimmed when the file is read (this object
// still reads a value it saved with them as written, until another writer changes it).
//
// A file larger than MaxBytes is read only as far as its last whole line within the limit,
// and never written (a write gives false and is kept for the next one), so that nothing past
// the limit is cut off. A write that cannot be saved (the file unreadable, a full disk) gives
// false; it still holds for the reads of this object and is saved with its next write.
class IniFile : public SettingsStore {
public:
    // An empty path keeps the settings in memory only.
    explicit IniFile(std::string path = {});

    // Far above any settings file: what is kept in memory of one.
    static constexpr std::size_t MaxBytes = 16 * 1024 * 1024;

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
    struct Change {
        std::string section;
        std::string key;
        std::string value;
    };
    // What reading the file found.
    enum class Disk { Read, Missing, Unreadable, TooLarge };

    // Reads the file into `lines` (up to MaxBytes; the partial last line of a larger file is
    // dropped). Missing: `lines` is left as it was.
    Disk read(std::vector<Line>& lines) const;
    bool save() const;
    // Sets `change` in lines_: the key's line, or a new line at the end of its section.
    void apply(const Change& change);
    // Sets the values in asWritten_ in lines_ just read where the file still holds them
    // (blanks around them trimmed); forgets those another writer changed or removed.
    void keepSavedAsWritten();
    // Index of the key's line, or lines_.size() when absent.
    std::size_t indexOf(const std::string& section, const std::string& key) const;

    std::string path_;
    std::vector<Line> lines_;
    std::vector<Change> pending_; // written by this object, not yet saved
    // Saved by this object with blanks around the value, which reading the file trims: this
    // object reads them as written, as it did before saving, while the file holds them.
    std::vector<Change> asWritten_;
};
