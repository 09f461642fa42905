/*
 * Paints the tool bar glyphs with vector operations instead of loading images. For each icon size,
 * toolBarIcon calls drawn, which sets up a transparent pixmap, a painter scaled to the common grid
 * and the ink pen, and then hands over to one drawing function. These functions rely on that pen
 * and may leave pen and brush changed, since each pixmap gets its own painter.
 */
#include "shell/toolbaricons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {

const QColor Ink(0x30, 0x30, 0x30);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor Accent(0x2A, 0x6F, 0xC9);

// Every glyph is drawn on a 32 x 32 grid.
constexpr int Grid = 32;

// Text lines start 5 below the top and follow every 4 units while more than 3 above the bottom. A
// sheet from y 3 to 22 gets lines at 8, 12 and 16. The ink pen is restored for the caller, but the
// brush stays Paper.
void page(QPainter& p, const QRectF& r) {
    p.setBrush(Paper);
    p.drawRect(r);
    p.setPen(QPen(Accent, 1.5));
    for (qreal y = r.top() + 5; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    p.setPen(QPen(Ink, 2));
}

void drawCut(QPainter& p) {
    p.drawLine(QPointF(9, 4), QPointF(21, 21));
    p.drawLine(QPointF(23, 4), QPointF(11, 21));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9, 25), 4.5, 4.5);
    p.drawEllipse(QPointF(23, 25), 4.5, 4.5);
}

// The second sheet is drawn later and so covers the corner of the first.
void drawCopy(QPainter& p) {
    page(p, QRectF(4, 3, 15, 19));
    page(p, QRectF(13, 10, 15, 19));
}

void drawPaste(QPainter& p) {
    p.setBrush(QColor(0xC8, 0x9B, 0x5A));
    p.drawRoundedRect(QRectF(5, 5, 20, 24), 2, 2);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawRect(QRectF(10, 2, 10, 6));
    page(p, QRectF(13, 12, 15, 18));
}

// The order makes the overlaps: the body hides the lower edge of the upper sheet, and the lower
// sheet lies over the body.
void drawPrint(QPainter& p) {
    page(p, QRectF(9, 3, 14, 11));
    p.setBrush(QColor(0xA0, 0xA0, 0xA0));
    p.drawRoundedRect(QRectF(3, 13, 26, 11), 2, 2);
    page(p, QRectF(9, 20, 14, 9));
    p.setBrush(Accent);
    p.drawEllipse(QPointF(25, 17), 1.2, 1.2);
}

void drawSettings(QPainter& p) {
    const QPointF centre(16, 16);
    QPainterPath gear;
    constexpr int Teeth = 8;
    // Sixteen arcs of 22.5 degrees alternate between radius 14 and 10.5. Step 0 spans -11.25 to
    // 11.25 degrees outside, step 1 goes on from 11.25 to 33.75 inside; the shared angle gives the
    // straight flank of a tooth.
    for (int i = 0; i < Teeth * 2; ++i) {
        const double angle = i * std::numbers::pi / Teeth;
        const double radius = (i % 2 == 0) ? 14.0 : 10.5;
        const double half = std::numbers::pi / Teeth / 2;
        for (double a : {angle - half, angle + half}) {
            const QPointF point(centre.x() + radius * std::cos(a),
                                centre.y() + radius * std::sin(a));
            // A lineTo on an empty path would start at the origin, so the first point has to be a
            // move.
            if (gear.elementCount() == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
    }
    gear.closeSubpath();
    // Under the path's default odd-even fill the inner circle becomes a hole.
    gear.addEllipse(centre, 4.5, 4.5);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawPath(gear);
}

void drawDashboard(QPainter& p) {
    p.setBrush(Paper);
    // Qt counts these angles in sixteenths of a degree, counter-clockwise from the right, so this
    // is the upper half disc around (16, 19).
    p.drawPie(QRectF(3, 6, 26, 26), 0, 180 * 16);
    p.setPen(QPen(Accent, 1.5));
    // Five ticks at 30 to 150 degrees. The sine is subtracted because y grows downwards: step 3
    // runs from (16, 9) to (16, 7).
    for (int i = 1; i < 6; ++i) {
        const double a = std::numbers::pi * i / 6;
        const QPointF c(16, 19);
        p.drawLine(QPointF(c.x() + 10 * std::cos(a), c.y() - 10 * std::sin(a)),
                   QPointF(c.x() + 12 * std::cos(a), c.y() - 12 * std::sin(a)));
    }
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 19), QPointF(23, 11));
    p.setPen(QPen(Ink, 2));
    p.setBrush(Ink);
    p.drawEllipse(QPointF(16, 19), 2, 2);
}

void drawWriteToController(QPainter& p) {
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(8, 16, 16, 12));
    for (int x = 10; x <= 22; x += 4) {
        p.drawLine(QPointF(x, 28), QPointF(x, 31));
        p.drawLine(QPointF(x, 13), QPointF(x, 16));
    }
    p.setPen(QPen(Accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(16, 1), QPointF(16, 10));
    p.drawLine(QPointF(12, 6), QPointF(16, 10));
    p.drawLine(QPointF(20, 6), QPointF(16, 10));
}

QPixmap drawn(ToolGlyph glyph, int size) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, so the 2-unit pen becomes 1 pixel wide; at 48 it becomes 3.
    p.scale(qreal(size) / Grid, qreal(size) / Grid);
    p.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
    }
    return pixmap;
}

} // namespace

QIcon toolBarIcon(ToolGlyph glyph) {
    QIcon icon;
    // Each size is painted on its own, so lines stay sharper than in one scaled picture.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(drawn(glyph, size));
    return icon;
}
