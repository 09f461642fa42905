/*
 * Stands in for a real drawing surface, so that a test can check what was drawn without rendering
 * pixels. The state setters only overwrite the current pen, brush, alignment, colours and modes;
 * each drawing call copies that state into an Op and appends it to ops. A later state change
 * therefore leaves earlier operations as they were. Tests read ops directly or filter it by kind.
 */
#pragma once

#include "graph/canvas.h"

#include <string>
#include <string_view>
#include <vector>

// Records every drawing call together with the state it was drawn in. Text is measured as a
// fixed-pitch font: `charWidth` pixels a character, `lineHeight` pixels high.
class RecordingCanvas : public Canvas {
public:
    enum class Kind { MoveTo, LineTo, Rectangle, Ellipse, Arc, TextOut };

    struct Op {
        Kind kind;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // point, or box; LineTo: from (x1,y1) to (x2,y2)
        CanvasPen pen;
        CanvasBrush brush;
        bool xorMode = false;
        std::string text;
        TextAlign align;
        BackgroundMode backgroundMode = BackgroundMode::Transparent;
        CanvasColour textColour = 0;
        CanvasColour backgroundColour = 0;
    };

    int charWidth = 6;
    int lineHeight = 10;
    std::vector<Op> ops;

    void setPen(const CanvasPen& pen) override { pen_ = pen; }
    void setBrush(const CanvasBrush& brush) override { brush_ = brush; }
    void moveTo(int x, int y) override {
        record(Kind::MoveTo, x, y, x, y);
        x_ = x;
        y_ = y;
    }
    void lineTo(int x, int y) override {
        // The line starts where the last moveTo or lineTo ended, or at (0,0) before either, so it
        // must be recorded before x_ and y_ change. After moveTo(5,5), lineTo(9,5) is recorded as
        // (5,5) to (9,5).
        record(Kind::LineTo, x_, y_, x, y);
        x_ = x;
        y_ = y;
    }
    void rectangle(int l, int t, int r, int b) override { record(Kind::Rectangle, l, t, r, b); }
    void ellipse(int l, int t, int r, int b) override { record(Kind::Ellipse, l, t, r, b); }
    // The last four arguments are dropped, so two arcs in the same box record the same coordinates
    // whatever their ends.
    void arc(int l, int t, int r, int b, int, int, int, int) override {
        record(Kind::Arc, l, t, r, b);
    }
    TextExtent textExtent(std::string_view text) override {
        // Counts bytes, not glyphs: "abc" measures 18 by 10 with the defaults, and a two-byte
        // UTF-8 character counts as two.
        return {charWidth * static_cast<int>(text.size()), lineHeight};
    }
    void setTextAlign(TextAlign align) override { align_ = align; }
    void setTextColour(CanvasColour colour) override { textColour_ = colour; }
    void setBackgroundColour(CanvasColour colour) override { backgroundColour_ = colour; }
    void setBackgroundMode(BackgroundMode mode) override { backgroundMode_ = mode; }
    void textOut(int x, int y, std::string_view text) override {
        record(Kind::TextOut, x, y, x, y).text = std::string(text);
    }
    void setXorMode(bool on) override { xor_ = on; }

    // The recorded operations of one kind, in order.
    std::vector<Op> of(Kind kind) const {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
    // Texts drawn, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Op& op : ops)
            if (op.kind == Kind::TextOut)
                out.push_back(op.text);
        return out;
    }

private:
    // The returned reference lets textOut fill in the text afterwards; it holds only until ops
    // grows again.
    Op& record(Kind kind, int x1, int y1, int x2, int y2) {
        Op op{kind,
              x1,
              y1,
              x2,
              y2,
              pen_,
              brush_,
              xor_,
              {},
              align_,
              backgroundMode_,
              textColour_,
              backgroundColour_};
        ops.push_back(op);
        return ops.back();
    }

    CanvasPen pen_;
    CanvasBrush brush_;
    TextAlign align_;
    BackgroundMode backgroundMode_ = BackgroundMode::Transparent;
    CanvasColour textColour_ = 0;
    CanvasColour backgroundColour_ = 0xFFFFFF;
    bool xor_ = false;
    int x_ = 0;
    int y_ = 0;
};
