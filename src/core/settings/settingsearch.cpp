/*
 * Turns the query into lowercase words, then walks the sheet's pages and tests each option's label
 * and help text against them. For a page, searchPage makes its section instance current in the
 * definition reader, tests the master combo's texts, then steps through the option blocks. Pages
 * and options are read through the document's one definition reader, so FindSettings saves the
 * reader's position before the walk and puts it back afterwards.
 */
#include "settings/settingsearch.h"

#include "controls/controltexts.h"
#include "document/gdxdoc.h"
#include "settings/optionblocks.h"
#include "settings/sectioninstances.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowered(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Splits at white space of any kind and drops empty pieces, so leading, trailing and doubled
// blanks add no word: "  Shift  Point " gives "shift" and "point".
std::vector<std::string> queryWords(std::string_view query) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : query) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!word.empty())
                words.push_back(lowered(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(lowered(word));
    return words;
}

// Words are found as substrings and in any order, each in either text: "ift pres" matches the
// label "Shift" with the help "Pressure". The line break between the texts keeps a word from
// matching across the seam, since a query word holds no white space.
bool matches(const std::vector<std::string>& words, std::string_view label, std::string_view help) {
    const std::string text = lowered(std::string(label) + "\n" + HelpTextWithLineBreaks(help));
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return text.find(word) != std::string::npos;
    });
}

void searchPage(CGDXDoc& doc, int index, const SettingsSearchPage& page,
                const std::vector<std::string>& words, std::vector<SettingMatch>& found) {
    DefinitionText& definition = doc.definition();
    // The Transmission Type page's list stands there whether a definition is loaded or not.
    if (page.transmissionType && matches(words, page.title, page.helpText))
        found.push_back({index, "", page.title, true});
    // This moves the reader to the page's section; the head-scope reads and the FindBlock loop
    // below depend on it.
    if (!MakeInstanceCurrent(doc, page.sectionHeader, page.instanceName))
        return;
    std::string masterTitle;
    std::string masterHelp;
    if (!page.transmissionType &&
        definition.ReadEntryText("MasterComboTitle", masterTitle, MasterTitleLength,
                                 SectionHeadScope, "")) {
        definition.ReadEntry("HelpText", masterHelp, SectionHeadScope, "");
        if (matches(words, masterTitle, masterHelp))
            found.push_back({index, "", masterTitle, true});
    }
    std::string header;
    for (bool more = definition.FindBlock("UserOption", header); more;
         more = definition.FindBlock("UserOption", header, true)) {
        // The block is read in full before the next FindBlock call, which continues the search
        // from the reader's place.
        const OptionBlock block = ReadOptionBlock(definition, header);
        if (block.kind == OptionKind::Other)
            continue;
        if (matches(words, block.displayName, block.helpText))
            found.push_back({index, block.logicalName, block.displayName, false});
    }
}

} // namespace

std::vector<SettingMatch> FindSettings(CGDXDoc& doc, const std::vector<SettingsSearchPage>& pages,
                                       std::string_view query) {
    const std::vector<std::string> words = queryWords(query);
    std::vector<SettingMatch> found;
    // Needed because all_of over no words is true, so an empty query would otherwise match every
    // text.
    if (words.empty())
        return found;
    DefinitionText& definition = doc.definition();
    const DefinitionText::ReaderPosition kept = definition.readerPosition();
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        const SettingsSearchPage& page = pages[static_cast<std::size_t>(i)];
        if (!page.sectionHeader.empty())
            searchPage(doc, i, page, words, found);
    }
    definition.setReaderPosition(kept);
    return found;
}
