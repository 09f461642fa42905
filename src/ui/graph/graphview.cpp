/*
 * Paints a graph by way of an image. A paint event calls the subclass's render(), which can build
 * its picture with drawnImage, and copies the result to the widget; the other methods turn Qt's
 * wheel, modifier and key input into the engine's terms.
 */
#include "graph/graphview.h"

#include "graph/graphengine.h"
#include "graph/qpaintercanvas.h"

#include <QPainter>
#include <QWheelEvent>

namespace {

constexpr int WheelNotch = 120;

} // namespace

GraphView::GraphView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // hovering shows call-outs
    // Qt then skips erasing the background, so the image from render() has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage GraphView::drawnImage(const CGraphEngine& engine, const std::function<void(Canvas&)>& draw) {
    // At the screen's device pixel ratio, so that a scaled screen shows sharp lines and text;
    // the engine still draws in the widget's own (logical) pixels.
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(canvasColourToQColor(engine.GetBackgroundColour()));
    QPainter painter(&image);
    painter.setFont(font());
    QPainterCanvas canvas(painter);
    draw(canvas);
    // The canvas holds back connected lines until a flush, so the last ones must be drawn before
    // the image is returned.
    canvas.flush();
    return image;
}

int GraphView::wheelNotches(const QWheelEvent& event) {
    // Three turns of 50 give 0, 0 and 1 notches, with 30 left over; a total of -150 gives -1 and
    // keeps -30, as the division rounds towards zero.
    wheelRemainder_ += event.angleDelta().y();
    const int notches = wheelRemainder_ / WheelNotch;
    wheelRemainder_ %= WheelNotch;
    return notches;
}

void GraphView::paintEvent(QPaintEvent*) {
    const QImage image = render();
    QPainter(this).drawImage(0, 0, image);
}

int GraphView::engineModifiers(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? kGraphShift : 0) |
           (modifiers & Qt::ControlModifier ? kGraphCtrl : 0);
}

int GraphView::engineKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Space:
        return kGraphKeySpace;
    case Qt::Key_PageUp:
        return kGraphKeyPageUp;
    case Qt::Key_PageDown:
        return kGraphKeyPageDown;
    case Qt::Key_End:
        return kGraphKeyEnd;
    case Qt::Key_Home:
        return kGraphKeyHome;
    case Qt::Key_Left:
        return kGraphKeyLeft;
    case Qt::Key_Up:
        return kGraphKeyUp;
    case Qt::Key_Right:
        return kGraphKeyRight;
    case Qt::Key_Down:
        return kGraphKeyDown;
    default:
        return 0;
    }
}
