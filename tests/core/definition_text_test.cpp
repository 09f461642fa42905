/*
 * Checks how definition text is loaded, searched and read. Loading turns the content into one
 * normalised string, and a find call then selects a section or block in it. The read calls work
 * inside that selection, limited by the scope they are given, so a find has to succeed before
 * entries or lines can be read. Continued searches go on from the current match, which makes the
 * order of calls in these tests matter. PeekApplicationID stands apart: it takes a path and reads
 * three keys without a DefinitionText object.
 */
#include "definition/definitiontext.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace std::literals;

namespace {

// A failed load is only recorded by EXPECT_TRUE, so the test goes on with whatever text def then
// holds.
DefinitionText load(std::string_view content) {
    DefinitionText def;
    EXPECT_TRUE(def.LoadDefinitionContent(content));
    return def;
}

} // namespace

TEST(DefinitionText, LoadingKeepsTrimmedLinesWithoutCommentsOrTabs) {
    ScratchDir dir;
    // The sv suffix keeps the whole literal; as a plain C string it would end at the embedded NUL,
    // and "Last" would not reach the file.
    const std::string path =
        dir.write("a.def", "  [Sec]  // header\r\n\r\n\tKey\tvalue // note\r\n// only a comment\n"
                           "Url http:x\nBin ab\0cd\nLast"sv);
    DefinitionText def;
    ASSERT_TRUE(def.LoadDefinitionText(path));
    // Each kept line has a newline in front, the first one too, and lines left empty are dropped.
    // A tab becomes a blank, a NUL cuts the rest of its line, and a single colon starts no
    // comment.
    EXPECT_EQ(def.text(), "\n[Sec]\nKey value\nUrl http:x\nBin ab\nLast");
}

TEST(DefinitionText, RefusesWhatCannotBeReadAndKeepsTheText) {
    ScratchDir dir;
    DefinitionText def = load("[A]\nKey 1");
    EXPECT_FALSE(def.LoadDefinitionText(dir.path() + "/missing.def"));
    EXPECT_FALSE(def.LoadDefinitionText(dir.path())); // a directory
    // Larger than MaxDefinitionFileSize: refused before it is read (a sparse file).
    const std::string big = dir.write("big.def", "");
    std::filesystem::resize_file(big, MaxDefinitionFileSize + 1);
    EXPECT_FALSE(def.LoadDefinitionText(big));
    // All three failures came after a good load, so a refused file must not clear or replace the
    // text already held.
    EXPECT_EQ(def.text(), "\n[A]\nKey 1");

    // A binary file is text like any other: it loads and finds nothing.
    std::string bytes;
    // 7919 is odd, so the products modulo 256 run through all byte values, NUL and "[" included,
    // every 256 steps.
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(static_cast<char>((i * 7919) % 256));
    ASSERT_TRUE(def.LoadDefinitionText(dir.write("bin.def", bytes)));
    EXPECT_EQ(def.text().find('\0'), std::string::npos);
    EXPECT_FALSE(def.FindSection("[Declarations]"));
}

TEST(DefinitionText, SectionsEndAtTheNextBracketAndContinueToTheNextHeader) {
    DefinitionText def = load("[Item]\nName first\nNote a[b] c\nTail x\n[Item]\nName second");
    ASSERT_TRUE(def.FindSection("[Item]"));
    std::string value;
    EXPECT_TRUE(def.ReadEntry("Note", value, SectionScope));
    EXPECT_EQ(value, "a"); // the "[" of the value ends the section
    // Tail stands after the "[" inside Note's value and so outside the section. The result is
    // false, yet value receives the default.
    EXPECT_FALSE(def.ReadEntry("Tail", value, SectionScope, "none"));
    EXPECT_EQ(value, "none");

    // With true the search goes on behind the current section instead of starting again at the
    // top, so it reaches the second [Item].
    EXPECT_TRUE(def.FindSection("[Item]", true));
    EXPECT_TRUE(def.ReadEntry("Name", value, SectionScope));
    EXPECT_EQ(value, "second");
    EXPECT_FALSE(def.FindSection("[Item]", true));
    EXPECT_FALSE(def.FindSection("[Item]", true)); // continuing after a failure fails too
    // The failed search leaves no section selected, so even a key that occurs in the text is not
    // found.
    EXPECT_FALSE(def.ReadEntry("Name", value, SectionScope));
    EXPECT_FALSE(def.FindSectionByLogicalName("[Item]", "x"));
}

TEST(DefinitionText, KeysAreFoundAsSubstringsFirstMatchWins) {
    DefinitionText def = load("[S]\nDisplayName X label\nName Y\nLogicalName  spaced  \nEnd");
    ASSERT_TRUE(def.FindSection("[S]"));
    std::string value;
    // "Name " already occurs within "DisplayName X label", so that line wins over the later "Name
    // Y". A key that is the tail of another depends on the order of lines.
    EXPECT_TRUE(def.ReadEntry("Name", value, SectionScope));
    EXPECT_EQ(value, "X label");
    EXPECT_TRUE(def.ReadEntryText("LogicalName", value, 4, SectionScope));
    EXPECT_EQ(value, "spac");
    value = "previous";
    // Without a default the old content stays but is still cut to the limit: "previous" becomes
    // "pre".
    EXPECT_FALSE(def.ReadEntryText("Missing", value, 3, SectionScope));
    EXPECT_EQ(value, "pre");
    EXPECT_FALSE(def.ReadEntryText("Missing", value, 2, SectionScope, "default"));
    EXPECT_EQ(value, "de");
    // "End" has no blank after it in the text, so it is no key.
    EXPECT_FALSE(def.FindEntry("End", SectionScope));
}

TEST(DefinitionText, NumbersReadAsScanfReadsThem) {
    DefinitionText def = load("[N]\nHex 0x10\nOct 010\nWord abc\nF 2.5e1x\nBig 70000");
    ASSERT_TRUE(def.FindSection("[N]"));
    struct Case {
        const char* key;
        int converted;
        std::int16_t value;
    };
    // For Word the key exists but "abc" is no number, so v keeps -5 and the default 99 is not
    // used. Big wraps to 16 bits: 70000 - 65536 = 4464.
    for (const Case& c :
         {Case{"Hex", 1, 16}, Case{"Oct", 1, 8}, Case{"Word", 0, -5}, Case{"Big", 1, 4464}}) {
        std::int16_t v = -5;
        EXPECT_EQ(def.ReadEntryShort(c.key, v, SectionScope, 99), c.converted) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    std::int16_t s = -5;
    // The result counts conversions, so it is 0 even though the default was stored; a caller can't
    // tell from it whether s changed.
    EXPECT_EQ(def.ReadEntryShort("Gone", s, SectionScope, 99), 0);
    EXPECT_EQ(s, 99);
    EXPECT_EQ(def.ReadEntryShort("Gone", s, SectionScope), 0); // NoDefault: unchanged
    EXPECT_EQ(s, 99);
    std::int32_t i = 0;
    EXPECT_EQ(def.ReadEntryInt("Big", i, SectionScope), 1);
    EXPECT_EQ(i, 70000);
    float f = 0;
    EXPECT_EQ(def.ReadEntryFloat("F", f, SectionScope), 1);
    EXPECT_EQ(f, 25.0f);
    EXPECT_EQ(def.ReadEntryFloat("Gone", f, SectionScope, 1.5f), 0);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(def.ReadEntryFloat("Gone", f, SectionScope), 0);
    EXPECT_EQ(f, 1.5f);
}

TEST(DefinitionText, SectionHeadScopeStopsAtTheFirstUserOption) {
    DefinitionText def = load("[ApplicationID]\nLogicalName Main\nTransmissionType 6L\n"
                              "UserOption Opt {\nLogicalName Inner\nProdName Late\n}\n[Next]\n"
                              "UserOption x");
    ASSERT_TRUE(def.FindSection("[ApplicationID]"));
    std::string value;
    // ProdName stands inside the UserOption block: outside the head, but still within the section.
    EXPECT_FALSE(def.ReadEntry("ProdName", value, SectionHeadScope));
    EXPECT_TRUE(def.ReadEntry("ProdName", value, SectionScope));
    ApplicationIdentity id;
    id.description = "kept";
    EXPECT_TRUE(def.ReadApplicationID(id));
    EXPECT_EQ(id.logicalName, "Main");
    EXPECT_EQ(id.transmissionType, "6L");
    // ProdName is taken from the whole section, past the first UserOption. A missing Description
    // neither fails the call nor overwrites the field.
    EXPECT_EQ(id.prodName, "Late");
    EXPECT_EQ(id.description, "kept");

    // Without a UserOption in the section the head is the whole section, even when one follows.
    def = load("[ApplicationID]\nTransmissionType T\nLogicalName L\n[B]\nUserOption y");
    ASSERT_TRUE(def.FindSection("[ApplicationID]"));
    EXPECT_TRUE(def.ReadEntry("LogicalName", value, SectionHeadScope));
    id = {};
    // The call fails for the missing ProdName but still fills in the fields it finds, so false
    // doesn't mean that id is untouched.
    EXPECT_FALSE(def.ReadApplicationID(id)); // no ProdName
    EXPECT_EQ(id.logicalName, "L");
    EXPECT_EQ(id.transmissionType, "T");
}

TEST(DefinitionText, BlocksAndTheirLines) {
    DefinitionText def = load("[Dash]\nItem First gauge {\nLogicalName A\nItem 5\nLabel one }\n"
                              "Item Second {\nLogicalName B\n}\nOther {\nLogicalName C\n}\n"
                              "[After]\nItem Outside {\nLogicalName D\n}");
    ASSERT_TRUE(def.FindSection("[Dash]"));
    std::string header;
    ASSERT_TRUE(def.FindBlock("Item", header));
    EXPECT_EQ(header, "First gauge");
    std::string first;
    std::string rest;
    // pos carries the walk from one NextLine call to the next; 0 starts at the first line of the
    // block.
    std::size_t pos = 0;
    ASSERT_TRUE(def.NextLine(first, rest, pos, BlockScope));
    EXPECT_EQ(first, "LogicalName");
    EXPECT_EQ(rest, "A");
    ASSERT_TRUE(def.NextLine(first, rest, pos, BlockScope));
    EXPECT_EQ(first + "|" + rest, "Item|5");
    // "Label one }" shares its line with the block's end.
    EXPECT_FALSE(def.NextLine(first, rest, pos, BlockScope));
    std::string value;
    // ReadEntry does see the line that NextLine leaves out, and its value ends before the closing
    // brace.
    EXPECT_TRUE(def.ReadEntry("Label", value, BlockScope));
    EXPECT_EQ(value, "one");

    // A continued search finds "Item " inside the first block's entries first.
    ASSERT_TRUE(def.FindBlock("Item", header, true));
    // The header is everything between the key and the next "{", here across three lines, because
    // "Item 5" matches the key but opens no block of its own.
    EXPECT_EQ(header, "5\nLabel one }\nItem Second");
    EXPECT_FALSE(def.FindBlock("Item", header, true)); // the next one is in [After]

    EXPECT_TRUE(def.FindBlockByLogicalName("Other", "C"));
    // This block lies before Other, which was just found, so a search by logical name starts from
    // the top of the section and not from the current block.
    EXPECT_TRUE(def.FindBlockByLogicalName("Item", "B"));
    EXPECT_TRUE(def.ReadEntry("LogicalName", value, BlockScope));
    EXPECT_EQ(value, "B");
    // D exists only in [After]; the search stays within the section selected by FindSection.
    EXPECT_FALSE(def.FindBlockByLogicalName("Item", "D"));

    std::string logical;
    std::string display;
    def = load("[P]\nLogicalName p1\nDisplayName Page one\n[P]\nLogicalName p2");
    EXPECT_TRUE(def.FindSectionNames("[P]", logical, display));
    EXPECT_EQ(logical + "/" + display, "p1/Page one");
    // The second [P] exists but lacks a DisplayName, and both names are needed for success.
    EXPECT_FALSE(def.FindSectionNames("[P]", logical, display, true)); // no DisplayName
    EXPECT_TRUE(def.FindSectionByLogicalName("[P]", "p2"));
}

TEST(DefinitionText, SectionLinesIncludeTheLastLineOfTheText) {
    DefinitionText def = load("[Head] tail words\nA 1\nB two words\n[Mid]\nC 3\nD 4");
    ASSERT_TRUE(def.FindSection("[Head]"));
    std::string first;
    std::string rest;
    std::size_t pos = 0;
    std::string seen;
    while (def.NextLine(first, rest, pos, SectionScope))
        seen += first + "=" + rest + ";";
    // The words after the header on its own line are not returned as an entry.
    EXPECT_EQ(seen, "A=1;B=two words;");
    ASSERT_TRUE(def.FindSection("[Mid]"));
    // The first walk left pos at its end, so it must go back to 0 for another section.
    pos = 0;
    seen.clear();
    while (def.NextLine(first, rest, pos, SectionScope))
        seen += first + "=" + rest + ";";
    EXPECT_EQ(seen, "C=3;D=4;");
}

TEST(DefinitionText, LongLinesAreReadWhole) {
    const std::string longValue(100000, 'v');
    DefinitionText def = load("[L]\nKey " + longValue + "\nNext 1");
    ASSERT_TRUE(def.FindSection("[L]"));
    std::string value;
    EXPECT_TRUE(def.ReadEntry("Key", value, SectionScope));
    EXPECT_EQ(value.size(), longValue.size());
}

TEST(DefinitionText, PeekApplicationIDReadsThreeKeysFromTheFile) {
    ScratchDir dir;
    const std::string path = dir.write(
        "p.def", "LogicalName Before\n[ApplicationID]\n  Description indented\n"
                 "LogicalName\nTransmissionType 6-Speed Auto // note\r\nLogicalName  Two\n"
                 "Description " +
                     std::string(400, 'd') + "\nLogicalName Later\n");
    std::string logical;
    std::string type;
    std::string description;
    ASSERT_TRUE(PeekApplicationID(path, logical, type, description));
    // Only one blank after the key is dropped, unlike in ReadEntryText. The earlier lines don't
    // count: one precedes the section, and the bare "LogicalName" has no blank after it. "Later"
    // comes too late to replace the first match.
    EXPECT_EQ(logical, " Two");
    EXPECT_EQ(type, "6-Speed Auto ");
    // Lines are read 299 characters at a time: the key line's first part.
    EXPECT_EQ(description, std::string(287, 'd'));

    EXPECT_FALSE(PeekApplicationID(dir.write("q.def", "[ApplicationID]\nLogicalName L\n"), logical,
                                   type, description));
    // Keys found before the failure are still handed back.
    EXPECT_EQ(logical, "L");
    EXPECT_FALSE(PeekApplicationID(dir.path() + "/none.def", logical, type, description));
    // logical held "L" before this call, so a file that can't be opened clears the outputs.
    EXPECT_EQ(logical + type + description, "");
}
