#pragma once

#include "graph/canvas.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>

// The Canvas of the graph engine on a QPainter, usually one open on an off-screen QImage
// (XOR needs a raster image). Connected lines of one pen are collected and drawn as one
// polyline; anything else drawn first flushes them, so the order of the picture is kept.
class QPainterCanvas : public Canvas {
public:
    explicit QPainterCanvas(QPainter& painter);
    ~QPainterCanvas() override;

    QPainterCanvas(const QPainterCanvas&) = delete;
    QPainterCanvas& operator=(const QPainterCanvas&) = delete;

    void setPen(const CanvasPen& pen) override;
    void setBrush(const CanvasBrush& brush) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void arc(int left, int top, int right, int bottom, int startX, int startY, int endX,
             int endY) override;
    TextExtent textExtent(std::string_view text) override;
    void setTextAlign(TextAlign align) override;
    void setTextColour(CanvasColour colour) override;
    void setBackgroundColour(CanvasColour colour) override;
    void setBackgroundMode(BackgroundMode mode) override;
    void textOut(int x, int y, std::string_view text) override;
    void setXorMode(bool on) override;
    void setClip(int left, int top, int right, int bottom) override;
    void clearClip() override;

    // Draws the lines still collected.
    void flush();

private:
    void fillShapeXor(const QPainterPath& shape);

    QPainter& painter_;
    CanvasPen canvasPen_;
    QPen pen_;
    QBrush brush_;
    QPoint position_;
    QPolygon polyline_; // collected connected lines; empty when none
    TextAlign align_;
    QColor textColour_;
    QColor backgroundColour_;
    BackgroundMode backgroundMode_ = BackgroundMode::Opaque;
    bool xor_ = false;
};

QColor canvasColourToQColor(CanvasColour colour);

// The platform pen styles as Qt pens: cosmetic dashes in pixels (only 1 pixel wide; wider
// cosmetic pens draw solid), geometric dashes in pen widths, end caps and joins as given.
QPen canvasPenToQPen(const CanvasPen& pen);
