/*
 * Passes Qt's pointer, key and wheel input on to a graph engine in the engine's own codes and asks
 * for a repaint where the picture may have changed. The engine holds the state of the graph; the
 * widget keeps a plain pointer to it, so the engine has to outlive the widget's event handling,
 * and setEngine has to come before the first event.
 */
#include "graph/graphwidget.h"

#include "graph/graphengine.h"
#include "graph/qpaintercanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

GraphWidget::GraphWidget(CGraphEngine& engine, QWidget* parent) : GraphView(parent) {
    setEngine(engine);
}

void GraphWidget::setEngine(CGraphEngine& engine) {
    engine_ = &engine;
    measureLabels();
    // For a widget of 650 by 440 the last two arguments are 600 and 400; resizeEvent repeats the
    // call when the size changes.
    engine_->SetGeometry(20, 20, width() - 50, height() - 40);
}

void GraphWidget::measureLabels() {
    // The one-pixel image just gives the painter something to open on; the text metrics come from
    // the font set on it.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font());
    QPainterCanvas canvas(painter);
    engine_->MeasureXLabels(canvas);
}

QImage GraphWidget::render() {
    return drawnImage(*engine_, [this](Canvas& canvas) {
        engine_->Draw(canvas);
        engine_->DrawCursorMarker(canvas);
        engine_->DrawCallOut(canvas);
    });
}

void GraphWidget::resizeEvent(QResizeEvent* event) {
    engine_->SetGeometry(20, 20, width() - 50, height() - 40);
    QWidget::resizeEvent(event);
}

void GraphWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        measureLabels();
    QWidget::changeEvent(event);
}

void GraphWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    engine_->OnMouseDown(engineModifiers(event->modifiers()), p.x(), p.y());
    update();
}

void GraphWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (engine_->OnMouseMove((event->buttons() & Qt::LeftButton) != 0, p.x(), p.y()))
        update();
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    engine_->OnMouseUp();
    update();
}

void GraphWidget::keyPressEvent(QKeyEvent* event) {
    const int key = engineKey(event->key());
    if (key == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // One event may stand for several auto-repeats, so its count goes along, as at least one step.
    engine_->OnKey(key, std::max(1, event->count()), engineModifiers(event->modifiers()));
    update();
}

void GraphWidget::wheelEvent(QWheelEvent* event) {
    // Whole notches step the current point; a turn towards the user steps it down.
    if (const int notches = wheelNotches(*event); notches != 0) {
        engine_->OnKey(kGraphKeyUp, notches, engineModifiers(event->modifiers()));
        update();
    }
    // Accepted even for a part of a notch, or a scrolling parent would move as well.
    event->accept();
}

void GraphWidget::focusOutEvent(QFocusEvent* event) {
    forgetWheel();
    QWidget::focusOutEvent(event);
}
