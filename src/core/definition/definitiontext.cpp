/*
 * Keeps a definition as one cleaned-up string and answers lookups by searching ranges of it.
 * Loading drops comments and empty lines, puts a line break before each kept line and turns tabs
 * into blanks, and the searches rely on that form. FindSection sets the current section and
 * FindBlock a block within it; the entry readers and NextLine then look inside the chosen range,
 * so a section has to be found before its blocks and entries. PeekApplicationID works apart from
 * this state and reads straight from a file.
 */
#include "definition/definitiontext.h"

#include "base/inputfile.h"
#include "base/scannumber.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr std::string_view UserOptionMarker = "UserOption ";

// A key, keyword or tag cut to MaxKeyLength characters and followed by one blank, without
// allocating.
class KeyNeedle {
public:
    explicit KeyNeedle(std::string_view key) : length_(std::min(key.size(), MaxKeyLength)) {
        std::memcpy(buffer_.data(), key.data(), length_);
        // The blank keeps a key from matching a longer one that begins with it: "Prod" does not
        // find "ProdName X". It also means that a key alone on its line counts as absent, since
        // loading trims the blanks behind it.
        buffer_[length_] = ' ';
    }
    std::string_view view() const { return {buffer_.data(), length_ + 1}; }
    std::size_t keyLength() const { return length_; }

private:
    std::array<char, MaxKeyLength + 1> buffer_{};
    std::size_t length_;
};

// First occurrence of `needle` starting in [from, lastStart], or npos.
std::size_t findStartingIn(std::string_view text, std::string_view needle, std::size_t from,
                           std::size_t lastStart) {
    if (from > text.size() || from > lastStart)
        return std::string_view::npos;
    // The needle may reach past lastStart as long as it begins by then: with lastStart 10 and a
    // needle of 5, the first 15 characters are searched.
    const std::size_t limit = std::min(text.size(), lastStart + needle.size());
    const std::size_t p = text.substr(from, limit - from).find(needle);
    return p == std::string_view::npos ? p : from + p;
}

// First `c` in [from, to), or npos.
std::size_t findCharIn(std::string_view text, char c, std::size_t from, std::size_t to) {
    // Searching just the range avoids running through the rest of a large text when the character
    // is missing from it.
    to = std::min(to, text.size());
    if (from >= to)
        return std::string_view::npos;
    const void* hit = std::memchr(text.data() + from, c, to - from);
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Reads a whole file of at most `maxSize` bytes.
bool readBoundedFile(const std::string& path, std::size_t maxSize, std::string& content) {
    const InputFile::FilePtr file = InputFile::fopenRegular(path);
    if (!file)
        return false;
    struct stat info {};
    // A file known to be too large is refused before any of it is read. The check in the loop
    // covers one that grows meanwhile or whose size could not be told.
    if (::fstat(::fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<unsigned long long>(info.st_size) > maxSize)
            return false;
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::array<char, 65536> chunk{};
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (content.size() + n > maxSize)
            return false;
        content.append(chunk.data(), n);
        // A short read means the end of the file or an error; ferror below tells which.
        if (n < chunk.size())
            break;
    }
    return std::ferror(file.get()) == 0;
}

} // namespace

bool DefinitionText::LoadDefinitionText(const std::string& path,
                                        std::vector<std::uint32_t>* sourceLines) {
    std::string content;
    // On failure the text loaded before and the reader's position stay in use.
    if (!readBoundedFile(path, MaxDefinitionFileSize, content))
        return false;
    return LoadDefinitionContent(content, sourceLines);
}

// Line numbers count dropped lines too, so sourceLines maps each kept line to its place in the
// input. "A 1", an empty line, "// x" and "B 2" give the text "\nA 1\nB 2" and the numbers 1 and
// 4.
bool DefinitionText::LoadDefinitionContent(std::string_view content,
                                           std::vector<std::uint32_t>* sourceLines) {
    if (content.size() > MaxDefinitionFileSize)
        return false;
    std::string text;
    // One more than the input is enough: each kept line needs its length plus one break, and only
    // an input without a final line break lacks room for one.
    text.reserve(content.size() + 1);
    if (sourceLines != nullptr)
        sourceLines->clear();
    std::uint32_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < content.size()) {
        ++lineNumber;
        std::size_t eol = content.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = content.size();
        std::string_view line = content.substr(pos, eol - pos);
        pos = eol + 1;
        // A line is a C string: it ends at a NUL byte.
        line = line.substr(0, line.find('\0'));
        // The comment is cut before trimming, so blanks in front of "//" go too and a line with
        // nothing else is dropped. A "//" inside a value cuts it as well.
        line = scan::trimBlanks(line.substr(0, line.find("//")));
        if (line.empty())
            continue;
        // The break stands before the line because NextLine finds a line by the break in front of
        // it.
        text.push_back('\n');
        text.append(line);
        if (sourceLines != nullptr)
            sourceLines->push_back(lineNumber);
    }
    // Key searches expect a blank behind the key, so "Key<tab>value" would not be found otherwise.
    std::replace(text.begin(), text.end(), '\t', ' ');
    setText(std::move(text));
    return true;
}

// The reader's positions are offsets into the old text and mean nothing in the new one.
void DefinitionText::setText(std::string text) {
    text_ = std::move(text);
    resetReader();
}

void DefinitionText::resetReader() {
    sectionStart_ = sectionEnd_ = 0;
    sectionLost_ = false;
    blockStart_ = blockEnd_ = 0;
}

DefinitionText::ReaderPosition DefinitionText::readerPosition() const {
    return {sectionStart_, sectionEnd_, blockStart_, blockEnd_, sectionLost_};
}

// A position saved for another text may lie outside this one. It is then treated as a lost
// section, so continued searches and FindBlock fail until FindSection starts afresh.
void DefinitionText::setReaderPosition(const ReaderPosition& position) {
    const std::size_t size = text_.size();
    if (position.sectionStart > position.sectionEnd || position.sectionEnd > size ||
        position.blockStart > size || position.blockEnd > size) {
        resetReader();
        sectionLost_ = true;
        return;
    }
    sectionStart_ = position.sectionStart;
    sectionEnd_ = position.sectionEnd;
    blockStart_ = position.blockStart;
    blockEnd_ = position.blockEnd;
    sectionLost_ = position.sectionLost;
}

DefinitionText::Range DefinitionText::scopeRange(EntryScope scope) const {
    // A restored position may have its block start behind its end; the range is then empty instead
    // of reversed.
    if (scope == BlockScope)
        return {std::min(blockStart_, blockEnd_), blockEnd_};
    Range r{sectionStart_, sectionEnd_};
    // Ending the head at the first "UserOption " keeps entries of those parts from answering for
    // the section itself.
    if (scope == SectionHeadScope) {
        const std::size_t p = findStartingIn(text_, UserOptionMarker, r.begin, r.end);
        if (p != std::string_view::npos)
            r.end = p;
    }
    return r;
}

// In "\n[A]\nX 1\n[B]" a search for "[A]" gives the range 4 to 9: from just behind the header to
// the next '[' or the end of the text. A continued search starts at the current section's begin,
// already behind its header, and so finds the next one.
bool DefinitionText::FindSection(std::string_view header, bool continueSearch) {
    // An empty header would match at the same place again and again, and a loop of continued
    // searches would not end.
    if (header.empty())
        return false;
    if (continueSearch && sectionLost_)
        return false;
    const std::size_t from = continueSearch ? sectionStart_ : 0;
    const std::size_t p = std::string_view(text_).find(header, from);
    if (p == std::string_view::npos) {
        sectionStart_ = sectionEnd_ = 0;
        // Remembered so that a continued search does not start over from the top of the text.
        sectionLost_ = true;
        return false;
    }
    sectionLost_ = false;
    sectionStart_ = p + header.size();
    sectionEnd_ = std::min(text_.find('[', sectionStart_), text_.size());
    return true;
}

// Leaves the reader in the matching section, or without a section when there is none. Names are
// read cut to MaxLogicalNameLength, so a longer logicalName never matches.
bool DefinitionText::FindSectionByLogicalName(std::string_view header,
                                              std::string_view logicalName) {
    std::string name;
    for (bool more = FindSection(header, false); more; more = FindSection(header, true)) {
        if (ReadEntryText("LogicalName", name, MaxLogicalNameLength, SectionScope) &&
            name == logicalName)
            return true;
    }
    return false;
}

// False also when the section was found but lacks one of the names; that section is then the
// current one all the same.
bool DefinitionText::FindSectionNames(std::string_view header, std::string& logicalName,
                                      std::string& displayName, bool continueSearch) {
    return FindSection(header, continueSearch) &&
           ReadEntryText("LogicalName", logicalName, MaxLogicalNameLength, SectionScope) &&
           ReadEntryText("DisplayName", displayName, MaxDisplayNameLength, SectionScope);
}

// A continued search goes on from inside the last block found. When it fails, that block stays
// current, while a failed fresh search leaves an empty block at the section's start.
bool DefinitionText::FindBlock(std::string_view keyword, std::string& header, bool continueSearch) {
    if (sectionLost_)
        return false;
    if (!continueSearch)
        blockStart_ = blockEnd_ = sectionStart_;
    const KeyNeedle needle(keyword);
    const std::string_view text(text_);
    const std::size_t p = findStartingIn(text, needle.view(), blockStart_, sectionEnd_);
    // A continued search may still hold a block from before the current section; a hit in front of
    // the section does not count.
    if (p == std::string_view::npos || p < sectionStart_)
        return false;
    const std::size_t open = findCharIn(text, '{', p, sectionEnd_);
    if (open == std::string_view::npos)
        return false;
    // The first '}' closes the block, so blocks do not nest.
    const std::size_t close = findCharIn(text, '}', open + 1, sectionEnd_);
    if (close == std::string_view::npos)
        return false;
    const std::size_t headerStart = p + needle.keyLength();
    // The header is what stands between keyword and brace: "Page Main {" searched with "Page"
    // gives "Main".
    header = headerStart < open ? scan::trimSpace(text.substr(headerStart, open - headerStart))
                                : std::string_view();
    blockStart_ = open + 1;
    blockEnd_ = close;
    return true;
}

// Without a match the last block of this keyword remains current, so the result must be checked
// before entries are read in BlockScope.
bool DefinitionText::FindBlockByLogicalName(std::string_view keyword,
                                            std::string_view logicalName) {
    std::string header;
    std::string name;
    for (bool more = FindBlock(keyword, header, false); more;
         more = FindBlock(keyword, header, true)) {
        if (ReadEntryText("LogicalName", name, MaxLogicalNameLength, BlockScope) &&
            name == logicalName)
            return true;
    }
    return false;
}

// Nothing means that the key is absent; an empty view means that it is there without a value. The
// view points into the text and is good until another text is loaded.
std::optional<std::string_view> DefinitionText::FindEntry(std::string_view key,
                                                          EntryScope scope) const {
    const Range r = scopeRange(scope);
    const KeyNeedle needle(key);
    const std::string_view text(text_);
    const std::size_t p = findStartingIn(text, needle.view(), r.begin, r.end);
    if (p == std::string_view::npos)
        return std::nullopt;
    const std::size_t valueStart = p + needle.keyLength();
    // The key reaches the end of the scope, so no part of a value lies inside it.
    if (valueStart >= r.end)
        return std::string_view();
    const std::size_t eol = findCharIn(text, '\n', valueStart, r.end);
    const std::size_t valueEnd = eol == std::string_view::npos ? r.end : eol;
    return scan::trimSpace(text.substr(valueStart, valueEnd - valueStart));
}

// With neither an entry nor a default the value keeps what the caller put in; ReadApplicationID
// leaves absent optional fields unchanged this way.
bool DefinitionText::ReadEntry(std::string_view key, std::string& value, EntryScope scope,
                               std::optional<std::string_view> defaultText) const {
    if (const auto found = FindEntry(key, scope)) {
        value = *found;
        return true;
    }
    if (defaultText)
        value = *defaultText;
    return false;
}

bool DefinitionText::ReadEntryText(std::string_view key, std::string& value, std::size_t maxLength,
                                   EntryScope scope,
                                   std::optional<std::string_view> defaultText) const {
    if (const auto found = FindEntry(key, scope)) {
        value = found->substr(0, maxLength);
        return true;
    }
    // With no entry and no default the caller's own value stays, but is still cut to maxLength.
    if (defaultText)
        value = defaultText->substr(0, maxLength);
    else if (value.size() > maxLength)
        value.resize(maxLength);
    return false;
}

// Returns 0 for an absent key and the scan's result otherwise. The default is not used when the
// entry is there but holds no number, so callers that need one set the value beforehand.
int DefinitionText::ReadEntryShort(std::string_view key, std::int16_t& value, EntryScope scope,
                                   std::int32_t defaultValue) const {
    const auto found = FindEntry(key, scope);
    if (!found) {
        if (defaultValue != NoDefault)
            value = static_cast<std::int16_t>(defaultValue);
        return 0;
    }
    return scan::scanShort(*found, value);
}

int DefinitionText::ReadEntryInt(std::string_view key, std::int32_t& value, EntryScope scope,
                                 std::int32_t defaultValue) const {
    const auto found = FindEntry(key, scope);
    if (!found) {
        if (defaultValue != NoDefault)
            value = defaultValue;
        return 0;
    }
    return scan::scanInt(*found, value);
}

int DefinitionText::ReadEntryFloat(std::string_view key, float& value, EntryScope scope,
                                   float defaultValue) const {
    const auto found = FindEntry(key, scope);
    if (!found) {
        // Compared exactly, so -1000000 itself cannot be given as a default.
        if (defaultValue != NoDefaultFloat)
            value = defaultValue;
        return 0;
    }
    return scan::scanFloat(*found, value);
}

// Start with position 0 and pass it back unchanged. It is left on the line's end, which is the
// break in front of the next line. When no line is left, the outputs and position keep their
// values.
bool DefinitionText::NextLine(std::string_view& firstWord, std::string_view& rest,
                              std::size_t& position, EntryScope scope) const {
    // Scopes other than SectionScope read the current block.
    const Range r = scopeRange(scope == SectionScope ? SectionScope : BlockScope);
    const std::string_view text(text_);
    const std::size_t from = position == 0 ? r.begin : std::max(position, r.begin);
    const std::size_t lineBreak = findCharIn(text, '\n', from, r.end);
    if (lineBreak == std::string_view::npos)
        return false;
    const std::size_t lineStart = lineBreak + 1;
    std::size_t lineEnd = findCharIn(text, '\n', lineStart, r.end);
    if (lineEnd == std::string_view::npos) {
        // The line runs into the scope's end: only a scope ending with the text ends it.
        if (r.end != text.size())
            return false;
        // The last line of the text has no break behind it, as loading writes breaks only in front
        // of lines.
        lineEnd = r.end;
    }
    const std::string_view line = scan::trimSpace(text.substr(lineStart, lineEnd - lineStart));
    const std::size_t blank = line.find(' ');
    firstWord = line.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view()
                                           : scan::trimSpace(line.substr(blank + 1));
    position = lineEnd;
    return true;
}

bool DefinitionText::NextLine(std::string& firstWord, std::string& rest, std::size_t& position,
                              EntryScope scope) const {
    std::string_view first;
    std::string_view tail;
    if (!NextLine(first, tail, position, scope))
        return false;
    firstWord = first;
    rest = tail;
    return true;
}

// The logical name must stand in the section's head, before any user option. When a required key
// is missing, the fields read before it are already overwritten.
bool DefinitionText::ReadApplicationID(ApplicationIdentity& identity) {
    if (!FindSection("[ApplicationID]") ||
        !ReadEntry("LogicalName", identity.logicalName, SectionHeadScope) ||
        !ReadEntry("TransmissionType", identity.transmissionType, SectionScope) ||
        !ReadEntry("ProdName", identity.prodName, SectionScope))
        return false;
    ReadEntry("ProdID", identity.prodId, SectionScope);
    ReadEntry("Schema", identity.schema, SectionScope);
    ReadEntry("Description", identity.description, SectionScope);
    ReadEntry("MinFWVer", identity.minFwVer, SectionScope);
    ReadEntry("MaxFWVer", identity.maxFwVer, SectionScope);
    ReadEntry("MinHWVer", identity.minHwVer, SectionScope);
    ReadEntry("SubType", identity.subType, SectionScope);
    return true;
}

namespace {

// One key of PeekApplicationID.
struct PeekKey {
    std::string_view key;
    std::size_t maxLength;
    std::string* output;
    bool found = false;

    // Takes the line when it begins with the key and holds a word after it.
    void offer(std::string_view line) {
        // The first line that fits wins. The key must stand at the very start, since lines are not
        // trimmed here as they are when loading.
        if (found || line.substr(0, key.size()) != key)
            return;
        // The word only shows that a value is there, which also keeps the substr below within the
        // line. The output takes the rest after one separating character: "Description Gear box"
        // gives "Gear box".
        std::string_view word;
        if (scan::scanWord(line.substr(key.size()), maxLength, word) != 1)
            return;
        *output = line.substr(key.size() + 1, maxLength);
        found = true;
    }
};

} // namespace

// True only when all three keys were found; otherwise the outputs found so far stay filled and the
// others are empty.
bool PeekApplicationID(const std::string& path, std::string& logicalName,
                       std::string& transmissionType, std::string& description) {
    logicalName.clear();
    transmissionType.clear();
    description.clear();
    const InputFile::FilePtr file = InputFile::fopenRegular(path);
    if (!file)
        return false;
    std::array<PeekKey, 3> keys{{
        {"TransmissionType", PeekTransmissionTypeLength, &transmissionType},
        {"Description", PeekDescriptionLength, &description},
        {"LogicalName", PeekLogicalNameLength, &logicalName},
    }};
    std::array<char, PeekLineLength + 1> buffer{};
    bool inSection = false;
    // Reads at most PeekLineLength characters at once, so a longer line arrives in pieces and each
    // piece is treated as a line.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file.get()) != nullptr) {
        std::string_view line(buffer.data(), std::strlen(buffer.data()));
        line = line.substr(0, line.find("//"));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!inSection) {
            inSection = line.find("[ApplicationID]") != std::string_view::npos;
            continue;
        }
        for (PeekKey& k : keys)
            k.offer(line);
        // Stops as soon as everything is known, without reading the rest of the file.
        if (keys[0].found && keys[1].found && keys[2].found)
            return true;
    }
    return false;
}
