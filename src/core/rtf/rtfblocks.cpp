// Paragraphs, list items and tables as the reader assembles them.

#include "rtf/rtfparser.h"
#include "rtf/rtftext.h"

#include <utility>

namespace rtf {

namespace {

// A list marker with a digit or a short letter numeral ("a." "iv)") numbers its items.
ListKind markerKind(const std::string& marker) {
    // Any digit settles it at once. Otherwise one to four letters and a closing "." or ")" must
    // make up the whole marker: "iv)" has 2 letters and size 3, so it is a number, while "o" has
    // no closing character and is a bullet. The marker must not be empty, because back() is called
    // on it.
    std::size_t letters = 0;
    for (char c : marker) {
        if (c >= '0' && c <= '9')
            return ListKind::Number;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            ++letters;
    }
    const char last = marker.back();
    if (letters > 0 && letters <= 4 && letters + 1 == marker.size() && (last == '.' || last == ')'))
        return ListKind::Number;
    return ListKind::Bullet;
}

std::string trimmed(const std::string& s) {
    const std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    const std::size_t end = s.find_last_not_of(" \t");
    return s.substr(start, end - start + 1);
}

// Converters write a bullet item as a paragraph with a hanging indent that starts with a
// bullet character and a tab. Removes the two and says whether they were there.
bool takeLeadingBullet(Paragraph& p) {
    // Without a negative first-line indent a leading bullet character is taken as ordinary text
    // and kept.
    if (p.format.firstIndent >= 0 || p.runs.empty() || p.runs.front().picture >= 0)
        return false;
    std::string& text = p.runs.front().text;
    for (std::string_view bullet : {"\u2022", "\u00B7", "\u25CF", "\u25AA", "\u25E6"}) {
        if (text.compare(0, bullet.size(), bullet) != 0)
            continue;
        std::size_t end = bullet.size();
        while (end < text.size() && text[end] == ' ')
            ++end;
        if (end >= text.size() || text[end] != '\t')
            return false;
        text.erase(0, end + 1);
        // A run that held just the bullet and the tab is dropped, so no empty run is left at the
        // front.
        if (text.empty())
            p.runs.erase(p.runs.begin());
        return true;
    }
    return false;
}

} // namespace

void Parser::appendText(char32_t c) {
    // Characters join the last run while the format stays the same. A picture run is never
    // extended, and spend() is asked only when a new run is needed; if it refuses, the character
    // is dropped.
    const CharFormat& format = state().chars;
    if (paragraph_.runs.empty() || paragraph_.runs.back().picture >= 0 ||
        !(paragraph_.runs.back().format == format)) {
        if (!spend())
            return;
        Run run;
        run.format = format;
        paragraph_.runs.push_back(std::move(run));
    }
    AppendUtf8(paragraph_.runs.back().text, c);
}

void Parser::appendPicture() {
    if (!spend())
        return;
    Run run;
    run.format = state().chars;
    // The index is taken before push_back, so it is the position the picture is about to get.
    run.picture = static_cast<int>(doc_.pictures.size());
    doc_.pictures.push_back(std::move(picture_));
    paragraph_.runs.push_back(std::move(run));
}

Paragraph Parser::takeParagraph() {
    Paragraph p = std::move(paragraph_);
    paragraph_ = Paragraph{};
    // The format in force at the end of the paragraph applies to all of it. classifyList reads
    // marker_, so the marker is cleared only afterwards.
    p.format = state().paragraph;
    classifyList(p);
    marker_.clear();
    return p;
}

void Parser::classifyList(Paragraph& p) {
    // The sources are tried in order: the list override, the older list words, the marker text,
    // then a leading bullet character. Each is tried only while kind is unset, and the last three
    // use the listId values -1, -2 and -3, which cannot clash with a positive override number.
    const GroupState& s = state();
    std::optional<ListKind> kind;
    if (s.listOverride > 0) {
        kind = listKind(s.listOverride, s.listLevel);
        p.listId = s.listOverride;
    }
    if (!kind && oldListKind_ != ListKind::None) {
        kind = oldListKind_;
        p.listId = -1;
    }
    const std::string marker = trimmed(marker_);
    if (!kind && !marker.empty()) {
        kind = markerKind(marker);
        p.listId = -2;
    }
    if (!kind && takeLeadingBullet(p)) {
        kind = ListKind::Bullet;
        p.listId = -3;
    }
    p.list = kind.value_or(ListKind::None);
    p.listLevel = p.list == ListKind::None ? 0 : s.listLevel;
    if (p.list == ListKind::None && !marker.empty()) {
        // A marker the list tables do not explain stays in front of the text.
        Run run;
        run.format = s.chars;
        run.text = marker + " ";
        p.runs.insert(p.runs.begin(), std::move(run));
    }
}

void Parser::endParagraph() {
    Paragraph p = takeParagraph();
    if (state().inTable) {
        if (spend())
            cellParagraphs_.push_back(std::move(p));
        return;
    }
    // The first paragraph outside the table closes it, so the table enters doc_.blocks ahead of
    // that paragraph.
    closeTable();
    if (spend())
        doc_.blocks.emplace_back(std::move(p));
}

void Parser::endCell() {
    // An empty paragraph is added only when the cell has nothing else, so text ended by \par just
    // before \cell gains no blank line.
    if (!paragraph_.runs.empty() || !marker_.empty() || cellParagraphs_.empty()) {
        Paragraph p = takeParagraph();
        if (!spend())
            return;
        cellParagraphs_.push_back(std::move(p));
    }
    if (!cells_.empty() && cells_.size() >= limits_.maxCellsPerRow) {
        // Past the limit the text is added to the last cell, so it is kept without growing the
        // row.
        auto& last = cells_.back().paragraphs;
        for (Paragraph& p : cellParagraphs_)
            last.push_back(std::move(p));
    } else if (spend()) {
        Cell cell;
        cell.paragraphs = std::move(cellParagraphs_);
        cells_.push_back(std::move(cell));
    }
    cellParagraphs_.clear();
}

void Parser::endRow() {
    // Text not closed by \cell still becomes the last cell. row_ is left as it is, so a following
    // row without \trowd uses the same edges and borders.
    if (!paragraph_.runs.empty() || !cellParagraphs_.empty())
        endCell();
    if (cells_.empty())
        return;
    Row row;
    row.borders = row_.borders;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        cells_[i].rightEdge = i < row_.rightEdges.size() ? row_.rightEdges[i] : 0;
    row.cells = std::move(cells_);
    cells_.clear();
    if (table_.rows.size() >= limits_.maxTableRows) {
        stop("a table has too many rows");
        return;
    }
    if (spend())
        table_.rows.push_back(std::move(row));
}

void Parser::closeTable() {
    // A row begun without a closing \row is finished first, so its cells are kept.
    if (!cells_.empty() || !cellParagraphs_.empty())
        endRow();
    if (!table_.rows.empty())
        doc_.blocks.emplace_back(std::move(table_));
    table_ = Table{};
}

} // namespace rtf
