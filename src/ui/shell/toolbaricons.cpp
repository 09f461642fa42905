/*
 * Paints the tool bar's icons in code. toolBarIcon() wraps a ToolGlyph in a GlyphIconEngine; a
 * request for a pixmap goes through scaledPixmap() to paint(), which maps the drawing grid onto
 * the target rectangle, sets the ink pen and lets drawGlyph() pick the drawing function. Those
 * functions work in grid units and know the ink only from the painter's pen, so one that needs it
 * must read it before setting another pen. They may leave pen and brush changed, because paint()
 * saves and restores the painter around them.
 */
#include "shell/toolbaricons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {

// Strokes on the tool bar's background are drawn with the pen each glyph starts with, in the
// palette's text colour (the ink), so that a glyph shows under a dark palette as under a light
// one. Marks on a white page or a coloured shape keep a dark ink.
const QColor PaperInk(0x30, 0x30, 0x30);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor Accent(0x2A, 0x6F, 0xC9);

// Every glyph is drawn on a 32 x 32 grid.
constexpr int Grid = 32;

QColor ink(const QPainter& p) {
    return p.pen().color();
}

// A white page with blue lines, outlined in the pen it is drawn with; the pen stays.
void page(QPainter& p, const QRectF& r) {
    const QPen outline = p.pen();
    p.setBrush(Paper);
    p.drawRect(r);
    p.setPen(QPen(Accent, 1.5));
    // The lines keep a margin at the top and bottom. For a page from y = 3 to 22 they fall at 8,
    // 12 and 16; the next, at 20, is beyond the limit of 19.
    for (qreal y = r.top() + 5; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    p.setPen(outline);
}

void drawCut(QPainter& p) {
    p.drawLine(QPointF(9, 4), QPointF(21, 21));
    p.drawLine(QPointF(23, 4), QPointF(11, 21));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9, 25), 4.5, 4.5);
    p.drawEllipse(QPointF(23, 25), 4.5, 4.5);
}

void drawCopy(QPainter& p) {
    page(p, QRectF(4, 3, 15, 19));
    // Drawn second, so its white fill covers the corner of the first page. It gets the same
    // outline because page() puts the pen back.
    page(p, QRectF(13, 10, 15, 19));
}

void drawPaste(QPainter& p) {
    p.setBrush(QColor(0xC8, 0x9B, 0x5A));
    p.drawRoundedRect(QRectF(5, 5, 20, 24), 2, 2);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawRect(QRectF(10, 2, 10, 6));
    page(p, QRectF(13, 12, 15, 18));
}

void drawPrint(QPainter& p) {
    page(p, QRectF(9, 3, 14, 11));
    p.setBrush(QColor(0xA0, 0xA0, 0xA0));
    // The order makes the layers: the body hides the lower edge of the sheet going in, and the
    // sheet coming out is drawn over the body.
    p.drawRoundedRect(QRectF(3, 13, 26, 11), 2, 2);
    page(p, QRectF(9, 20, 14, 9));
    p.setBrush(Accent);
    p.drawEllipse(QPointF(25, 17), 1.2, 1.2);
}

void drawSettings(QPainter& p) {
    const QPointF centre(16, 16);
    QPainterPath gear;
    constexpr int Teeth = 8;
    // Sixteen steps of 22.5 degrees alternate between tooth tip and gap. Each adds two points
    // 11.25 degrees either side of its angle, so step 0 ends at 11.25 degrees with radius 14 and
    // step 1 starts at the same angle with radius 10.5, which makes the flank of a tooth radial.
    for (int i = 0; i < Teeth * 2; ++i) {
        const double angle = i * std::numbers::pi / Teeth;
        const double radius = (i % 2 == 0) ? 14.0 : 10.5;
        const double half = std::numbers::pi / Teeth / 2;
        for (double a : {angle - half, angle + half}) {
            const QPointF point(centre.x() + radius * std::cos(a),
                                centre.y() + radius * std::sin(a));
            // Without the moveTo the outline would begin at the path's default origin, (0, 0).
            if (gear.elementCount() == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
    }
    gear.closeSubpath();
    // The path's default odd-even fill leaves this inner circle open as the hole of the gear.
    gear.addEllipse(centre, 4.5, 4.5);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawPath(gear);
}

void drawDashboard(QPainter& p) {
    p.setBrush(Paper);
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock, so this is
    // the upper half. The centre of the rectangle, (16, 19), is also the hub of the ticks and the
    // needle.
    p.drawPie(QRectF(3, 6, 26, 26), 0, 180 * 16);
    p.setPen(QPen(Accent, 1.5));
    for (int i = 1; i < 6; ++i) {
        // Five ticks from 30 to 150 degrees, leaving out the ends on the base line. The sine is
        // subtracted because y grows downwards: at i = 3 the tick runs from (16, 9) up to (16, 7).
        const double a = std::numbers::pi * i / 6;
        const QPointF c(16, 19);
        p.drawLine(QPointF(c.x() + 10 * std::cos(a), c.y() - 10 * std::sin(a)),
                   QPointF(c.x() + 12 * std::cos(a), c.y() - 12 * std::sin(a)));
    }
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 19), QPointF(23, 11));
    p.setPen(QPen(PaperInk, 2));
    p.setBrush(PaperInk);
    p.drawEllipse(QPointF(16, 19), 2, 2);
}

void drawFileNew(QPainter& p) {
    QPainterPath sheet;
    sheet.moveTo(7, 3);
    sheet.lineTo(19, 3);
    sheet.lineTo(26, 10);
    sheet.lineTo(26, 29);
    sheet.lineTo(7, 29);
    sheet.closeSubpath();
    p.setBrush(Paper);
    p.drawPath(sheet);
    p.setBrush(Qt::NoBrush);
    // The fold meets the sheet's slanted corner at both ends, (19, 3) and (26, 10).
    p.drawPolyline(QPolygonF({QPointF(19, 3), QPointF(19, 10), QPointF(26, 10)}));
}

void drawFileOpen(QPainter& p) {
    p.setBrush(QColor(0xE8, 0xB8, 0x4A));
    p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(12, 7), QPointF(14, 10), QPointF(26, 10),
                             QPointF(26, 27), QPointF(3, 27)}));
    // The lighter front is drawn over the back and shares its lower corners, so the folder looks
    // open.
    p.setBrush(QColor(0xF6, 0xD3, 0x7A));
    p.drawPolygon(QPolygonF({QPointF(7, 14), QPointF(30, 14), QPointF(26, 27), QPointF(3, 27)}));
}

void drawFileSave(QPainter& p) {
    p.setBrush(Accent);
    p.drawPolygon(QPolygonF(
        {QPointF(4, 4), QPointF(24, 4), QPointF(28, 8), QPointF(28, 28), QPointF(4, 28)}));
    p.setBrush(Paper);
    p.drawRect(QRectF(9, 4, 13, 8));
    p.drawRect(QRectF(8, 17, 16, 11));
}

void drawStartLog(QPainter& p) {
    p.setBrush(QColor(0x2E, 0x9E, 0x3E));
    p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(27, 16), QPointF(8, 27)}));
}

void drawStopLog(QPainter& p) {
    p.setBrush(QColor(0xC8, 0x30, 0x30));
    p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
}

void drawDataView(QPainter& p) {
    // Kept now because the plot line below replaces the pen, and the magnifier's handle and rim
    // need the ink again.
    const QColor Ink = ink(p);
    page(p, QRectF(3, 4, 20, 22));
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(5, 21), QPointF(10, 14), QPointF(14, 18), QPointF(20, 9)}));
    p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 24), QPointF(30, 30));
    p.setPen(QPen(Ink, 2));
    // An alpha of 0x90, about 56 percent, lets the page and the curve show through the lens.
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 0x90));
    p.drawEllipse(QPointF(20, 20), 6, 6);
}

void drawFaults(QPainter& p) {
    p.setPen(QPen(QColor(0x60, 0x48, 0x00), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xF2, 0xC2, 0x1B));
    p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 28), QPointF(2, 28)}));
    p.setPen(QPen(PaperInk, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 11), QPointF(16, 19));
    // A point drawn with a round cap becomes a dot as wide as the pen, here 3 units.
    p.drawPoint(QPointF(16, 24));
}

void drawAbout(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(QPen(Paper, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 14), QPointF(16, 23));
    p.drawPoint(QPointF(16, 9));
}

void drawContextHelp(QPainter& p) {
    // The argument is evaluated before setPen() takes effect, so ink() still sees the pen the
    // glyph started with.
    p.setPen(QPen(ink(p), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(9, 11);
    // The first curve makes the arch from left to right, the second brings its right end back to
    // the middle, above the dot.
    mark.cubicTo(9, 3, 23, 3, 23, 11);
    mark.cubicTo(23, 16, 16, 16, 16, 21);
    p.drawPath(mark);
    p.drawPoint(QPointF(16, 27.5));
}

void drawWriteToController(QPainter& p) {
    p.setBrush(QColor(0x70, 0x70, 0x70));
    p.drawRect(QRectF(8, 16, 16, 12));
    // Four pins on each side of the chip, at x = 10, 14, 18 and 22.
    for (int x = 10; x <= 22; x += 4) {
        p.drawLine(QPointF(x, 28), QPointF(x, 31));
        p.drawLine(QPointF(x, 13), QPointF(x, 16));
    }
    p.setPen(QPen(Accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(16, 1), QPointF(16, 10));
    p.drawLine(QPointF(12, 6), QPointF(16, 10));
    p.drawLine(QPointF(20, 6), QPointF(16, 10));
}

void drawGlyph(QPainter& p, ToolGlyph glyph) {
    // There is no default case, so compilers that check switches can warn when a new ToolGlyph has
    // no drawing.
    switch (glyph) {
    case ToolGlyph::Cut:
        drawCut(p);
        break;
    case ToolGlyph::Copy:
        drawCopy(p);
        break;
    case ToolGlyph::Paste:
        drawPaste(p);
        break;
    case ToolGlyph::Print:
        drawPrint(p);
        break;
    case ToolGlyph::Settings:
        drawSettings(p);
        break;
    case ToolGlyph::Dashboard:
        drawDashboard(p);
        break;
    case ToolGlyph::WriteToController:
        drawWriteToController(p);
        break;
    case ToolGlyph::FileNew:
        drawFileNew(p);
        break;
    case ToolGlyph::FileOpen:
        drawFileOpen(p);
        break;
    case ToolGlyph::FileSave:
        drawFileSave(p);
        break;
    case ToolGlyph::StartLog:
        drawStartLog(p);
        break;
    case ToolGlyph::StopLog:
        drawStopLog(p);
        break;
    case ToolGlyph::DataView:
        drawDataView(p);
        break;
    case ToolGlyph::Faults:
        drawFaults(p);
        break;
    case ToolGlyph::About:
        drawAbout(p);
        break;
    case ToolGlyph::ContextHelp:
        drawContextHelp(p);
        break;
    }
}

// Draws its glyph whenever a picture is asked for, at the size and device pixel ratio asked,
// in the application palette of that moment: nothing is drawn before the tool bar shows, and
// a palette change (a dark theme) is followed on the next paint.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(ToolGlyph glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The painter belongs to the caller, and the hint, opacity, transformation, pen and brush
        // set below must not leak into what it draws next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette palette = QGuiApplication::palette();
        const QColor ink = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        // The disabled text colour reaches only the strokes in ink; the opacity fades the coloured
        // fills as well.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        // The glyph stays square and centred. In a rectangle of 40 x 24 the side is 24, the shift
        // to the right is 8 and the scale is 24 / 32 = 0.75, which also thins the pen from 2 to
        // 1.5.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2);
        painter->scale(side / Grid, side / Grid);
        painter->setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawGlyph(*painter, glyph_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` in device pixels, as QIcon asks for it at a device pixel ratio of `scale`.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pixmap(size);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined content, and the glyphs do not cover their whole square.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // The painter works in logical units once the pixmap has its ratio, so the device size is
        // divided by it: 64 x 64 at a scale of 2 is painted into 32 x 32.
        paint(&painter, QRect(QPoint(), (QSizeF(size) / scale).toSize()), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The caller owns the copy; the glyph is the engine's only state.
    QIconEngine* clone() const override { return new GlyphIconEngine(glyph_); }
    QString key() const override { return QStringLiteral("torquill-glyph"); }

private:
    ToolGlyph glyph_;
};

} // namespace

QIcon toolBarIcon(ToolGlyph glyph) {
    // The QIcon takes ownership of the engine, so nothing has to delete it here.
    return QIcon(new GlyphIconEngine(glyph));
}
