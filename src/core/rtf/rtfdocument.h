#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What an RTF file says, as far as a help viewer shows it: paragraphs of formatted text runs
// and pictures, simple tables and list items. Lengths are in twips (1/1440 inch) as in the
// file; picture sizes are in pixels at 96 dpi.
namespace rtf {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Color&) const = default;
};

enum class FontFamily { Unknown, Roman, Swiss, Modern, Script, Decorative, Technical };

struct Font {
    int number = 0; // \fN
    std::string name;
    FontFamily family = FontFamily::Unknown;
    int charset = 0;
};

enum class VerticalPosition { Normal, Super, Sub };

struct CharFormat {
    int font = -1;       // index into Document::fonts; -1: the default font
    int halfPoints = 24; // \fs
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    VerticalPosition position = VerticalPosition::Normal;
    std::optional<Color> color;      // none: automatic
    std::optional<Color> background; // none: transparent
    bool operator==(const CharFormat&) const = default;
};

enum class Alignment { Left, Center, Right, Justify };

struct ParagraphFormat {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0; // relative to leftIndent; negative for a hanging first line
    int spaceBefore = 0;
    int spaceAfter = 0;
};

enum class ListKind { None, Bullet, Number };

// A piece of a paragraph: text in one format (UTF-8; U+2028 for a line break, '\t' for a
// tab) or, when `picture` is not negative, the picture Document::pictures[picture].
struct Run {
    std::string text;
    CharFormat format;
    int picture = -1;
};

struct Paragraph {
    ParagraphFormat format;
    ListKind list = ListKind::None;
    int listLevel = 0; // 0 to 8
    int listId = 0;    // items of one list share it
    std::vector<Run> runs;
};

struct Cell {
    std::vector<Paragraph> paragraphs;
    int rightEdge = 0; // \cellx: right boundary from the row's left edge
};

struct Row {
    std::vector<Cell> cells;
    bool borders = false;
};

struct Table {
    std::vector<Row> rows;
};

using Block = std::variant<Paragraph, Table>;

enum class PictureKind { Png, Jpeg, WindowsMetafile, EnhancedMetafile, Dib, Bitmap, Other };

struct Picture {
    PictureKind kind = PictureKind::Other;
    std::vector<std::uint8_t> data; // the picture's bytes, as embedded
    bool complete = true;           // false: its data was cut short or too large
    // As the file gives them (0 when absent): \picw, \pich (pixels, or 0.01 mm for
    // metafiles), \picwgoal, \pichgoal (twips), \picscalex, \picscaley (percent).
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t goalWidth = 0;
    std::int32_t goalHeight = 0;
    std::int32_t scaleX = 100;
    std::int32_t scaleY = 100;
};

struct Document {
    std::vector<Font> fonts;
    std::vector<Picture> pictures;
    std::vector<Block> blocks;
    // False when the reader stopped early or the file ended inside a group; what was read
    // up to there is kept. `problem` says why.
    bool complete = true;
    std::string problem;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The largest side a picture is shown with; larger ones are scaled down, keeping the aspect.
inline constexpr int MaxPictureSide = 2000;

// The size a picture is shown with, in pixels at 96 dpi: \picwgoal/\pichgoal when given,
// else \picw/\pich (0.01 mm for metafiles, pixels otherwise), else `natural` (the decoded
// image's size), times the scale; at least 1 and at most MaxPictureSide on each side.
PixelSize DisplaySize(const Picture& picture, PixelSize natural = {});

// A device-independent bitmap (\dibitmap) as a BMP file; empty when its header is unusable.
std::vector<std::uint8_t> DibToBmp(const std::vector<std::uint8_t>& dib);

} // namespace rtf
