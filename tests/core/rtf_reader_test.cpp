// The RTF reader of the help viewer: help files from real word processors and the delivered
// help pages (text runs, lists, tables and the embedded pictures byte for byte), the pieces of
// RTF they are made of, and damaged or hostile files, which give what is readable.

#include "rtf/rtfreader.h"
#include "rtf/rtftokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace rtf;

// TORQUILL_SOURCE_DIR comes from the build, so the tests find their input whatever directory they
// are started in.
const fs::path FixtureDir = fs::path(TORQUILL_SOURCE_DIR) / "tests" / "fixtures" / "rtf";
const fs::path DataDir = fs::path(TORQUILL_SOURCE_DIR) / "data";

// Binary mode keeps CR, LF and picture bytes as they are on disk. A file that cannot be opened
// gives an empty string and no error here. The reader takes empty input as a complete document
// with one empty paragraph, so a mistyped path shows up in the later checks on text or pictures
// and not in doc.complete.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Converts to the element type of Picture::data, so that the two vectors compare directly; a char
// above 0x7F becomes the same byte value 128 to 255.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    const std::string s = readFile(path);
    return {s.begin(), s.end()};
}

// Takes paragraphs from the top level of the document only; those inside table cells are reached
// through tables(). The pointers lead into doc.blocks, so the document has to outlive the result.
std::vector<const Paragraph*> paragraphs(const Document& doc) {
    std::vector<const Paragraph*> out;
    for (const Block& b : doc.blocks)
        if (const auto* p = std::get_if<Paragraph>(&b))
            out.push_back(p);
    return out;
}

// Like paragraphs(), returns pointers into the document in the order of its blocks.
std::vector<const Table*> tables(const Document& doc) {
    std::vector<const Table*> out;
    for (const Block& b : doc.blocks)
        if (const auto* t = std::get_if<Table>(&b))
            out.push_back(t);
    return out;
}

// Joins the runs, so a comparison does not depend on where the reader split the text because of a
// format change.
std::string textOf(const Paragraph& p) {
    std::string s;
    for (const Run& r : p.runs)
        s += r.text;
    return s;
}

// The text of every cell, row by row, "|" between cells.
std::vector<std::string> cellTexts(const Table& t) {
    std::vector<std::string> rows;
    for (const Row& row : t.rows) {
        std::string line;
        for (const Cell& c : row.cells) {
            if (!line.empty())
                line += "|";
            // Paragraphs within a cell are joined without a separator: a cell holding "b1" and
            // "b2" reads "b1b2".
            for (const Paragraph& p : c.paragraphs)
                line += textOf(p);
        }
        rows.push_back(line);
    }
    return rows;
}

// The text must equal a whole run. A match therefore also shows that the format starts and ends
// exactly at these words. Gives the first match outside tables, or nullptr; the pointer leads into
// doc.
const Run* findRun(const Document& doc, const std::string& text) {
    for (const Paragraph* p : paragraphs(doc))
        for (const Run& r : p->runs)
            if (r.text == text)
                return &r;
    return nullptr;
}

Document readText(const std::string& rtf, const Limits& limits = {}) {
    return Read(rtf, limits);
}

// --- files from word processors ------------------------------------------------------------

class WordProcessorFixture : public testing::TestWithParam<const char*> {};

// Runs once per fixture. Both files hold the same help text, so apart from the heading size the
// expected values are shared.
TEST_P(WordProcessorFixture, ReadsTextFormatListsTableAndBothPictures) {
    const Document doc = Read(readFile(FixtureDir / GetParam()));
    ASSERT_TRUE(doc.complete) << doc.problem;

    const rtf::Run* heading = findRun(doc, "Adjusting Shift Points");
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->format.bold);
    // Sizes are in half points: 48 is 24 pt in the writer file, 36 is 18 pt in the other.
    EXPECT_EQ(heading->format.halfPoints, std::string(GetParam()).starts_with("writer") ? 48 : 36);
    const rtf::Run* bold = findRun(doc, "shift curves");
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->format.bold);
    EXPECT_FALSE(bold->format.italic);
    const rtf::Run* italic = findRun(doc, "throttle position");
    ASSERT_NE(italic, nullptr);
    EXPECT_TRUE(italic->format.italic);
    const rtf::Run* underlined = findRun(doc, "1-2 curve");
    ASSERT_NE(underlined, nullptr);
    EXPECT_TRUE(underlined->format.underline);

    // The expected strings hold the item text alone, so a bullet character or tab left over from
    // the list marker would fail the comparison.
    std::vector<std::string> bullets;
    for (const Paragraph* p : paragraphs(doc))
        if (p->list == ListKind::Bullet)
            bullets.push_back(textOf(*p));
    EXPECT_EQ(bullets, (std::vector<std::string>{
                           "Keep the 1-2 curve below the 2-3 curve at every throttle position.",
                           "Use Shift + arrow keys to move a point by five steps."}));

    ASSERT_EQ(tables(doc).size(), 1u);
    EXPECT_EQ(cellTexts(*tables(doc)[0]),
              (std::vector<std::string>{"Gear|Ratio", "1st|3.06", "2nd|1.63"}));

    // Compares whole paragraphs and not runs, because the sentence may be split into several runs.
    // The dash and the degree sign are expected as Unicode characters, however the file encodes
    // them.
    bool warningSeen = false;
    for (const Paragraph* p : paragraphs(doc))
        if (textOf(*p) ==
            "Always verify the calibration on a test drive \u2013 fluid at 80 \u00B0C.")
            warningSeen = true;
    EXPECT_TRUE(warningSeen);

    // Only the PNG and JPEG; the metafile copies for old readers are left out.
    ASSERT_EQ(doc.pictures.size(), 2u);
    // The order of doc.pictures is checked too: the PNG comes before the JPEG.
    EXPECT_EQ(doc.pictures[0].kind, PictureKind::Png);
    EXPECT_EQ(doc.pictures[0].data, readBytes(FixtureDir / "shift12.png"));
    EXPECT_EQ(DisplaySize(doc.pictures[0]), (PixelSize{320, 160}));
    EXPECT_EQ(doc.pictures[1].kind, PictureKind::Jpeg);
    EXPECT_EQ(doc.pictures[1].data, readBytes(FixtureDir / "solenoid.jpg"));
    EXPECT_EQ(DisplaySize(doc.pictures[1]), (PixelSize{200, 120}));
}

// The names are relative to FixtureDir, and the "writer" prefix selects the expected heading size
// in the test.
INSTANTIATE_TEST_SUITE_P(Rtf, WordProcessorFixture,
                         testing::Values("writer-help-with-pictures.rtf",
                                         "converter-help-with-pictures.rtf"));

// Colour, alignment and font are checked for the writer file alone. The loop returns at the first
// matching paragraph, so FAIL is reached only when none starts with the expected words.
TEST(RtfReader, WriterColoursTheWarningAndCentresIt) {
    const Document doc = Read(readFile(FixtureDir / "writer-help-with-pictures.rtf"));
    for (const Paragraph* p : paragraphs(doc)) {
        if (textOf(*p).starts_with("Always verify")) {
            EXPECT_EQ(p->format.alignment, Alignment::Center);
            // Has to be an ASSERT, since the next line dereferences the optional colour.
            ASSERT_TRUE(p->runs[0].format.color.has_value());
            EXPECT_EQ(*p->runs[0].format.color, (Color{192, 0, 0}));
            // format.font is used as an index into doc.fonts, where the name and family of the
            // font are found.
            const Font& font = doc.fonts[static_cast<std::size_t>(p->runs[0].format.font)];
            EXPECT_EQ(font.name, "DejaVu Serif");
            EXPECT_EQ(font.family, FontFamily::Roman);
            return;
        }
    }
    FAIL() << "warning paragraph not found";
}

// --- the delivered help pages ---------------------------------------------------------------

struct HelpPage {
    // Relative to data/. The test's name is cut out of it, so it has to keep the form
    // "Help_X.rtf".
    const char* file;
    // Expected text of the first paragraph, which must also start in bold 16 pt.
    const char* heading;
    const char* picture; // its source in data/sources/help
    // Size on screen in pixels, as DisplaySize() gives it without a decoded size.
    PixelSize size;
    // Bullets and numbered items are counted outside tables, because paragraphs() does not look
    // into cells.
    std::size_t bullets;
    std::size_t numbered;
    // Sum over the tables of the page; 0 also states that no table rows are found.
    std::size_t tableRows;
};

// GoogleTest finds this function through the namespace of HelpPage and prints the file name for a
// failed parameter; without it the message would show the raw bytes of the struct.
void PrintTo(const HelpPage& page, std::ostream* out) { *out << page.file; }

class DeliveredHelpPage : public testing::TestWithParam<HelpPage> {};

// Ties each page to its source picture: when the PNG in data/sources/help changes, the copy
// embedded in the page has to be renewed as well, or the byte comparison fails.
TEST_P(DeliveredHelpPage, ReadsHeadingPictureListsAndTables) {
    const HelpPage& page = GetParam();
    const Document doc = Read(readFile(DataDir / page.file));
    ASSERT_TRUE(doc.complete) << doc.problem;
    const std::vector<const Paragraph*> ps = paragraphs(doc);
    // Guards the ps[0] accesses below.
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(textOf(*ps[0]), page.heading);
    EXPECT_TRUE(ps[0]->runs[0].format.bold);
    EXPECT_EQ(ps[0]->runs[0].format.halfPoints, 32);

    ASSERT_EQ(doc.pictures.size(), 1u);
    EXPECT_EQ(doc.pictures[0].kind, PictureKind::Png);
    EXPECT_EQ(doc.pictures[0].data, readBytes(DataDir / "sources" / "help" / page.picture));
    EXPECT_EQ(DisplaySize(doc.pictures[0]), page.size);

    // Counts items and not lists, so two lists of three and four bullets would give 7.
    std::size_t bullets = 0;
    std::size_t numbered = 0;
    for (const Paragraph* p : ps) {
        bullets += p->list == ListKind::Bullet ? 1 : 0;
        numbered += p->list == ListKind::Number ? 1 : 0;
    }
    EXPECT_EQ(bullets, page.bullets);
    EXPECT_EQ(numbered, page.numbered);
    std::size_t rows = 0;
    for (const Table* t : tables(doc))
        rows += t->rows.size();
    EXPECT_EQ(rows, page.tableRows);
}

// The three numbers that end each entry are bullets, numbered items and table rows, in the order
// of the fields. Help_Simulator.rtf, for example, has 0, 5 and 5. An edit to a delivered page that
// adds or removes an item or a row needs its number changed here.
INSTANTIATE_TEST_SUITE_P(
    Data, DeliveredHelpPage,
    testing::Values(HelpPage{"Help_AdaptiveLearning.rtf",
                             "Six-speed: clutch-to-clutch shifts and adaptive learning",
                             "adaptive.png",
                             {420, 240},
                             7,
                             0,
                             0},
                    HelpPage{"Help_ConverterClutch.rtf",
                             "Torque converter clutch",
                             "tcc_curves.png",
                             {420, 260},
                             7,
                             0,
                             0},
                    HelpPage{"Help_ShiftTuning.rtf",
                             "Tuning the shift curves",
                             "shift_curves.png",
                             {420, 260},
                             8,
                             0,
                             4},
                    HelpPage{"Help_Simulator.rtf",
                             "Using the Transmission Simulator",
                             "simulator.png",
                             {440, 260},
                             0,
                             5,
                             5},
                    HelpPage{"Help_Speedometer.rtf",
                             "Speedometer and road speed",
                             "speedometer.png",
                             {420, 180},
                             3,
                             0,
                             3},
                    HelpPage{"Help_TransmissionType.rtf",
                             "Transmission types of the TCU-4",
                             "transmissions.png",
                             {490, 150},
                             2,
                             0,
                             6}),
    [](const testing::TestParamInfo<HelpPage>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the extension
        // has to go, and each name must be unique. 9 is the length of "Help_" plus ".rtf":
        // "Help_Simulator.rtf" has 18 characters, which leaves the 9 of "Simulator".
        std::string name = info.param.file;
        return name.substr(5, name.size() - 9); // "Help_X.rtf" -> "X"
    });

// --- pieces of RTF ---------------------------------------------------------------------------

TEST(RtfReader, CharactersFromEscapesUnicodeAndCodePage) {
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {R"({\rtf1 a\'e9b\'80})", "a\u00E9b\u20AC"},    // Windows-1252
        {R"({\rtf1 \u8211\'96 x})", "\u2013 x"},        // \uc1 skips the \'96
        {R"({\rtf1\uc2 \u8364 ab c})", "\u20AC c"},     // \uc2 skips two
        {R"({\rtf1 {\uc0 \u8364}x})", "\u20ACx"},       // \uc0 skips none
        {R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"}, // a surrogate pair
        {R"({\rtf1 \u-10179?x})", "\uFFFDx"},           // a lone high surrogate
        {R"({\rtf1 \{\}\\ \~\_\-\emdash\bullet})", "{}\\ \u00A0\u2011\u2014\u2022"},
        {"{\\rtf1 a\r\nb\\tab c\\line d}", "ab\tc\u2028d"}, // CR and LF are not text
        {R"({\rtf1 {\*\unknown skipped}{\info {\title T}}{\v hidden}shown})", "shown"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
        {R"({\rtf1{\fonttbl{\f0\fcharset2 Symbol;}}\f0\'b7})", "\u2022"},
    };
    for (const Case& c : cases) {
        const Document doc = readText(c.rtf);
        // None of the cases has a \par, so this also checks that text still open at the end of the
        // document becomes a paragraph.
        ASSERT_EQ(paragraphs(doc).size(), 1u) << c.rtf;
        EXPECT_EQ(textOf(*paragraphs(doc)[0]), c.text) << c.rtf;
    }
}

TEST(RtfReader, CharacterFormatsFollowGroupsAndPlain) {
    // The colour table begins with an empty entry, so \cf1 is the red one. The line break inside
    // the string is not text, and the first run is just "a".
    const Document doc = readText(
        R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern Courier New;}}{\colortbl;\red255\green0\blue0;}
\f0\fs20 a{\b\i\ul\strike\f1\fs40\cf1\super b}c\plain d\b e\b0 f})");
    const auto& runs = paragraphs(doc).at(0)->runs;
    // One run per letter: each change of format starts a new run, also the return to the outer
    // format after the group.
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[0].format.halfPoints, 20);
    EXPECT_EQ(doc.fonts.at(static_cast<std::size_t>(runs[0].format.font)).name, "Arial");
    const CharFormat& b = runs[1].format;
    EXPECT_TRUE(b.bold && b.italic && b.underline && b.strike);
    EXPECT_EQ(b.halfPoints, 40);
    EXPECT_EQ(doc.fonts.at(static_cast<std::size_t>(b.font)).name, "Courier New");
    EXPECT_EQ(b.color, (Color{255, 0, 0}));
    EXPECT_EQ(b.position, VerticalPosition::Super);
    EXPECT_EQ(runs[2].text, "c");
    // The closing brace restores what was in force before the group, so "c" equals "a" in each
    // part of its format.
    EXPECT_EQ(runs[2].format, runs[0].format);
    EXPECT_EQ(runs[3].text, "d");
    // \plain goes back to the RTF default of 24 half points, 12 pt, and not to the \fs20 set
    // earlier.
    EXPECT_EQ(runs[3].format.halfPoints, 24);
    EXPECT_TRUE(runs[4].format.bold);
    EXPECT_FALSE(runs[5].format.bold);
}

TEST(RtfReader, ParagraphFormats) {
    const Document doc =
        readText(R"({\rtf1\pard\qr\li720\ri360\fi-360\sb120\sa240 right\par\pard\qj just\par})");
    const auto ps = paragraphs(doc);
    // The \par before the closing brace ends the second paragraph and does not open an empty third
    // one.
    ASSERT_EQ(ps.size(), 2u);
    const ParagraphFormat& f = ps[0]->format;
    EXPECT_EQ(f.alignment, Alignment::Right);
    // Indents and spacing stay in twips, 1440 to the inch: 720 is half an inch. The negative
    // first-line indent makes a hanging paragraph.
    EXPECT_EQ(f.leftIndent, 720);
    EXPECT_EQ(f.rightIndent, 360);
    EXPECT_EQ(f.firstIndent, -360);
    EXPECT_EQ(f.spaceBefore, 120);
    EXPECT_EQ(f.spaceAfter, 240);
    EXPECT_EQ(ps[1]->format.alignment, Alignment::Justify);
    // \pard clears the indent of the paragraph before; without that reset 720 would carry over.
    EXPECT_EQ(ps[1]->format.leftIndent, 0);
}

// The kind is found through two tables: \ls2 names the override with \listid20, whose list has
// number format 0 at level 0 and 4 at level 1, hence Number. \ls1 leads to format 23, a bullet.
// "numbered" has no \ls, and its marker "3)" decides; \pard ends the list, so "plain" is None.
TEST(RtfReader, ListItemsOfEveryForm) {
    // A list table with a bullet list (ls1) and a numbered one (ls2); the older \pn form; a
    // marker only; a bullet and tab typed at the start of a hanging paragraph.
    const Document doc = readText(
        R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23}\listid10}{\list{\listlevel\levelnfc0}{\listlevel\levelnfc4}\listid20}})"
        R"({\*\listoverridetable{\listoverride\listid10\listoverridecount0\ls1}{\listoverride\listid20\ls2}})"
        R"({\listtext\'95\tab}\ls1 dot\par)"
        R"(\pard{\listtext 1.\tab}\ls2 one\par)"
        R"(\pard{\listtext a.\tab}\ls2\ilvl1 sub\par)"
        R"(\pard{\pntext\'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}old\par)"
        R"(\pard{\listtext 3)\tab}numbered\par)"
        R"(\pard\li360\fi-360\bullet\tab typed\par)"
        R"(\pard plain\par})");
    struct Expect {
        const char* text;
        ListKind kind;
        int level;
    };
    // The markers are not part of the expected text, not even the bullet and tab that are ordinary
    // characters in "typed".
    const Expect expected[] = {
        {"dot", ListKind::Bullet, 0},      {"one", ListKind::Number, 0},
        {"sub", ListKind::Number, 1},      {"old", ListKind::Bullet, 0},
        {"numbered", ListKind::Number, 0}, {"typed", ListKind::Bullet, 0},
        {"plain", ListKind::None, 0},
    };
    const auto ps = paragraphs(doc);
    // Has to hold before the loop, which indexes both lists with the same i.
    ASSERT_EQ(ps.size(), std::size(expected));
    for (std::size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(textOf(*ps[i]), expected[i].text);
        EXPECT_EQ(ps[i]->list, expected[i].kind) << expected[i].text;
        EXPECT_EQ(ps[i]->listLevel, expected[i].level) << expected[i].text;
    }
}

TEST(RtfReader, TablesWithCellWidthsBordersAndLooseRows) {
    const Document doc =
        readText(R"({\rtf1 before\par)"
                 R"(\trowd\clbrdrb\brdrs\cellx1000\cellx3000\pard\intbl a\cell b1\par b2\cell\row)"
                 R"(\trowd\cellx1500\pard\intbl c\cell\row)"
                 R"(\pard after\par)"
                 R"(\trowd\clbrdrt\brdrnone\cellx500\pard\intbl cut\cell})");
    // Paragraph, table, paragraph, table: the two rows in succession form one table although each
    // has its own \trowd and widths.
    ASSERT_EQ(doc.blocks.size(), 4u);
    ASSERT_EQ(tables(doc).size(), 2u);
    const Table& t = *tables(doc)[0];
    EXPECT_EQ(cellTexts(t), (std::vector<std::string>{"a|b1b2", "c"}));
    EXPECT_EQ(t.rows[0].cells[1].paragraphs.size(), 2u);
    // The \cellx values are right edges in twips and not widths: the second cell reaches from 1000
    // to 3000.
    EXPECT_EQ(t.rows[0].cells[0].rightEdge, 1000);
    EXPECT_EQ(t.rows[0].cells[1].rightEdge, 3000);
    // One bordered cell is enough to mark the whole row. The next \trowd starts a new definition,
    // so the second row has no borders.
    EXPECT_TRUE(t.rows[0].borders);
    EXPECT_FALSE(t.rows[1].borders);
    EXPECT_EQ(textOf(std::get<Paragraph>(doc.blocks[2])), "after");
    // A row the file ends in is kept; a border of style none is no border.
    EXPECT_EQ(cellTexts(*tables(doc)[1]), (std::vector<std::string>{"cut"}));
    EXPECT_FALSE(tables(doc)[1]->rows[0].borders);
}

TEST(RtfReader, PictureDataInHexAndBinary) {
    // In the hex data the line break and the space are skipped and the last digit, 1, has no
    // partner. \bin3 takes the three bytes after its space whatever they are, so the "}" among
    // them must not close the group. The byte 0x03 lies past that count and is not picture data.
    const Document doc = readText("{\\rtf1{\\pict\\dibitmap0\\picw2\\pich3 0a0B\r\n 1}"
                                  "{\\pict\\pngblip\\bin3 \x01}\x02\x03}}");
    ASSERT_EQ(doc.pictures.size(), 2u);
    EXPECT_EQ(doc.pictures[0].kind, PictureKind::Dib);
    EXPECT_EQ(doc.pictures[0].data, (std::vector<std::uint8_t>{0x0A, 0x0B}));
    EXPECT_FALSE(doc.pictures[0].complete); // an odd number of digits
    EXPECT_EQ(doc.pictures[1].data, (std::vector<std::uint8_t>{0x01, '}', 0x02}));
    EXPECT_TRUE(doc.pictures[1].complete);
}

TEST(RtfReader, PictureDisplaySizes) {
    struct Case {
        PictureKind kind;
        // The goal sizes are in twips and the scales in percent. w and h are pixels for PNG and
        // 0.01 mm for the Windows metafile.
        std::int32_t w, h, goalW, goalH, scaleX, scaleY;
        // Size found by decoding the picture, used when the RTF gives none; {} stands for not
        // known.
        PixelSize natural;
        PixelSize expected;
    };
    // At 96 pixels per inch a pixel is 15 twips, so a goal of 4800 gives 320. The scaled JPEG is
    // 1500 / 15 * 50 % = 50 by 750 / 15 * 200 % = 100. 2540 hundredths of a millimetre are one
    // inch, 96 pixels. In the huge case the width is cut to 2000 and the height of 100 shrinks in
    // proportion to less than a pixel, which is raised to 1.
    const Case cases[] = {
        {PictureKind::Png, 320, 160, 4800, 2400, 100, 100, {}, {320, 160}},       // goal
        {PictureKind::Png, 320, 160, 0, 0, 100, 100, {}, {320, 160}},             // pixels
        {PictureKind::Png, 0, 0, 0, 0, 100, 100, {64, 48}, {64, 48}},             // decoded
        {PictureKind::Jpeg, 0, 0, 1500, 750, 50, 200, {}, {50, 100}},             // scaled
        {PictureKind::WindowsMetafile, 2540, 1270, 0, 0, 100, 100, {}, {96, 48}}, // 0.01 mm
        {PictureKind::EnhancedMetafile, 0, 0, 0, 0, 100, 100, {}, {32, 32}},      // unknown
        {PictureKind::Png, 0, 0, 0x7FFFFFFF, 1500, 100, 100, {}, {2000, 1}},      // huge: scaled
        {PictureKind::Png, -5, -5, -1, -1, 0, -3, {}, {32, 32}},                  // nonsense
    };
    for (const Case& c : cases) {
        Picture p;
        p.kind = c.kind;
        p.width = c.w;
        p.height = c.h;
        p.goalWidth = c.goalW;
        p.goalHeight = c.goalH;
        p.scaleX = c.scaleX;
        p.scaleY = c.scaleY;
        const PixelSize s = DisplaySize(p, c.natural);
        EXPECT_EQ(s, c.expected) << c.w << "x" << c.h << " goal " << c.goalW << "x" << c.goalH;
    }
}

TEST(RtfReader, DibBecomesABmpFile) {
    // 2 x 1 pixels, 8 bits with a two-colour palette.
    std::vector<std::uint8_t> dib(40 + 8 + 4, 0);
    // The header fields are little-endian, and as the values are below 256 the low byte is enough:
    // header size at 0, width at 4, height at 8, planes at 12, bits per pixel at 14. The array is
    // 40 bytes of header, two palette entries of 4 bytes and one row, whose 2 pixel bytes are
    // padded to 4.
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 1;
    dib[12] = 1;
    dib[14] = 8;
    dib[32] = 2; // colours used
    const std::vector<std::uint8_t> bmp = DibToBmp(dib);
    // The conversion puts the 14-byte BMP file header in front and leaves the DIB itself
    // unchanged.
    ASSERT_EQ(bmp.size(), 14 + dib.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // The low byte of the file size, 14 + 52 = 66; the pixel offset checked next is 62.
    EXPECT_EQ(bmp[2], 14 + dib.size());
    EXPECT_EQ(bmp[10], 14 + 40 + 8); // pixels after the header and the palette
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bmp.begin() + 14));

    std::vector<std::uint8_t> hugePalette = dib;
    // Sets the top byte of the colour count, which becomes 2^30 + 2. Times 4 bytes that is 2^32 +
    // 8, which in 32 bits wraps to 8, the size of the real palette. The check must not be done in
    // 32-bit arithmetic, or this header would pass.
    hugePalette[35] = 0x40; // 2^30 colours
    EXPECT_TRUE(DibToBmp(hugePalette).empty());
    // Shorter than a header, so its fields must not be read.
    EXPECT_TRUE(DibToBmp({1, 2, 3}).empty());
    std::vector<std::uint8_t> badHeader = dib;
    // The header claims 200 bytes where the whole DIB has 52.
    badHeader[0] = 200;
    EXPECT_TRUE(DibToBmp(badHeader).empty());
}

// Input that does not start as RTF is taken as text, with CR LF as one line end and byte 0xE9 read
// as Windows-1252.
TEST(RtfReader, PlainTextIsReadLineByLine) {
    const Document doc = readText("first line\r\nsecond \xE9\n");
    const auto ps = paragraphs(doc);
    // The line end after the second line opens a third, empty paragraph, unlike a last \par in
    // RTF.
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(textOf(*ps[0]), "first line");
    EXPECT_EQ(textOf(*ps[1]), "second \u00E9");
    EXPECT_TRUE(ps[2]->runs.empty());
}

// --- damaged and hostile files ---------------------------------------------------------------

TEST(RtfReader, DamagedFilesGiveWhatIsReadable) {
    struct Case {
        std::string name;
        std::string rtf;
        std::vector<std::string> texts; // of the paragraphs
        // False when the input ends, or the reader gives up, before the closing brace of the
        // document.
        bool complete;
    };
    // Text read before the damage is kept in each case. The declared 2 GB must not be taken as a
    // size to allocate, and 100000 open groups must not exhaust the stack. An unknown colour or
    // font number does not lose the text "y". A broken hex escape loses its mark but keeps the
    // characters: "\'zz" gives "zz".
    const std::vector<Case> cases = {
        {"missing closing braces", R"({\rtf1 {\b one\par two)", {"one", "two"}, false},
        {"extra closing braces end the document", R"({\rtf1 one\par}} two})", {"one"}, true},
        {"white space before the document", "\r\n {\\rtf1 one}", {"one"}, true},
        {"2 GB binary picture",
         "{\\rtf1 before{\\pict\\pngblip\\bin2147483647 \x89PNG",
         {"before"},
         false},
        {"negative binary length", R"({\rtf1 a{\pict\bin-5 }b})", {"ab"}, true},
        {"deep nesting", "{\\rtf1 top " + std::string(100000, '{') + "deep", {"top "}, false},
        {"huge numbers",
         R"({\rtf1\fs99999999999999\li-99999999999 x\cf99999\f-7 y})",
         {"xy"},
         true},
        {"backslash at the end", "{\\rtf1 x\\", {"x"}, false},
        {"broken hex escapes", R"({\rtf1 a\'zzb\'4})", {"azzb4"}, true},
        {"long control word", "{\\rtf1 \\" + std::string(5000, 'a') + "1 x}", {"x"}, true},
        {"empty", "", {""}, true},
    };
    for (const Case& c : cases) {
        const Document doc = readText(c.rtf);
        std::vector<std::string> texts;
        for (const Paragraph* p : paragraphs(doc))
            texts.push_back(textOf(*p));
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(doc.complete, c.complete) << c.name;
        // The problem text is empty exactly when the document is complete, so callers can rely on
        // either one.
        EXPECT_EQ(doc.problem.empty(), c.complete) << c.name;
    }
}

TEST(RtfReader, HugeSizesAreClamped) {
    const Document doc =
        readText(R"({\rtf1\fs2000000 x{\pict\wmetafile8\picw2147483647\pich2147483647 00}})");
    // 1000 half points, 500 pt, is the largest font size the reader passes on.
    EXPECT_EQ(paragraphs(doc).at(0)->runs[0].format.halfPoints, 1000);
    ASSERT_EQ(doc.pictures.size(), 1u);
    const PixelSize s = DisplaySize(doc.pictures[0]);
    // Both sides are equal in the file, so shrinking in proportion brings both to the limit.
    EXPECT_EQ(s.width, MaxPictureSide);
    EXPECT_EQ(s.height, MaxPictureSide);
}

TEST(RtfReader, TruncatedFixtureKeepsTheTextBeforeTheCut) {
    const std::string whole = readFile(FixtureDir / "writer-help-with-pictures.rtf");
    // 5000 characters counted from the word itself leave fewer than 5000 hex digits, hence less
    // than 2500 bytes of picture below.
    const std::size_t cut = whole.find("pngblip") + 5000; // inside the PNG's hex digits
    const Document doc = Read(std::string_view(whole).substr(0, cut));
    EXPECT_FALSE(doc.complete);
    EXPECT_NE(findRun(doc, "shift curves"), nullptr);
    ASSERT_EQ(doc.pictures.size(), 1u);
    EXPECT_LT(doc.pictures[0].data.size(), 2500u);
    // The size is known although the picture data is cut off, so the page can keep its layout.
    EXPECT_EQ(DisplaySize(doc.pictures[0]), (PixelSize{320, 160}));
}

TEST(RtfReader, LimitsStopTheReader) {
    Limits limits;
    // Far fewer than the 100 paragraphs of the input. The test sets an upper bound and no exact
    // count, as other things than paragraphs may count as elements.
    limits.maxElements = 10;
    std::string many = "{\\rtf1 ";
    for (int i = 0; i < 100; ++i)
        many += "p\\par ";
    const Document stopped = readText(many + "}", limits);
    EXPECT_FALSE(stopped.complete);
    EXPECT_LE(paragraphs(stopped).size(), 10u);

    // Back to the defaults before each part, so that one limit at a time is at work.
    limits = Limits{};
    limits.maxTableRows = 3;
    std::string rows = "{\\rtf1 ";
    for (int i = 0; i < 5; ++i)
        rows += "\\intbl r" + std::to_string(i) + "\\cell\\row ";
    const Document table = readText(rows + "}", limits);
    EXPECT_FALSE(table.complete);
    ASSERT_EQ(tables(table).size(), 1u);
    // The rows before the limit are kept whole and the fourth ends the reading.
    EXPECT_EQ(cellTexts(*tables(table)[0]), (std::vector<std::string>{"r0", "r1", "r2"}));

    limits = Limits{};
    limits.maxPictureBytes = 4;
    const Document picture = readText(R"({\rtf1{\pict\pngblip 0102030405060708}})", limits);
    ASSERT_EQ(picture.pictures.size(), 1u);
    // The data is cut at the limit and the picture marked incomplete, but it is not dropped.
    EXPECT_EQ(picture.pictures[0].data.size(), 4u);
    EXPECT_FALSE(picture.pictures[0].complete);

    limits = Limits{};
    // "{\rtf1 " takes 7 of the 12 bytes, which leaves the five letters "abcde".
    limits.maxInputBytes = 12;
    const Document cut = readText(R"({\rtf1 abcdefghijk})", limits);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(textOf(*paragraphs(cut).at(0)), "abcde");
}

TEST(RtfTokenizer, BoundsWordsParametersAndBinaryData) {
    // Forty letters exceed the longest word kept, the number exceeds 32 bits, and \bin5 announces
    // five bytes where two follow.
    const std::string input = "\\" + std::string(40, 'x') + "99999999999999 \\b-12\\bin5 ab";
    Tokenizer tokens(input);
    Token t = tokens.next();
    EXPECT_EQ(t.type, Token::Type::ControlWord);
    // The letters beyond the limit are read and dropped; they do not come back as text or as
    // another token. The number after them still belongs to the word and stops at the largest
    // 32-bit value.
    EXPECT_EQ(t.word.size(), Tokenizer::MaxWordLength);
    EXPECT_EQ(t.parameter, 2147483647);
    t = tokens.next();
    EXPECT_EQ(t.word, "b");
    EXPECT_EQ(t.parameter, -12);
    t = tokens.next();
    EXPECT_EQ(t.type, Token::Type::Binary);
    // A binary token carries its bytes in word and the announced length in parameter, so the
    // caller can tell that 2 of 5 arrived.
    EXPECT_EQ(t.word, "ab");
    EXPECT_EQ(t.parameter, 5);
    EXPECT_EQ(tokens.next().type, Token::Type::End);
    // The position stops at the end of the input and does not move on by the announced length.
    EXPECT_EQ(tokens.position(), input.size());
}

} // namespace
