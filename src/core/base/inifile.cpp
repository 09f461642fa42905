/*
 * Holds a settings file in memory as a list of lines, each tagged with its section; key lines are
 * split into key and value, others kept raw. The constructor loads the list once, reads are
 * answered from it, and an accepted write changes it and rewrites the whole file. parseLine serves
 * both loading and the check of a new entry, so the two agree on what a line means. Changes made
 * to the file by others after loading are not seen, and the next save replaces them.
 */
#include "base/inifile.h"

#include "base/atomicfile.h"
#include "base/inputfile.h"
#include "base/scannumber.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <strings.h>

namespace {

// Settings files are small; anything beyond this is not read.
constexpr std::size_t MaxIniBytes = 4 * 1024 * 1024;

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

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
    load();
}

void IniFile::load() {
    lines_.clear();
    if (path_.empty())
        return;
    const InputFile::FilePtr in = InputFile::fopenRegular(path_);
    // A missing file means no settings yet; the first write creates it.
    if (!in)
        return;
    std::string content;
    std::array<char, 8192> chunk{};
    while (content.size() < MaxIniBytes) {
        const std::size_t want = std::min(chunk.size(), MaxIniBytes - content.size());
        const std::size_t n = std::fread(chunk.data(), 1, want, in.get());
        content.append(chunk.data(), n);
        // A short read means the end of the file or an error; what was read so far is used either
        // way.
        if (n < want)
            break;
    }

    std::istringstream stream(content);
    std::string raw;
    std::string section;
    while (std::getline(stream, raw)) {
        // Every carriage return at the end: one kept would be lost by the next save instead.
        while (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        lines_.push_back(parseLine(raw, section));
    }
}

bool IniFile::save() const {
    // Settings kept in memory count as saved, so writes to them succeed.
    if (path_.empty())
        return true;
    std::string out;
    // Each line ends in a plain line feed, also when the file was read with carriage returns.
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
    if (const std::size_t i = indexOf(section, key); i < lines_.size()) {
        lines_[i].text = value;
        // False can also mean that the disk write failed; the new value then stays in memory.
        return save();
    }
    // Append after the last line of the section, or open a new section at the end.
    std::size_t insertAt = lines_.size();
    bool sectionSeen = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (sameName(lines_[i].section, section)) {
            sectionSeen = true;
            // Ends up after the section's last line in the file, even when its header appears more
            // than once.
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
    // With the lines "[A]", "x=1", an empty one and "[B]", a new key in A starts at index 3, since
    // the empty line belongs to A, and steps back to 2, right below "x=1".
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  Line{section, key, value});
    return save();
}
