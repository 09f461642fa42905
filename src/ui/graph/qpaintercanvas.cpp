/*
 * Carries out the engine's drawing calls on a QPainter. lineTo collects connected segments in
 * polyline_, and flush draws them as one line, so that joins and dashes run on through the
 * corners. Whatever draws something else or changes the pen, clip or XOR mode flushes first, which
 * keeps the drawing order and gives waiting lines the settings they were made with. pen_ mirrors
 * the pen set in the painter, while the brush is kept here and handed over when a shape is drawn.
 */
#include "graph/qpaintercanvas.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRect>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Dash patterns of the platform's styles: on, off, on, off ...
QVector<qreal> cosmeticPattern(std::uint32_t style) {
    switch (style) {
    case kPenDash:
        return {18, 6};
    case kPenDot:
        return {3, 3};
    case kPenDashDot:
        return {9, 6, 3, 6};
    case kPenDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    case kPenAlternate:
        return {1, 1};
    default:
        return {};
    }
}

QVector<qreal> geometricPattern(std::uint32_t style) {
    // Lengths count in pen widths, as Qt reads a dash pattern: {3, 1} at width 5 means 15 pixels
    // on and 5 off. An empty pattern stands for a solid line.
    switch (style) {
    case kPenDash:
        return {3, 1};
    case kPenDot:
    case kPenAlternate:
        return {1, 1};
    case kPenDashDot:
        return {3, 1, 1, 1};
    case kPenDashDotDot:
        return {3, 1, 1, 1, 1, 1};
    default:
        return {};
    }
}

// Qt lengthens every dash by the caps (half a width at each end); the pattern is shortened
// by as much so that the dashes keep their lengths. A zero dash with a cap is a dot.
void compensateCaps(QVector<qreal>& pattern) {
    for (qsizetype i = 0; i + 1 < pattern.size(); i += 2) {
        // {3, 1} becomes {2, 2}, and the caps stretch the dash back to 3 and cut the gap to 1. {1,
        // 1} becomes {0.001, 2}; the minimum keeps the dash from reaching zero.
        pattern[i] = std::max<qreal>(pattern[i] - 1, 0.001);
        pattern[i + 1] += 1;
    }
}

// The engine's texts are single-byte.
QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Degrees counterclockwise from the right, between -180 and 180; y is negated because it grows
// downwards on the screen. Seen from (50, 50), the point (50, 0) lies at 90.
double rayAngle(double cx, double cy, int x, int y) {
    return std::atan2(-(y - cy), x - cx) * 180.0 / std::numbers::pi;
}

} // namespace

QColor canvasColourToQColor(CanvasColour colour) {
    return QColor(canvasRed(colour), canvasGreen(colour), canvasBlue(colour));
}

QPen canvasPenToQPen(const CanvasPen& cp) {
    const std::uint32_t style = cp.style & kPenStyleMask;
    if (style == kPenNull)
        return QPen(Qt::NoPen);
    QPen pen(canvasColourToQColor(cp.colour));
    const bool geometric = (cp.style & kPenTypeMask) == kPenGeometric;
    pen.setWidth(std::max(1, cp.width));
    switch (cp.style & kPenEndCapMask) {
    case kPenEndCapSquare:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case kPenEndCapFlat:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (cp.style & kPenJoinMask) {
    case kPenJoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case kPenJoinMiter:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    // Geometric pens are dashed at any width, others only up to width 1: a wider pen that isn't
    // geometric comes out solid even with a dash style.
    if (geometric) {
        QVector<qreal> pattern = geometricPattern(style);
        if (!pattern.isEmpty()) {
            if (pen.capStyle() != Qt::FlatCap)
                compensateCaps(pattern);
            pen.setDashPattern(pattern);
        }
    } else if (cp.width <= 1) {
        const QVector<qreal> pattern = cosmeticPattern(style);
        if (!pattern.isEmpty()) {
            pen.setCapStyle(Qt::FlatCap); // pixel dashes have no caps
            pen.setDashPattern(pattern);
        }
    }
    return pen;
}

// canvasPen_ must be declared before pen_ in the class, since members are initialised in
// declaration order and pen_ is computed from it.
QPainterCanvas::QPainterCanvas(QPainter& painter)
    : painter_(painter), pen_(canvasPenToQPen(canvasPen_)), brush_(Qt::white),
      textColour_(Qt::black), backgroundColour_(Qt::white) {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
}

// The last line may still be waiting here, so the painter has to outlive the canvas and still be
// active.
QPainterCanvas::~QPainterCanvas() {
    flush();
}

void QPainterCanvas::flush() {
    if (polyline_.size() >= 2)
        painter_.drawPolyline(polyline_);
    polyline_.clear();
}

void QPainterCanvas::setPen(const CanvasPen& pen) {
    // Skipping an equal pen keeps the polyline unbroken. It relies on the painter still holding
    // pen_, which is why textOut puts that pen back.
    if (pen == canvasPen_)
        return;
    flush();
    canvasPen_ = pen;
    pen_ = canvasPenToQPen(pen);
    painter_.setPen(pen_);
}

void QPainterCanvas::setBrush(const CanvasBrush& brush) {
    brush_ = brush.hollow ? QBrush(Qt::NoBrush) : QBrush(canvasColourToQColor(brush.colour));
}

void QPainterCanvas::moveTo(int x, int y) {
    position_ = QPoint(x, y);
}

void QPainterCanvas::lineTo(int x, int y) {
    const QPoint to(x, y);
    if (to == position_) {
        // A zero-length line: the caps alone make the dot.
        flush();
        painter_.drawPoint(to);
        return;
    }
    // moveTo doesn't flush; a gap is noticed here. moveTo(0, 0), lineTo(10, 0), lineTo(10, 5)
    // collect three points, and a moveTo to (10, 5) still continues them, while one to another
    // place starts a new polyline.
    if (polyline_.isEmpty() || polyline_.last() != position_) {
        flush();
        polyline_.append(position_);
    }
    polyline_.append(to);
    position_ = to;
}

void QPainterCanvas::rectangle(int left, int top, int right, int bottom) {
    flush();
    // right and bottom are exclusive, and the outline reaches one pixel beyond the box's size: for
    // 0 to 10 the box is 9 wide and a one-pixel pen touches pixels 0 to 9.
    const QRect box(left, top, right - left - 1, bottom - top - 1);
    if (xor_) {
        QPainterPath shape;
        shape.addRect(box);
        fillShapeXor(shape);
        return;
    }
    painter_.setBrush(brush_);
    painter_.drawRect(box);
}

void QPainterCanvas::ellipse(int left, int top, int right, int bottom) {
    flush();
    const QRectF box(left, top, right - left - 1, bottom - top - 1);
    if (xor_) {
        QPainterPath shape;
        shape.addEllipse(box);
        fillShapeXor(shape);
        return;
    }
    painter_.setBrush(brush_);
    painter_.drawEllipse(box);
}

// Under XOR every pixel must be touched once: the outline and the inside are filled as two
// separate areas instead of stroking over the fill.
void QPainterCanvas::fillShapeXor(const QPainterPath& shape) {
    QPainterPath outline;
    if (pen_.style() != Qt::NoPen) {
        QPainterPathStroker stroker(pen_);
        outline = stroker.createStroke(shape).simplified();
        painter_.fillPath(outline, pen_.color());
    }
    if (brush_.style() != Qt::NoBrush)
        painter_.fillPath(shape.subtracted(outline), brush_.color());
}

void QPainterCanvas::arc(int left, int top, int right, int bottom, int startX, int startY, int endX,
                         int endY) {
    flush();
    const QRectF box(left, top, right - left - 1, bottom - top - 1);
    const double cx = box.center().x();
    const double cy = box.center().y();
    int span = 360 * 16;
    const double start = rayAngle(cx, cy, startX, startY);
    // Qt counts arcs in sixteenths of a degree, counterclockwise. From 0 to 90 degrees the span is
    // 1440; from 90 to 0 the difference of -90 becomes 270, or 4320. Equal start and end points
    // give the full ellipse.
    if (startX != endX || startY != endY) {
        double degrees = rayAngle(cx, cy, endX, endY) - start;
        if (degrees <= 0)
            degrees += 360;
        span = static_cast<int>(std::lround(degrees * 16));
    }
    painter_.drawArc(box, static_cast<int>(std::lround(start * 16)), span);
}

TextExtent QPainterCanvas::textExtent(std::string_view text) {
    const QFontMetrics metrics(painter_.font());
    const QString s = latin1(text);
    return {metrics.horizontalAdvance(s), metrics.height()};
}

void QPainterCanvas::setTextAlign(TextAlign align) {
    align_ = align;
}

void QPainterCanvas::setTextColour(CanvasColour colour) {
    textColour_ = canvasColourToQColor(colour);
}

void QPainterCanvas::setBackgroundColour(CanvasColour colour) {
    backgroundColour_ = canvasColourToQColor(colour);
}

void QPainterCanvas::setBackgroundMode(BackgroundMode mode) {
    backgroundMode_ = mode;
}

void QPainterCanvas::textOut(int x, int y, std::string_view text) {
    flush();
    const QFontMetrics metrics(painter_.font());
    const QString s = latin1(text);
    const int width = metrics.horizontalAdvance(s);
    const int height = metrics.height();
    int left = x;
    if (align_.horizontal == TextHAlign::Centre)
        left = x - width / 2;
    else if (align_.horizontal == TextHAlign::Right)
        left = x - width;
    int top = y;
    if (align_.vertical == TextVAlign::Bottom)
        top = y - height;
    else if (align_.vertical == TextVAlign::Baseline)
        top = y - metrics.ascent();
    const QRect box(left, top, width, height);
    if (backgroundMode_ == BackgroundMode::Opaque)
        painter_.fillRect(box, backgroundColour_);
    painter_.setPen(textColour_);
    painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
    painter_.setPen(pen_);
}

void QPainterCanvas::setXorMode(bool on) {
    flush();
    xor_ = on;
    // In XOR mode, drawing the same thing twice brings back the pixels that were there before.
    painter_.setCompositionMode(on ? QPainter::RasterOp_SourceXorDestination
                                   : QPainter::CompositionMode_SourceOver);
}

void QPainterCanvas::setClip(int left, int top, int right, int bottom) {
    flush();
    // A QRect made from two points includes both, so unlike in rectangle() the right and bottom
    // edges belong to the area: 0 to 10 lets 11 pixels through.
    painter_.setClipRect(QRect(QPoint(left, top), QPoint(right, bottom)));
}

void QPainterCanvas::clearClip() {
    flush();
    painter_.setClipping(false);
}
