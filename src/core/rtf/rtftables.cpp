// The font, colour and list tables of the document's header.

#include "rtf/rtfparser.h"
#include "rtf/rtftext.h"

namespace rtf {

namespace {

// In bytes of UTF-8, not characters.
constexpr std::size_t MaxFontName = 128;
constexpr int BulletFormat = 23;    // \levelnfc: a bullet
constexpr int NoNumberFormat = 255; // \levelnfc: no marker

} // namespace

// Text outside an entry is ignored: commitFont() clears fontPending_, so what follows a ';' is
// dropped until the flag is set again.
void Parser::fontTableCharacter(char32_t c) {
    if (!fontPending_)
        return;
    if (c == U';') {
        commitFont();
        return;
    }
    // The length is tested before a whole character is appended, so a name is never cut inside a
    // UTF-8 sequence but may end up to 3 bytes over the limit.
    if (pendingFont_.name.size() < MaxFontName)
        AppendUtf8(pendingFont_.name, c);
}

void Parser::commitFont() {
    fontPending_ = false;
    std::string& name = pendingFont_.name;
    const std::size_t start = name.find_first_not_of(' ');
    // A name of spaces alone has no start; substr would throw for npos, so it becomes empty here.
    name = start == std::string::npos ? std::string() : name.substr(start);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // The first definition of a font number wins, which keeps indexes already handed out valid.
    if (fontByNumber_.count(pendingFont_.number) != 0 ||
        doc_.fonts.size() >= limits_.maxTableEntries)
        return;
    fontByNumber_[pendingFont_.number] = static_cast<int>(doc_.fonts.size());
    doc_.fonts.push_back(std::move(pendingFont_));
    pendingFont_ = Font{};
    // Text before the table was read took the default font by number.
    for (GroupState& s : states_)
        if (s.chars.font < 0)
            s.chars.font = fontIndex(s.fontNumber >= 0 ? s.fontNumber : defaultFont_);
}

int Parser::fontIndex(int number) const {
    // Maps the number written after \f to an index into doc_.fonts; -1 leaves the font open, so a
    // later commitFont() can still fill it in.
    const auto it = fontByNumber_.find(number);
    return it == fontByNumber_.end() ? -1 : it->second;
}

int Parser::charset() const {
    const int index = state().chars.font;
    return index >= 0 ? doc_.fonts[static_cast<std::size_t>(index)].charset : 0;
}

void Parser::commitColor() {
    if (colors_.size() < limits_.maxTableEntries) {
        // An entry without values still takes a slot, because colours are addressed by position:
        // in ";\red255;" index 0 is automatic and index 1 is red.
        if (colorValuesSeen_)
            colors_.emplace_back(pendingColor_);
        else
            colors_.emplace_back(std::nullopt); // automatic
    }
    pendingColor_ = Color{};
    colorValuesSeen_ = false;
}

std::optional<Color> Parser::color(std::int32_t index) const {
    // An index outside the table gives the same answer as the automatic colour.
    if (index < 0 || static_cast<std::size_t>(index) >= colors_.size())
        return std::nullopt;
    return colors_[static_cast<std::size_t>(index)];
}

std::optional<ListKind> Parser::listKind(int number, int level) const {
    // Looks up in two steps: the \ls number gives a list id, and the id gives the definition. An
    // empty result means the list is unknown, while ListKind::None means it is known to have no
    // marker.
    const auto o = listOfOverride_.find(number);
    if (o == listOfOverride_.end())
        return std::nullopt;
    for (const ListDefinition& list : lists_) {
        if (list.id != o->second)
            continue;
        if (list.formats.empty())
            return ListKind::Bullet;
        // Levels beyond the last defined one use the last format: with formats {23, 0}, level 5
        // reads index 1 and gives Number. A negative level turns into a huge unsigned value and
        // ends there too.
        const int format =
            list.formats[std::min(static_cast<std::size_t>(level), list.formats.size() - 1)];
        if (format == NoNumberFormat)
            return ListKind::None;
        return format == BulletFormat ? ListKind::Bullet : ListKind::Number;
    }
    return std::nullopt;
}

} // namespace rtf
