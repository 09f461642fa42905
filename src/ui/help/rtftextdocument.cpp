/*
 * Turns an RTF help text, parsed by rtf::Read, into a QTextDocument. Builder walks the blocks in
 * order and writes them through one cursor at the document's end; table cells get cursors of their
 * own but go through the same paragraph code. A fresh flag tells whether the cursor stands in an
 * empty block that Qt already made, which the paragraph then takes over instead of adding one.
 * lists_ remembers the open lists between paragraphs and is cleared at a table's start and after
 * its cells. Pictures are stored as document resources and referred to by name.
 */
#include "help/rtftextdocument.h"

#include "rtf/rtfreader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <map>
#include <utility>

namespace {

constexpr double TwipsPerPixel = 15.0; // at 96 dpi
constexpr int MaxDecodedSide = 16384;
constexpr int CellPadding = 4;
const QColor PlaceholderFill(0xEE, 0xEE, 0xEE);
const QColor PlaceholderLine(0x99, 0x99, 0x99);
const QColor TableBorder(0x80, 0x80, 0x80);

// 1440 twips make an inch, so at 96 dpi a half-inch indent of 720 becomes 48 pixels.
double pixels(int twips) {
    return twips / TwipsPerPixel;
}

QColor toQColor(const rtf::Color& c) {
    return QColor(c.red, c.green, c.blue);
}

QFont::StyleHint styleHint(rtf::FontFamily family) {
    switch (family) {
    case rtf::FontFamily::Roman:
        return QFont::Serif;
    case rtf::FontFamily::Swiss:
        return QFont::SansSerif;
    case rtf::FontFamily::Modern:
        return QFont::Monospace;
    case rtf::FontFamily::Script:
        return QFont::Cursive;
    case rtf::FontFamily::Decorative:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

Qt::Alignment toQtAlignment(rtf::Alignment a) {
    switch (a) {
    case rtf::Alignment::Center:
        return Qt::AlignHCenter;
    case rtf::Alignment::Right:
        return Qt::AlignRight;
    case rtf::Alignment::Justify:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// PNG, JPEG and DIB pictures as images; a null image when the data do not decode or the
// image would be unreasonably large.
QImage decodePicture(const rtf::Picture& picture) {
    QByteArray bytes;
    const char* format = nullptr;
    switch (picture.kind) {
    case rtf::PictureKind::Png:
        format = "png";
        break;
    case rtf::PictureKind::Jpeg:
        format = "jpeg";
        break;
    case rtf::PictureKind::Dib: {
        // Qt's BMP reader expects the file header that a bare DIB lacks.
        const std::vector<std::uint8_t> bmp = rtf::DibToBmp(picture.data);
        bytes = QByteArray(reinterpret_cast<const char*>(bmp.data()),
                           static_cast<qsizetype>(bmp.size()));
        format = "bmp";
        break;
    }
    default:
        return {};
    }
    // PNG and JPEG data are read in place: fromRawData does not copy, so the picture has to
    // outlive the reader, as it does here.
    if (bytes.isEmpty())
        bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(picture.data.data()),
                                        static_cast<qsizetype>(picture.data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size comes from the picture's header, so one with a side over 16384 is refused before
    // its pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxDecodedSide || size.height() > MaxDecodedSide)
        return {};
    return reader.read();
}

QImage placeholder(const rtf::PixelSize& size) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    image.fill(PlaceholderFill);
    QPainter painter(&image);
    painter.setPen(PlaceholderLine);
    // Qt's one-pixel lines include their end points: in a picture 40 wide the last column is 39.
    painter.drawRect(0, 0, size.width - 1, size.height - 1);
    painter.drawLine(0, 0, size.width - 1, size.height - 1);
    painter.drawLine(0, size.height - 1, size.width - 1, 0);
    return image;
}

class Builder {
public:
    Builder(const rtf::Document& doc, QTextDocument& out) : doc_(doc), out_(out), cursor_(&out) {}

    void build() {
        bool fresh = true; // the document's first block is there already
        for (const rtf::Block& block : doc_.blocks) {
            if (const auto* p = std::get_if<rtf::Paragraph>(&block)) {
                paragraph(cursor_, *p, fresh);
                fresh = false;
            } else {
                table(std::get<rtf::Table>(block));
                // insertTable leaves an empty block after the table; the next paragraph takes it,
                // or a blank line would show between them.
                fresh = true;
            }
        }
    }

private:
    void paragraph(QTextCursor& cursor, const rtf::Paragraph& p, bool fresh) {
        const QTextBlockFormat format = blockFormat(p);
        // The first run's format also goes to the block, from which Qt takes the look of a list
        // marker.
        const QTextCharFormat chars =
            p.runs.empty() ? QTextCharFormat() : charFormat(p.runs.front().format);
        if (fresh) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(chars);
        } else {
            cursor.insertBlock(format, chars);
        }
        for (const rtf::Run& run : p.runs) {
            if (run.picture >= 0)
                picture(cursor, run.picture);
            else
                cursor.insertText(QString::fromStdString(run.text), charFormat(run.format));
        }
        // Has to follow the block format: list membership is kept in it, so setting the format
        // later would take the block out of its list.
        listItem(cursor, p);
    }

    QTextBlockFormat blockFormat(const rtf::Paragraph& p) const {
        const rtf::ParagraphFormat& f = p.format;
        QTextBlockFormat b;
        b.setAlignment(toQtAlignment(f.alignment));
        b.setTopMargin(pixels(f.spaceBefore));
        b.setBottomMargin(pixels(f.spaceAfter));
        b.setRightMargin(pixels(std::max(0, f.rightIndent)));
        if (p.list == rtf::ListKind::None) { // a list indents its own items
            const int left = std::max(0, f.leftIndent);
            b.setLeftMargin(pixels(left));
            // A hanging first line may reach back to the margin's edge at most: with left 360 and
            // first -720 it gets -360, which is -24 pixels.
            b.setTextIndent(pixels(std::max(f.firstIndent, -left)));
        }
        return b;
    }

    QTextCharFormat charFormat(const rtf::CharFormat& c) const {
        QTextCharFormat f;
        // An index outside the font table leaves the family unset, so the document's default font
        // shows.
        if (c.font >= 0 && static_cast<std::size_t>(c.font) < doc_.fonts.size()) {
            const rtf::Font& font = doc_.fonts[static_cast<std::size_t>(c.font)];
            f.setFontFamilies(QStringList{QString::fromStdString(font.name)});
            f.setFontStyleHint(styleHint(font.family));
        }
        // Sizes come in half points, so 21 gives 10.5.
        f.setFontPointSize(c.halfPoints / 2.0);
        f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(c.italic);
        f.setFontUnderline(c.underline);
        f.setFontStrikeOut(c.strike);
        if (c.color)
            f.setForeground(toQColor(*c.color));
        if (c.background)
            f.setBackground(toQColor(*c.background));
        if (c.position == rtf::VerticalPosition::Super)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.position == rtf::VerticalPosition::Sub)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        return f;
    }

    // Consecutive items of one list and level join one QTextList; an item of a lower level
    // ends the deeper lists below it, any other paragraph ends them all.
    void listItem(QTextCursor& cursor, const rtf::Paragraph& p) {
        if (p.list == rtf::ListKind::None) {
            lists_.clear();
            return;
        }
        // What remains are this list's levels up to the current one. After levels 0, 1 and 2, an
        // item of level 0 drops 1 and 2, so the next level 1 item starts a new list, numbered from
        // 1. Erasing drops just the entry; the QTextList stays with the document.
        for (auto it = lists_.begin(); it != lists_.end();) {
            const bool other = it->first.first != p.listId;
            const bool deeper = it->first.second > p.listLevel;
            it = other || deeper ? lists_.erase(it) : std::next(it);
        }
        const std::pair<int, int> key{p.listId, p.listLevel};
        const auto found = lists_.find(key);
        // Bullets and numbers do not share a list here: a change of kind starts a new one, which
        // takes over the entry.
        if (found != lists_.end() && found->second.second == p.list) {
            found->second.first->add(cursor.block());
            return;
        }
        QTextListFormat format;
        format.setIndent(p.listLevel + 1);
        if (p.list == rtf::ListKind::Number) {
            format.setStyle(QTextListFormat::ListDecimal);
        } else {
            static constexpr QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc,
                                                                 QTextListFormat::ListCircle,
                                                                 QTextListFormat::ListSquare};
            format.setStyle(bullets[p.listLevel % 3]);
        }
        // createList takes in the cursor's block as the first item, so no add is needed.
        lists_[key] = {cursor.createList(format), p.list};
    }

    void table(const rtf::Table& t) {
        lists_.clear();
        // Qt tables are rectangular, so the row with the most cells sets the columns and shorter
        // rows leave their last cells empty: rows of 2, 4 and 4 cells give 4 columns, with row 1
        // as widest. One bordered row gives the whole table borders.
        std::size_t widest = 0;
        bool borders = false;
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            if (t.rows[r].cells.size() > t.rows[widest].cells.size())
                widest = r;
            borders = borders || t.rows[r].borders;
        }
        const int columns = static_cast<int>(t.rows[widest].cells.size());
        QTextTableFormat format;
        format.setBorder(borders ? 1 : 0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(TableBorder);
        format.setBorderCollapse(true);
        format.setCellPadding(CellPadding);
        format.setCellSpacing(0);
        format.setColumnWidthConstraints(columnWidths(t, widest));
        QTextTable* table = cursor_.insertTable(static_cast<int>(t.rows.size()), columns, format);
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            const auto& cells = t.rows[r].cells;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                QTextCursor cell =
                    table->cellAt(static_cast<int>(r), static_cast<int>(c)).firstCursorPosition();
                bool fresh = true;
                for (const rtf::Paragraph& p : cells[c].paragraphs) {
                    paragraph(cell, p, fresh);
                    fresh = false;
                }
                lists_.clear();
            }
        }
        // insertTable leaves the cursor in the first cell, so without this the following text
        // would land there.
        cursor_.movePosition(QTextCursor::End);
    }

    // The widths the file gives the cells of its widest row. Qt widens a column that is too
    // narrow for its longest word (this system's fonts may be wider than the writer's).
    QList<QTextLength> columnWidths(const rtf::Table& t, std::size_t widest) const {
        QList<QTextLength> widths;
        // Cells give their right edges, and the widths are the differences: 1500 and 4500 make 100
        // and 200 pixels. An edge that does not advance gives a column of free width, and left
        // does not go back: 3000, 1500, 4500 make 200 pixels, free, 100 pixels.
        int left = 0;
        for (const rtf::Cell& cell : t.rows[widest].cells) {
            const int width = cell.rightEdge - left;
            widths << (width > 0 ? QTextLength(QTextLength::FixedLength, pixels(width))
                                 : QTextLength());
            left = std::max(left, cell.rightEdge);
        }
        return widths;
    }

    void picture(QTextCursor& cursor, int index) {
        const rtf::Picture& p = doc_.pictures[static_cast<std::size_t>(index)];
        QImage image = decodePicture(p);
        // When the decode fails, DisplaySize gets a default size instead, and the placeholder is
        // made in the size it returns.
        const rtf::PixelSize natural =
            image.isNull() ? rtf::PixelSize{} : rtf::PixelSize{image.width(), image.height()};
        const rtf::PixelSize size = rtf::DisplaySize(p, natural);
        if (image.isNull())
            image = placeholder(size);
        const QString name = RtfPictureName(index);
        // The inserted image holds the name, and the document looks the picture up under it. A
        // picture used twice registers the same name again.
        out_.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(size.width);
        format.setHeight(size.height);
        cursor.insertImage(format);
    }

    const rtf::Document& doc_;
    QTextDocument& out_;
    QTextCursor cursor_;
    // (list id, level) -> the list and its kind
    std::map<std::pair<int, int>, std::pair<QTextList*, rtf::ListKind>> lists_;
};

} // namespace

QString RtfPictureName(int index) {
    return QStringLiteral("rtf-picture:%1").arg(index);
}

QTextDocument* BuildTextDocument(const rtf::Document& doc, QObject* parent) {
    auto* out = new QTextDocument(parent);
    out->setUndoRedoEnabled(false);
    // Lines break between words only, so that narrow table columns widen to their words.
    QTextOption option = out->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    out->setDefaultTextOption(option);
    Builder(doc, *out).build();
    return out;
}

QTextDocument* ReadRtfTextDocument(const QByteArray& rtfBytes, QObject* parent, bool* complete) {
    // Built from pointer and length, so zero bytes in the data do not end it. The new document
    // takes its own text and decoded images, so the parsed one may go on return.
    const rtf::Document doc = rtf::Read(
        std::string_view(rtfBytes.constData(), static_cast<std::size_t>(rtfBytes.size())));
    if (complete != nullptr)
        *complete = doc.complete;
    return BuildTextDocument(doc, parent);
}
