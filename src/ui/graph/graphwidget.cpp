#include "graph/graphwidget.h"

#include "graph/graphengine.h"
#include "graph/qpaintercanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kWheelNotch = 120;

} // namespace

GraphWidget::GraphWidget(CGraphEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // hover shows call-outs
    setAttribute(Qt::WA_OpaquePaintEvent);
    measureLabels();
}

void GraphWidget::measureLabels() {
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font());
    QPainterCanvas canvas(painter);
    engine_.MeasureXLabels(canvas);
}

QImage GraphWidget::render() {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(canvasColourToQColor(engine_.GetBackgroundColour()));
    QPainter painter(&image);
    painter.setFont(font());
    {
        QPainterCanvas canvas(painter);
        engine_.Draw(canvas);
        engine_.DrawCursorMarker(canvas);
        engine_.DrawCallOut(canvas);
    }
    return image;
}

void GraphWidget::paintEvent(QPaintEvent*) {
    const QImage image = render();
    QPainter(this).drawImage(0, 0, image);
}

void GraphWidget::resizeEvent(QResizeEvent* event) {
    engine_.SetGeometry(20, 20, width() - 50, height() - 40);
    QWidget::resizeEvent(event);
}

void GraphWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        measureLabels();
    QWidget::changeEvent(event);
}

int GraphWidget::engineModifiers(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? kGraphShift : 0) |
           (modifiers & Qt::ControlModifier ? kGraphCtrl : 0);
}

int GraphWidget::engineKey(int qtKey) {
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

void GraphWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    engine_.OnMouseDown(engineModifiers(event->modifiers()), p.x(), p.y());
    update();
}

void GraphWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (engine_.OnMouseMove((event->buttons() & Qt::LeftButton) != 0, p.x(), p.y()))
        update();
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    engine_.OnMouseUp();
    update();
}

void GraphWidget::keyPressEvent(QKeyEvent* event) {
    const int key = engineKey(event->key());
    if (key == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    engine_.OnKey(key, std::max(1, event->count()), engineModifiers(event->modifiers()));
    update();
}

void GraphWidget::wheelEvent(QWheelEvent* event) {
    // Whole notches step the current point; a turn towards the user steps it down.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ %= kWheelNotch;
    if (notches != 0) {
        engine_.OnKey(kGraphKeyUp, notches, engineModifiers(event->modifiers()));
        update();
    }
    event->accept();
}

void GraphWidget::focusOutEvent(QFocusEvent* event) {
    wheelRemainder_ = 0;
    QWidget::focusOutEvent(event);
}
