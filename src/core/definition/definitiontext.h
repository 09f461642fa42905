#pragma once

#include "definition/applicationidentity.h"
#include "definition/definitionlimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where an entry is looked for.
enum EntryScope : int {
    SectionScope = 0,    // the current section
    BlockScope = 1,      // the current block, between its "{" and "}"
    SectionHeadScope = 2 // the current section up to its first "UserOption "
};

// A definition file as one text, and the reader state over it (current section and block).
//
// Loading drops comments ("//" to the end of the line), trims every line, drops empty lines,
// joins the rest as "\n" + line and turns tabs into blanks. Sections, blocks and keys are then
// found by plain substring search:
// - a section runs from just after its header text to the next "[" anywhere, or the end;
// - a block is "keyword header {" ... "}" inside the section (no nesting);
// - a key is found as the key text followed by one blank, first occurrence in the scope,
//   wherever it stands (so "Name" also matches inside "DisplayName"); its value runs to the
//   end of that line or of the scope, trimmed.
// Positions are indexes into text(). The reader state is valid until the next FindSection or
// FindBlock; every search is bounded to the part of the text that can change its result.
class DefinitionText {
public:
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // Reads a definition file. False, with the text and reader state unchanged, when the file
    // cannot be opened or read or is larger than MaxDefinitionFileSize. `sourceLines`, when
    // given, gets the 1-based file line of each line the text keeps, in order.
    bool LoadDefinitionText(const std::string& path,
                            std::vector<std::uint32_t>* sourceLines = nullptr);
    // The same for file contents already in memory.
    bool LoadDefinitionContent(std::string_view content,
                               std::vector<std::uint32_t>* sourceLines = nullptr);
    // Replaces the text by one that was already processed (as kept in a calibration file).
    void setText(std::string text);
    // Empties the text.
    void clear() { setText({}); }
    const std::string& text() const { return text_; }

    // Finds a section by its header text (brackets included). continueSearch goes on from the
    // current section to the next one with that header; after a failed search the current
    // section is empty and a continued search fails too.
    bool FindSection(std::string_view header, bool continueSearch = false);
    // Visits the sections with `header` in text order until one's LogicalName equals `name`.
    bool FindSectionByLogicalName(std::string_view header, std::string_view logicalName);
    // FindSection, then LogicalName (50 characters) and DisplayName (80) in SectionScope; true
    // only when all three succeed.
    bool FindSectionNames(std::string_view header, std::string& logicalName,
                          std::string& displayName, bool continueSearch = false);
    // Finds the next block "keyword header { ... }" in the current section; `header` gets the
    // trimmed text between the keyword and "{". Without continueSearch the search starts at
    // the section start, with it just after the current block's "{".
    bool FindBlock(std::string_view keyword, std::string& header, bool continueSearch = false);
    // Visits the blocks with `keyword` in the section until one's LogicalName (BlockScope, 50
    // characters) equals `logicalName`.
    bool FindBlockByLogicalName(std::string_view keyword, std::string_view logicalName);

    // The value of `key` in `scope`, or nothing. The view is valid until the text changes.
    std::optional<std::string_view> FindEntry(std::string_view key, EntryScope scope) const;
    // True when found; otherwise `value` gets `defaultText` when one is given.
    bool ReadEntry(std::string_view key, std::string& value, EntryScope scope,
                   std::optional<std::string_view> defaultText = std::nullopt) const;
    // As ReadEntry, keeping at most `maxLength` characters; a missing key without default
    // still cuts `value` to `maxLength`, as a terminator at that position would.
    bool ReadEntryText(std::string_view key, std::string& value, std::size_t maxLength,
                       EntryScope scope,
                       std::optional<std::string_view> defaultText = std::nullopt) const;
    // Number of values converted ("%hi", "%i", "%g"). A missing key stores the default unless
    // it is NoDefault / NoDefaultFloat; a value that is not a number leaves `value` unchanged.
    int ReadEntryShort(std::string_view key, std::int16_t& value, EntryScope scope,
                       std::int32_t defaultValue = NoDefault) const;
    int ReadEntryInt(std::string_view key, std::int32_t& value, EntryScope scope,
                     std::int32_t defaultValue = NoDefault) const;
    int ReadEntryFloat(std::string_view key, float& value, EntryScope scope,
                       float defaultValue = NoDefaultFloat) const;

    // The next line of the section (scope SectionScope) or of the block (any other scope),
    // split at its first blank, both parts trimmed. `position` 0 means the scope start; it is
    // advanced to the end of the line returned. False at the end of the scope, and for a last
    // line that shares its line with the scope's end (a block's "}").
    bool NextLine(std::string& firstWord, std::string& rest, std::size_t& position,
                  EntryScope scope) const;
    // The same with views into the text.
    bool NextLine(std::string_view& firstWord, std::string_view& rest, std::size_t& position,
                  EntryScope scope) const;

    // Reads [ApplicationID]: LogicalName (SectionHeadScope), TransmissionType and ProdName are
    // required (false at the first one missing, values read so far stay); ProdID, Schema,
    // Description, MinFWVer, MaxFWVer, MinHWVer and SubType are optional.
    bool ReadApplicationID(ApplicationIdentity& identity);

    Range sectionRange() const { return {sectionStart_, sectionEnd_}; }
    Range blockRange() const { return {blockStart_, blockEnd_}; }
    Range scopeRange(EntryScope scope) const;

    // The reader state (current section and block), to be put back after work that moves it
    // (a settings page builds its controls one block after another while a control's refresh
    // may read other sections). Valid while the text is unchanged.
    struct ReaderPosition {
        std::size_t sectionStart = 0;
        std::size_t sectionEnd = 0;
        std::size_t blockStart = 0;
        std::size_t blockEnd = 0;
        bool sectionLost = false;
    };
    ReaderPosition readerPosition() const;
    // Puts a saved state back; one that does not fit the text leaves no current section.
    void setReaderPosition(const ReaderPosition& position);

private:
    void resetReader();

    std::string text_;
    std::size_t sectionStart_ = 0;
    std::size_t sectionEnd_ = 0;
    bool sectionLost_ = false; // the last FindSection failed
    std::size_t blockStart_ = 0;
    std::size_t blockEnd_ = 0;
};

// Reads LogicalName, TransmissionType and Description from the [ApplicationID] section of a
// definition file on disk without loading it: lines of at most 299 characters, "//" comments
// removed; from the line holding "[ApplicationID]" on, the first line beginning with each key
// and holding a word after it gives the rest of the line after the key and one more
// character, cut to 50, 60 and 300 characters. False when the file cannot be opened (outputs
// empty) or ends before all three are found.
bool PeekApplicationID(const std::string& path, std::string& logicalName,
                       std::string& transmissionType, std::string& description);
