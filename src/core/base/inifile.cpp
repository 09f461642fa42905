#include "base/inifile.h"

#include "base/atomicfile.h"
#include "base/inputfile.h"
#include "base/scannumber.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// An exclusive lock on the directory of `path` while it lives: writers of the settings file
// take turns, so that none saves over another's change between reading and renaming.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& path) {
        const std::string dir = std::filesystem::path(path).parent_path().string();
        fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~DirectoryLock() {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

// `section` carries the current section from one line to the next; lines before the first header
// get an empty one.
IniFile::Line IniFile::parseLine(const std::string& raw, std::string& section) {
    const std::string_view line = scan::trimBlanks(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        section = scan::trimBlanks(line.substr(1, line.size() - 2));
        // A header counts as a line of its own section, so writeString finds a section that has no
        // keys yet.
        return {section, {}, raw};
    }
    // A line without a key ("=x") is kept as it stands, like a comment.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0 || line[0] == ';' || line[0] == '#')
        return {section, {}, raw};
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c". Blanks around both
    // parts are dropped, and " Port = 3 " is saved as "Port=3".
    return {section, std::string(scan::trimBlanks(line.substr(0, eq))),
            std::string(scan::trimBlanks(line.substr(eq + 1)))};
}

bool IniFile::representable(const std::string& section, const std::string& key,
                            const std::string& value) {
    // parseLine sees one line at a time and would not notice a line break, so that is checked
    // here.
    if (key.empty() || (section + key + value).find('\n') != std::string::npos)
        return false;
    std::string read;
    parseLine("[" + section + "]", read);
    // Builds the line as save would write it and parses it back. Key "a=b" with value "1" comes
    // back as key "a" and is refused; key "[x" with value "y]" would turn into a header.
    const Line line = parseLine(key + "=" + value, read);
    return read == section && line.key == key && line.text == scan::trimBlanks(value);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    if (!path_.empty())
        read(lines_);
}

IniFile::Disk IniFile::read(std::vector<Line>& lines) const {
    InputFile::Status status = InputFile::Status::Opened;
    const InputFile::FilePtr in = InputFile::fopenRegular(path_, &status);
    if (!in)
        return status == InputFile::Status::CannotOpen && errno == ENOENT ? Disk::Missing
                                                                          : Disk::Unreadable;
    std::string content;
    std::array<char, 65536> chunk{};
    bool tooLarge = false;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in.get());
        if (content.size() + n > MaxBytes) {
            content.append(chunk.data(), MaxBytes - content.size());
            tooLarge = true;
            break;
        }
        content.append(chunk.data(), n);
        if (n < chunk.size())
            break;
    }
    if (std::ferror(in.get()))
        return Disk::Unreadable;
    if (tooLarge)
        content.resize(content.rfind('\n') == std::string::npos ? 0 : content.rfind('\n') + 1);

    lines.clear();
    std::istringstream stream(content);
    std::string raw;
    std::string section;
    while (std::getline(stream, raw)) {
        // Every carriage return at the end: one kept would be lost by the next save instead.
        while (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        lines.push_back(parseLine(raw, section));
    }
    return tooLarge ? Disk::TooLarge : Disk::Read;
}

bool IniFile::save() const {
    std::string out;
    for (const Line& line : lines_)
        out += (line.key.empty() ? line.text : line.key + "=" + line.text) + "\n";
    return WriteFileAtomically(path_, out);
}

std::size_t IniFile::indexOf(const std::string& section, const std::string& key) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        // The first match wins when a key appears twice. Reads and writes both come through here,
        // so a write changes the entry that reads return.
        if (!line.key.empty() && sameName(line.section, section) && sameName(line.key, key))
            return i;
    }
    return lines_.size();
}

int IniFile::getInt(const std::string& section, const std::string& key, int defaultValue) const {
    const std::size_t i = indexOf(section, key);
    if (i == lines_.size())
        return defaultValue;
    // Leading decimal number, as the profile API reads it; no digits gives 0.
    return static_cast<int>(std::strtol(lines_[i].text.c_str(), nullptr, 10));
}

std::string IniFile::getString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    const std::size_t i = indexOf(section, key);
    // The default stands in only for an absent key; a key with an empty value returns the empty
    // text.
    return i == lines_.size() ? defaultValue : lines_[i].text;
}

bool IniFile::writeInt(const std::string& section, const std::string& key, int value) {
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
    if (!representable(section, key, value))
        return false;
    const Change change{section, key, value};
    const auto same = [&](const Change& c) {
        return sameName(c.section, section) && sameName(c.key, key);
    };
    std::erase_if(pending_, same);
    pending_.push_back(change);
    if (path_.empty()) {
        apply(change);
        pending_.clear();
        return true;
    }
    const DirectoryLock lock(path_);
    // What others wrote since: a missing file (removed meanwhile) is made again from what
    // this object knows; one that cannot be read whole is not written over.
    const Disk disk = read(lines_);
    keepSavedAsWritten();
    for (const Change& c : pending_)
        apply(c);
    if (disk == Disk::Unreadable || disk == Disk::TooLarge || !save())
        return false;
    for (Change& c : pending_) {
        std::erase_if(asWritten_, [&](const Change& w) {
            return sameName(w.section, c.section) && sameName(w.key, c.key);
        });
        if (scan::trimBlanks(c.value) != c.value)
            asWritten_.push_back(std::move(c));
    }
    pending_.clear();
    return true;
}

void IniFile::keepSavedAsWritten() {
    std::erase_if(asWritten_, [&](const Change& c) {
        const std::size_t i = indexOf(c.section, c.key);
        if (i == lines_.size() ||
            (lines_[i].text != c.value && lines_[i].text != scan::trimBlanks(c.value)))
            return true; // changed or removed by another writer
        lines_[i].text = c.value;
        return false;
    });
}

void IniFile::apply(const Change& change) {
    const auto& [section, key, value] = change;
    if (const std::size_t i = indexOf(section, key); i < lines_.size()) {
        lines_[i].text = value;
        return;
    }
    // Append after the last line of the section, or open a new section at the end.
    std::size_t insertAt = lines_.size();
    bool sectionSeen = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (sameName(lines_[i].section, section)) {
            sectionSeen = true;
            insertAt = i + 1;
        }
    }
    if (!sectionSeen) {
        lines_.push_back({section, {}, "[" + section + "]"});
        insertAt = lines_.size();
    }
    // Keep blank lines that separate sections after the new key.
    while (insertAt > 0 && lines_[insertAt - 1].key.empty() &&
           scan::trimBlanks(lines_[insertAt - 1].text).empty())
        --insertAt;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  Line{section, key, value});
}
