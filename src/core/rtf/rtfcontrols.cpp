// The control words the reader acts on; every other one is ignored (and, after \*, its
// group is skipped).

#include "rtf/rtfparser.h"
#include "rtf/rtftext.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace rtf {

// What a control word does, apart from its spelling. Several words can share one value, as li and
// lin share LeftIndent, while ControlEntry::extra separates variants such as ql and qr. Each
// handler below switches over the values it owns, so a new value needs both a table entry and a
// case in the handler for the destination where it counts.
enum class ControlOp {
    // destinations
    FontTable,
    ColorTable,
    SkipGroup,
    Picture,
    ShapePicture,
    ListTable,
    ListOverrideTable,
    ListText,
    OldList,
    // list tables and list items
    List,
    ListLevel,
    LevelFormat,
    ListId,
    ListOverride,
    ListOverrideNumber,
    ListLevelNumber,
    OldListBullet,
    OldListBody,
    OldListContinue,
    // font and colour tables
    FontFamily,
    FontCharset,
    Red,
    Green,
    Blue,
    // characters
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Font,
    FontSize,
    Foreground,
    Background,
    Super,
    Sub,
    NoSuperSub,
    Hidden,
    DefaultFont,
    UnicodeCount,
    Unicode,
    Character,
    // paragraphs and tables
    Pard,
    Align,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    InTable,
    Paragraph,
    Cell,
    NestedCell,
    Row,
    RowDefaults,
    CellRightEdge,
    CellBorder,
    BorderNone,
    BorderStyle,
    // pictures
    PictureKind,
    PictureWidth,
    PictureHeight,
    PictureGoalWidth,
    PictureGoalHeight,
    PictureScaleX,
    PictureScaleY,
};

// One table value. The field extra matters only for Character, Align, FontFamily and PictureKind,
// where the handler casts it back to the type it was cast from in the table; for the other
// operations it stays 0.
struct ControlEntry {
    ControlOp op;
    int extra = 0; // a character, an alignment, a family or a picture kind
};

namespace {

// A twip is 1/1440 inch, so 22 * 1440 = 31680.
constexpr std::int32_t MaxTwips = 31680; // 22 inches, the largest page side
// 72 pt: the largest heading a help page has use for; a larger size would let one glyph fill
// the viewer.
constexpr std::int32_t MaxHalfPoints = 144;

using Table = std::unordered_map<std::string_view, ControlEntry>;

// Groups whose text must not appear on the page. They have to be listed because an unknown word
// without \* is merely ignored and the text after it still counts: without "info" here, a
// document's title and author would show up as body text. The entry "nonshppict" drops the second
// copy of a picture that is already given in a shppict group.
void addSkipGroups(Table& t) {
    for (std::string_view word : {"stylesheet",
                                  "info",
                                  "header",
                                  "headerl",
                                  "headerr",
                                  "headerf",
                                  "footer",
                                  "footerl",
                                  "footerr",
                                  "footerf",
                                  "footnote",
                                  "annotation",
                                  "atnid",
                                  "atnauthor",
                                  "xe",
                                  "tc",
                                  "txe",
                                  "rxe",
                                  "bkmkstart",
                                  "bkmkend",
                                  "fldinst",
                                  "nonshppict",
                                  "objdata",
                                  "objclass",
                                  "objname",
                                  "nonesttables",
                                  "pgdsctbl",
                                  "revtbl",
                                  "rsidtbl",
                                  "filetbl",
                                  "author",
                                  "operator",
                                  "title",
                                  "subject",
                                  "keywords",
                                  "comment",
                                  "doccomm",
                                  "company",
                                  "category",
                                  "manager",
                                  "hlinkbase",
                                  "creatim",
                                  "revtim",
                                  "printim",
                                  "buptim",
                                  "template",
                                  "falt",
                                  "panose",
                                  "fname",
                                  "generator",
                                  "userprops",
                                  "docvar",
                                  "latentstyles",
                                  "themedata",
                                  "colorschememapping",
                                  "datastore",
                                  "xmlnstbl",
                                  "mmathPr",
                                  "ftnsep",
                                  "ftnsepc",
                                  "aftnsep",
                                  "aftnsepc",
                                  "ftncn",
                                  "aftncn",
                                  "shpinst",
                                  "leveltext",
                                  "levelnumbers",
                                  "listname",
                                  "listpicture",
                                  "protusertbl",
                                  "wgrffmtfilter",
                                  "picprop",
                                  "blipuid",
                                  "pntxta",
                                  "pntxtb"})
        t.emplace(word, ControlEntry{ControlOp::SkipGroup});
}

// Adds the words that stand for one character, whose code point travels as an int in extra and is
// cast back in controlWord, and then two families of words that differ only in line style.
void addCharacters(Table& t) {
    const std::pair<std::string_view, char32_t> characters[] = {
        {"tab", U'\t'},        {"line", LineSeparator}, {"bullet", Bullet},  {"emdash", 0x2014},
        {"endash", 0x2013},    {"lquote", 0x2018},      {"rquote", 0x2019},  {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"emspace", 0x2003},     {"enspace", 0x2002}, {"qmspace", 0x2005},
        {"zwj", 0x200D},       {"zwnj", 0x200C},        {"zwbo", 0x200B},
    };
    for (const auto& [word, c] : characters)
        t.emplace(word, ControlEntry{ControlOp::Character, static_cast<int>(c)});
    for (std::string_view word : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                  "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                                  "ulthldash", "ululdbwave", "ulw", "ulwave"})
        t.emplace(word, ControlEntry{ControlOp::Underline});
    // The line style of a border is not kept. These words are in the table so that tableWord can
    // accept them without changing the border mark set by the clbrdr word before them.
    for (std::string_view word :
         {"brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair", "brdrdashsm",
          "brdrtriple", "brdrinset", "brdroutset", "brdrengrave", "brdremboss", "brdrframe"})
        t.emplace(word, ControlEntry{ControlOp::BorderStyle});
}

// The keys are views of string literals, which live as long as the program, so a key must not be
// made from a temporary string. The two helpers use emplace, which leaves an existing key alone: a
// word listed here and in a helper would keep the meaning given here.
Table makeTable() {
    Table t{
        {"fonttbl", {ControlOp::FontTable}},
        {"colortbl", {ControlOp::ColorTable}},
        {"pict", {ControlOp::Picture}},
        {"shppict", {ControlOp::ShapePicture}},
        {"listtable", {ControlOp::ListTable}},
        {"listoverridetable", {ControlOp::ListOverrideTable}},
        {"listtext", {ControlOp::ListText}},
        {"pntext", {ControlOp::ListText}},
        {"pn", {ControlOp::OldList}},
        {"list", {ControlOp::List}},
        {"listlevel", {ControlOp::ListLevel}},
        {"levelnfc", {ControlOp::LevelFormat}},
        {"levelnfcn", {ControlOp::LevelFormat}},
        {"listid", {ControlOp::ListId}},
        {"listoverride", {ControlOp::ListOverride}},
        {"ls", {ControlOp::ListOverrideNumber}},
        {"ilvl", {ControlOp::ListLevelNumber}},
        {"pnlvlblt", {ControlOp::OldListBullet}},
        {"pnlvlbody", {ControlOp::OldListBody}},
        {"pnlvlcont", {ControlOp::OldListContinue}},
        {"fnil", {ControlOp::FontFamily, static_cast<int>(FontFamily::Unknown)}},
        {"froman", {ControlOp::FontFamily, static_cast<int>(FontFamily::Roman)}},
        {"fswiss", {ControlOp::FontFamily, static_cast<int>(FontFamily::Swiss)}},
        {"fmodern", {ControlOp::FontFamily, static_cast<int>(FontFamily::Modern)}},
        {"fscript", {ControlOp::FontFamily, static_cast<int>(FontFamily::Script)}},
        {"fdecor", {ControlOp::FontFamily, static_cast<int>(FontFamily::Decorative)}},
        {"ftech", {ControlOp::FontFamily, static_cast<int>(FontFamily::Technical)}},
        {"fcharset", {ControlOp::FontCharset}},
        {"red", {ControlOp::Red}},
        {"green", {ControlOp::Green}},
        {"blue", {ControlOp::Blue}},
        {"plain", {ControlOp::Plain}},
        {"b", {ControlOp::Bold}},
        {"i", {ControlOp::Italic}},
        {"ulnone", {ControlOp::UnderlineNone}},
        {"strike", {ControlOp::Strike}},
        {"striked", {ControlOp::Strike}},
        {"f", {ControlOp::Font}},
        {"fs", {ControlOp::FontSize}},
        {"cf", {ControlOp::Foreground}},
        {"cb", {ControlOp::Background}},
        {"highlight", {ControlOp::Background}},
        {"super", {ControlOp::Super}},
        {"sub", {ControlOp::Sub}},
        {"nosupersub", {ControlOp::NoSuperSub}},
        {"v", {ControlOp::Hidden}},
        {"deff", {ControlOp::DefaultFont}},
        {"uc", {ControlOp::UnicodeCount}},
        {"u", {ControlOp::Unicode}},
        {"pard", {ControlOp::Pard}},
        {"ql", {ControlOp::Align, static_cast<int>(Alignment::Left)}},
        {"qc", {ControlOp::Align, static_cast<int>(Alignment::Center)}},
        {"qr", {ControlOp::Align, static_cast<int>(Alignment::Right)}},
        {"qj", {ControlOp::Align, static_cast<int>(Alignment::Justify)}},
        {"qd", {ControlOp::Align, static_cast<int>(Alignment::Justify)}},
        {"li", {ControlOp::LeftIndent}},
        {"lin", {ControlOp::LeftIndent}},
        {"ri", {ControlOp::RightIndent}},
        {"rin", {ControlOp::RightIndent}},
        {"fi", {ControlOp::FirstIndent}},
        {"sb", {ControlOp::SpaceBefore}},
        {"sa", {ControlOp::SpaceAfter}},
        {"intbl", {ControlOp::InTable}},
        {"par", {ControlOp::Paragraph}},
        {"sect", {ControlOp::Paragraph}},
        {"page", {ControlOp::Paragraph}},
        {"cell", {ControlOp::Cell}},
        {"nestcell", {ControlOp::NestedCell}},
        {"nestrow", {ControlOp::NestedCell}},
        {"row", {ControlOp::Row}},
        {"trowd", {ControlOp::RowDefaults}},
        {"cellx", {ControlOp::CellRightEdge}},
        {"clbrdrt", {ControlOp::CellBorder}},
        {"clbrdrl", {ControlOp::CellBorder}},
        {"clbrdrb", {ControlOp::CellBorder}},
        {"clbrdrr", {ControlOp::CellBorder}},
        {"brdrnone", {ControlOp::BorderNone}},
        {"brdrnil", {ControlOp::BorderNone}},
        {"pngblip", {ControlOp::PictureKind, static_cast<int>(PictureKind::Png)}},
        {"jpegblip", {ControlOp::PictureKind, static_cast<int>(PictureKind::Jpeg)}},
        {"wmetafile", {ControlOp::PictureKind, static_cast<int>(PictureKind::WindowsMetafile)}},
        {"emfblip", {ControlOp::PictureKind, static_cast<int>(PictureKind::EnhancedMetafile)}},
        {"dibitmap", {ControlOp::PictureKind, static_cast<int>(PictureKind::Dib)}},
        {"wbitmap", {ControlOp::PictureKind, static_cast<int>(PictureKind::Bitmap)}},
        {"macpict", {ControlOp::PictureKind, static_cast<int>(PictureKind::Other)}},
        {"pmmetafile", {ControlOp::PictureKind, static_cast<int>(PictureKind::Other)}},
        {"picw", {ControlOp::PictureWidth}},
        {"pich", {ControlOp::PictureHeight}},
        {"picwgoal", {ControlOp::PictureGoalWidth}},
        {"pichgoal", {ControlOp::PictureGoalHeight}},
        {"picscalex", {ControlOp::PictureScaleX}},
        {"picscaley", {ControlOp::PictureScaleY}},
    };
    addSkipGroups(t);
    addCharacters(t);
    return t;
}

// The table is built on the first call and never changed afterwards, so the returned pointer stays
// valid for the rest of the run. The match is exact and case-sensitive; nullptr means that the
// reader does not know the word.
const ControlEntry* lookup(std::string_view word) {
    static const Table table = makeTable();
    const auto it = table.find(word);
    return it == table.end() ? nullptr : &it->second;
}

// Limits a length from the document to one page side. Indents keep the negative default, so a
// hanging \fi-360 stays -360, while spacing and cell edges pass 0 as the lower bound, so \sb-100
// becomes 0. A value of 40000 becomes 31680 in both cases.
std::int32_t clampTwips(std::int32_t v, std::int32_t low = -MaxTwips) {
    return std::clamp(v, low, MaxTwips);
}

// RTF switches a property on with the bare word or a nonzero number and off with zero: \b and \b1
// give true, \b0 gives false.
bool toggle(bool has, std::int32_t value) {
    return !has || value != 0;
}

// Destination words say where the group's text goes; false for other words.
bool destinationOf(ControlOp op, Destination current, Destination& next) {
    // List markers and old-style list descriptions belong to a body paragraph. Met in any other
    // destination, their group is skipped instead.
    const bool inText = current == Destination::Text;
    switch (op) {
    case ControlOp::FontTable:
        next = Destination::FontTable;
        return true;
    case ControlOp::ColorTable:
        next = Destination::ColorTable;
        return true;
    case ControlOp::SkipGroup:
        next = Destination::Skip;
        return true;
    case ControlOp::ListTable:
        next = Destination::ListTable;
        return true;
    case ControlOp::ListOverrideTable:
        next = Destination::ListOverrideTable;
        return true;
    case ControlOp::ListText:
        next = inText ? Destination::ListText : Destination::Skip;
        return true;
    case ControlOp::OldList:
        next = inText ? Destination::OldList : Destination::Skip;
        return true;
    // The wrapper leaves the destination as it is, so a pict group inside it is treated as if it
    // stood there alone. Returning true also matters: the word is normally written as \*\shppict,
    // and a false result would let the \* rule in controlWord skip the group with its picture.
    case ControlOp::ShapePicture:
        next = current;
        return true;
    default:
        return false;
    }
}

} // namespace

void Parser::setDestination(Destination d) {
    state().destination = d;
}

void Parser::plain() {
    GroupState& s = state();
    s.chars = CharFormat{};
    s.fontNumber = defaultFont_;
    s.chars.font = fontIndex(defaultFont_);
    s.hidden = false;
}

// Takes the paragraph out of its list and table as well as clearing its format. Character
// formatting is left alone; that is the task of plain().
void Parser::resetParagraph() {
    GroupState& s = state();
    s.paragraph = ParagraphFormat{};
    s.inTable = false;
    s.listOverride = 0;
    s.listLevel = 0;
    // The old list kind is held by the parser and not by the group, so a reset made while the
    // group's text goes elsewhere must not end the list of the body text.
    if (s.destination == Destination::Text)
        oldListKind_ = ListKind::None;
}

// Decides what a word means from the current destination. The order counts: skipped groups ignore
// everything, unknown words come next, then words that open a destination, then the \* rule, and
// only then the handler for the current destination. Moving the \* rule up would lose groups such
// as \*\pn and \*\shppict, which are known destinations.
void Parser::controlWord(const Token& token) {
    // The mark applies to this one word. It is taken before any return, so that it cannot stay
    // behind and make a later, unrelated word skip its group.
    const bool star = std::exchange(starPending_, false);
    const Destination current = state().destination;
    // No word leads out of a skipped group, not even one that would open a known destination
    // inside it.
    if (current == Destination::Skip)
        return;
    const ControlEntry* entry = lookup(token.word);
    // With \* the writer says that the group may be dropped by a reader that does not know the
    // word, so its text is skipped. Without the mark only the word is dropped and the text after
    // it is kept.
    if (entry == nullptr) {
        if (star)
            setDestination(Destination::Skip);
        return;
    }
    Destination next = current;
    if (destinationOf(entry->op, current, next)) {
        setDestination(next);
        return;
    }
    // Handled apart from destinationOf because a picture also needs startPicture. Only body text
    // can open one, and only one at a time; a pict met elsewhere or inside an open picture has its
    // group skipped.
    if (entry->op == ControlOp::Picture) {
        if (current == Destination::Text && !pictureOpen_)
            startPicture();
        else
            setDestination(Destination::Skip);
        return;
    }
    // A known word that opens no destination, such as \b, cannot give a marked group a meaning, so
    // the group is skipped rather than shown as text.
    if (star) {
        setDestination(Destination::Skip);
        return;
    }
    const bool has = token.hasParameter;
    const std::int32_t value = token.parameter;
    // The table and picture destinations return here, so their words never reach the body
    // formatting below. The same word can thus mean two things: \f1 declares a font inside the
    // font table but selects one in body text.
    switch (current) {
    case Destination::FontTable:
        fontTableWord(*entry, has, value);
        return;
    case Destination::ColorTable:
        colorTableWord(*entry, value);
        return;
    case Destination::Picture:
        pictureWord(*entry, has, value);
        return;
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::OldList:
        listWord(*entry, value);
        return;
    default:
        break;
    }
    // Character words and special characters also count in the remaining destinations, such as
    // list marker text. Paragraph, table and list words below act on body text only.
    if (characterWord(*entry, has, value))
        return;
    if (entry->op == ControlOp::Character) {
        character(static_cast<char32_t>(entry->extra));
        return;
    }
    // Each handler returns false for a word it does not own, which passes the word on to the next.
    // The list handler comes last and picks up \ls and \ilvl, which tie a body paragraph to its
    // list.
    if (current == Destination::Text && !paragraphWord(*entry, has, value) &&
        !tableWord(*entry, value))
        listWord(*entry, value);
}

// Applies a word to the character state of the current group and returns true when the word was
// one of its own. The exception is \deff, which sets a value for the whole parser.
bool Parser::characterWord(const ControlEntry& e, bool has, std::int32_t value) {
    GroupState& s = state();
    CharFormat& c = s.chars;
    switch (e.op) {
    case ControlOp::Plain:
        plain();
        return true;
    case ControlOp::Bold:
        c.bold = toggle(has, value);
        return true;
    case ControlOp::Italic:
        c.italic = toggle(has, value);
        return true;
    case ControlOp::Underline:
        c.underline = toggle(has, value);
        return true;
    case ControlOp::UnderlineNone:
        c.underline = false;
        return true;
    case ControlOp::Strike:
        c.strike = toggle(has, value);
        return true;
    // The group keeps both the number used in the document and the result of fontIndex for it. A
    // bare \f selects the default font.
    case ControlOp::Font:
        s.fontNumber = has ? value : defaultFont_;
        c.font = fontIndex(s.fontNumber);
        return true;
    case ControlOp::FontSize:
        // Sizes are in half points: \fs24 is 12 pt, and \fs200 is cut to 144, which is 72 pt. A
        // missing, zero or negative size becomes 24.
        c.halfPoints = has && value > 0 ? std::min(value, MaxHalfPoints) : 24;
        return true;
    case ControlOp::Foreground:
        c.color = color(value);
        return true;
    case ControlOp::Background:
        c.background = color(value);
        return true;
    case ControlOp::Super:
        c.position = VerticalPosition::Super;
        return true;
    case ControlOp::Sub:
        c.position = VerticalPosition::Sub;
        return true;
    case ControlOp::NoSuperSub:
        c.position = VerticalPosition::Normal;
        return true;
    case ControlOp::Hidden:
        s.hidden = toggle(has, value);
        return true;
    // Only the stored number changes. The font in force stays until the next \plain or bare \f
    // picks up the new default.
    case ControlOp::DefaultFont:
        defaultFont_ = value;
        return true;
    case ControlOp::UnicodeCount:
        s.unicodeSkip = std::clamp(value, 0, 16);
        return true;
    // The number is passed on as read. RTF writes code units above 32767 as negative numbers, so
    // -3913 stands for 65536 - 3913 = 61623.
    case ControlOp::Unicode:
        unicode(value);
        return true;
    default:
        return false;
    }
}

// Applies a word to the paragraph state of the current group. It is reached from body text only,
// after characterWord has declined the word.
bool Parser::paragraphWord(const ControlEntry& e, bool has, std::int32_t value) {
    ParagraphFormat& p = state().paragraph;
    switch (e.op) {
    case ControlOp::Pard:
        resetParagraph();
        return true;
    case ControlOp::Align:
        p.alignment = static_cast<Alignment>(e.extra);
        return true;
    case ControlOp::LeftIndent:
        p.leftIndent = clampTwips(value);
        return true;
    case ControlOp::RightIndent:
        p.rightIndent = clampTwips(value);
        return true;
    case ControlOp::FirstIndent:
        p.firstIndent = clampTwips(value);
        return true;
    case ControlOp::SpaceBefore:
        p.spaceBefore = clampTwips(value, 0);
        return true;
    case ControlOp::SpaceAfter:
        p.spaceAfter = clampTwips(value, 0);
        return true;
    case ControlOp::InTable:
        state().inTable = toggle(has, value);
        return true;
    // The words par, sect and page all arrive here, so a section or page break does no more than
    // end the paragraph.
    case ControlOp::Paragraph:
        endParagraph();
        return true;
    default:
        return false;
    }
}

// Gathers the row definition in row_ and ends cells and rows. A definition runs from \trowd
// through one \cellx per cell: \trowd\clbrdrt\brdrs\cellx2000\cellx4000 gives the right edges 2000
// and 4000 and a row with borders.
bool Parser::tableWord(const ControlEntry& e, std::int32_t value) {
    switch (e.op) {
    case ControlOp::Cell:
        endCell();
        return true;
    case ControlOp::NestedCell: // nested tables are shown flattened into the outer cell
        endParagraph();
        return true;
    case ControlOp::Row:
        endRow();
        return true;
    // Starts the definition afresh; otherwise the \cellx words that follow would add their edges
    // to those of the row before.
    case ControlOp::RowDefaults:
        row_ = RowDefinition{};
        return true;
    // This word closes one cell's definition, so the border words for that cell have to come
    // before it. Edges beyond maxCellsPerRow are dropped, which bounds the memory a document can
    // claim.
    case ControlOp::CellRightEdge:
        if (row_.rightEdges.size() < limits_.maxCellsPerRow)
            row_.rightEdges.push_back(clampTwips(value, 0));
        // Borders are kept per row and not per cell: one bordered cell is enough to mark the row.
        // Clearing the pending mark makes the next cell start without a border.
        row_.borders = row_.borders || row_.pendingBorder;
        row_.pendingBorder = false;
        return true;
    // Naming a side counts as a border until \brdrnone or \brdrnil takes it back, so
    // \clbrdrt\brdrnone\cellx2000 adds none.
    case ControlOp::CellBorder:
        row_.pendingBorder = true;
        return true;
    case ControlOp::BorderNone:
        row_.pendingBorder = false;
        return true;
    // Nothing changes, but true is still returned so that the word is not offered to listWord.
    case ControlOp::BorderStyle:
        return true;
    default:
        return false;
    }
}

// Serves the list table, the override table, old-style list groups and body text. A paragraph
// finds its list in two steps: its \ls number leads through listOfOverride_ to a list id, and that
// id names an entry of lists_.
bool Parser::listWord(const ControlEntry& e, std::int32_t value) {
    const bool overrides = state().destination == Destination::ListOverrideTable;
    switch (e.op) {
    case ControlOp::List:
        if (lists_.size() < limits_.maxTableEntries)
            lists_.emplace_back();
        return true;
    // RTF lists have at most nine levels, 0 to 8, the same range to which \ilvl is limited below.
    // A new level starts with number format 0 until \levelnfc sets another.
    case ControlOp::ListLevel:
        if (!lists_.empty() && lists_.back().formats.size() < 9)
            lists_.back().formats.push_back(0);
        return true;
    case ControlOp::LevelFormat:
        // The checks ignore a format that comes before any list or level, where back() on an empty
        // container would be undefined.
        if (!lists_.empty() && !lists_.back().formats.empty())
            lists_.back().formats.back() = value;
        return true;
    // In the override table the id names the list that the override refers to and waits in
    // pendingOverride_ for \ls; elsewhere it becomes the id of the latest list.
    case ControlOp::ListId:
        if (overrides)
            pendingOverride_ = value;
        else if (!lists_.empty())
            lists_.back().id = value;
        return true;
    // Clears the id left by the entry before, so that an override without a \listid does not
    // inherit it.
    case ControlOp::ListOverride:
        pendingOverride_ = 0;
        return true;
    case ControlOp::ListOverrideNumber:
        // In body text \ls picks the override for the paragraph. In the override table it
        // completes an entry, so \listid has to come first: \listoverride\listid7\ls1 stores 7
        // under key 1.
        if (!overrides)
            state().listOverride = value;
        else if (listOfOverride_.size() < limits_.maxTableEntries)
            listOfOverride_[value] = pendingOverride_;
        return true;
    case ControlOp::ListLevelNumber:
        state().listLevel = std::clamp(value, 0, 8);
        return true;
    case ControlOp::OldListBullet:
        oldListKind_ = ListKind::Bullet;
        return true;
    case ControlOp::OldListBody:
        oldListKind_ = ListKind::Number;
        return true;
    // A continued paragraph belongs to the item above and has no bullet or number of its own.
    case ControlOp::OldListContinue:
        oldListKind_ = ListKind::None;
        return true;
    default:
        return false;
    }
}

// Fills in the picture begun by startPicture. Sizes are stored as read, with no range applied
// here, and words that do not describe a picture are ignored.
void Parser::pictureWord(const ControlEntry& e, bool has, std::int32_t value) {
    switch (e.op) {
    case ControlOp::PictureKind:
        picture_.kind = static_cast<rtf::PictureKind>(e.extra);
        break;
    case ControlOp::PictureWidth:
        picture_.width = value;
        break;
    case ControlOp::PictureHeight:
        picture_.height = value;
        break;
    case ControlOp::PictureGoalWidth:
        picture_.goalWidth = value;
        break;
    case ControlOp::PictureGoalHeight:
        picture_.goalHeight = value;
        break;
    case ControlOp::PictureScaleX:
        // The scale is a percentage, so a word without a number means full size, 100, and not 0.
        picture_.scaleX = has ? value : 100;
        break;
    case ControlOp::PictureScaleY:
        picture_.scaleY = has ? value : 100;
        break;
    default:
        break;
    }
}

// Builds one font at a time in pendingFont_. Each \f starts a new one; family and character set
// then refine it until it is committed.
void Parser::fontTableWord(const ControlEntry& e, bool has, std::int32_t value) {
    switch (e.op) {
    case ControlOp::Font:
        // Fonts may follow each other without a group of their own, so the one in progress is
        // stored before \f overwrites it.
        if (fontPending_)
            commitFont();
        pendingFont_ = Font{};
        pendingFont_.number = has ? value : 0;
        fontPending_ = true;
        break;
    case ControlOp::FontFamily:
        pendingFont_.family = static_cast<FontFamily>(e.extra);
        break;
    case ControlOp::FontCharset:
        pendingFont_.charset = value;
        break;
    case ControlOp::Unicode:
        unicode(value);
        break;
    default:
        break;
    }
}

// Collects the parts of one colour. The value is clamped before the cast because a cast alone
// would wrap: 256 would become 0, whereas here it gives 255.
void Parser::colorTableWord(const ControlEntry& e, std::int32_t value) {
    const auto component = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    switch (e.op) {
    case ControlOp::Red:
        pendingColor_.red = component;
        break;
    case ControlOp::Green:
        pendingColor_.green = component;
        break;
    case ControlOp::Blue:
        pendingColor_.blue = component;
        break;
    default:
        return;
    }
    // Reached only for red, green or blue, since other words return above. The flag separates an
    // explicit black, \red0\green0\blue0, from an empty entry, which in RTF stands for the
    // automatic colour.
    colorValuesSeen_ = true;
}

} // namespace rtf
