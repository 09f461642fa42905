/*
 * Draws the program's icon in code at whatever pixel size is wanted, and wraps the drawing in an
 * icon engine so that QIcon can ask for sizes on demand. A request to the engine for a pixmap ends
 * in renderApplicationIcon, which paints back to front: tile, grid lines, two curves, then the
 * point markers. Nothing is cached here, so each request draws again.
 */
#include "shell/appicon.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>

namespace {

// The picture is drawn on a 128 x 128 grid, as in desktop/torquill.svg.
constexpr qreal Grid = 128;

QPolygonF polyline(std::initializer_list<QPointF> points) {
    return QPolygonF(QList<QPointF>(points));
}

} // namespace

QImage renderApplicationIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates and pen widths are in grid units. At size 32 the factor is 0.25, so
    // the 7 unit curve comes out 1.75 pixels wide.
    p.scale(size / Grid, size / Grid);

    QLinearGradient back(0, 6, 0, 122);
    back.setColorAt(0, QColor(0x3D, 0x7F, 0xD6));
    back.setColorAt(1, QColor(0x1B, 0x4A, 0x8F));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 20, 20);

    QColor grid(Qt::white);
    grid.setAlphaF(0.25);
    p.setPen(QPen(grid, 2));
    for (qreal y : {34, 58, 82, 106})
        p.drawLine(QPointF(22, y), QPointF(106, y));

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xFF, 0xB0, 0x20), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline({{22, 100}, {42, 92}, {62, 76}, {82, 50}, {106, 28}}));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline({{22, 106}, {42, 102}, {62, 92}, {82, 74}, {106, 56}}));

    p.setPen(QPen(QColor(0x1B, 0x4A, 0x8F), 2));
    p.setBrush(Qt::white);
    for (const QPointF& point : {QPointF(42, 92), QPointF(62, 76), QPointF(82, 50)})
        p.drawEllipse(point, 6, 6);
    return image;
}

namespace {

// Renders the icon only when a size of it is asked for (the window system's icon, a dialog's
// title bar), so that starting the program draws none it does not show.
class ApplicationIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The picture is square, so the shorter side decides: a request for 200 x 48 gives 48 x
        // 48. The lower bound turns an empty size into one pixel, since a QImage of size 0 would
        // be null and could not be painted on; the upper bound limits the memory one request can
        // take.
        const int side = std::clamp(std::min(size.width(), size.height()), 1, 1024);
        return QPixmap::fromImage(renderApplicationIcon(side));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    // The engine holds no state, so a fresh one is a complete copy.
    QIconEngine* clone() const override { return new ApplicationIconEngine; }
    QString key() const override { return QStringLiteral("torquill-application"); }
};

} // namespace

QIcon applicationIcon() {
    // QIcon takes ownership of the engine and deletes it.
    return QIcon(new ApplicationIconEngine);
}
