#pragma once

#include <cstdint>
#include <string_view>

// Drawing primitives the graph engine needs. The UI draws them with QPainter on an off-screen
// image; tests record them. Coordinates are device pixels; boxes are given as left, top, right,
// bottom with the right and bottom edges exclusive.

// Colour with red in bits 0-7, green in 8-15 and blue in 16-23 (the definition file's form).
using CanvasColour = std::uint32_t;

constexpr CanvasColour canvasRgb(int red, int green, int blue) {
    return static_cast<CanvasColour>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int canvasRed(CanvasColour c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int canvasGreen(CanvasColour c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int canvasBlue(CanvasColour c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Pen style bits in the platform's encoding, which definition files use for trace styles
// (0x12000 = geometric, mitred joins, solid).
inline constexpr std::uint32_t kPenSolid = 0;
inline constexpr std::uint32_t kPenDash = 1;
inline constexpr std::uint32_t kPenDot = 2;
inline constexpr std::uint32_t kPenDashDot = 3;
inline constexpr std::uint32_t kPenDashDotDot = 4;
inline constexpr std::uint32_t kPenNull = 5;
inline constexpr std::uint32_t kPenInsideFrame = 6;
inline constexpr std::uint32_t kPenUserStyle = 7;
inline constexpr std::uint32_t kPenAlternate = 8;
inline constexpr std::uint32_t kPenStyleMask = 0xF;
inline constexpr std::uint32_t kPenEndCapRound = 0;
inline constexpr std::uint32_t kPenEndCapSquare = 0x100;
inline constexpr std::uint32_t kPenEndCapFlat = 0x200;
inline constexpr std::uint32_t kPenEndCapMask = 0xF00;
inline constexpr std::uint32_t kPenJoinRound = 0;
inline constexpr std::uint32_t kPenJoinBevel = 0x1000;
inline constexpr std::uint32_t kPenJoinMiter = 0x2000;
inline constexpr std::uint32_t kPenJoinMask = 0xF000;
inline constexpr std::uint32_t kPenCosmetic = 0;
inline constexpr std::uint32_t kPenGeometric = 0x10000;
inline constexpr std::uint32_t kPenTypeMask = 0xF0000;

struct CanvasPen {
    std::uint32_t style = kPenSolid; // line style | end cap | join | type bits above
    int width = 1;                   // pixels
    CanvasColour colour = 0;
    bool operator==(const CanvasPen&) const = default;
};

struct CanvasBrush {
    CanvasColour colour = 0;
    bool hollow = false; // true: shapes are not filled
    bool operator==(const CanvasBrush&) const = default;
};

enum class TextHAlign { Left, Centre, Right };
enum class TextVAlign { Top, Bottom, Baseline };

// Which point of the text's box stands at the position given to textOut.
struct TextAlign {
    TextHAlign horizontal = TextHAlign::Left;
    TextVAlign vertical = TextVAlign::Top;
    bool operator==(const TextAlign&) const = default;
};

enum class BackgroundMode { Transparent, Opaque };

struct TextExtent {
    int width = 0;
    int height = 0;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void setPen(const CanvasPen& pen) = 0;
    virtual void setBrush(const CanvasBrush& brush) = 0;

    // Lines start at the current position; lineTo draws and moves it.
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;

    // Outlined with the pen, filled with the brush.
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
    // Counter-clockwise along the ellipse of the box, from the ray through the start point to
    // the ray through the end point; equal points draw the whole ellipse. Pen only.
    virtual void arc(int left, int top, int right, int bottom, int startX, int startY, int endX,
                     int endY) = 0;

    // Text in the current font.
    virtual TextExtent textExtent(std::string_view text) = 0;
    virtual void setTextAlign(TextAlign align) = 0;
    virtual void setTextColour(CanvasColour colour) = 0;
    virtual void setBackgroundColour(CanvasColour colour) = 0;
    virtual void setBackgroundMode(BackgroundMode mode) = 0;
    virtual void textOut(int x, int y, std::string_view text) = 0;

    // On: pens and brushes combine with what is drawn by XOR (drawing the same twice restores
    // it). Off: normal painting.
    virtual void setXorMode(bool on) = 0;

    // Drawing stays inside the rectangle (edges included) until clearClip. A canvas that
    // cannot clip draws everything.
    virtual void setClip(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    virtual void clearClip() {}
};
