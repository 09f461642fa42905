#include "viewer/viewergraph.h"

#include "graph/graphwidget.h"
#include "graph/qpaintercanvas.h"
#include "log/dataviewermodel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

constexpr int Margin = 20;
constexpr int WheelNotch = 120;

} // namespace

ViewerGraph::ViewerGraph(CDataViewerModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // hovering shows call-outs
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(100, 80);
}

QImage ViewerGraph::render() {
    QImage image(size(), QImage::Format_RGB32);
    auto lock = model_.engineLock();
    CGraphEngine& engine = model_.engine();
    image.fill(canvasColourToQColor(engine.GetBackgroundColour()));
    QPainter painter(&image);
    painter.setFont(font());
    QPainterCanvas canvas(painter);
    // The column labels change with every page and every scroll of the live picture.
    engine.MeasureXLabels(canvas);
    engine.Draw(canvas);
    engine.DrawGapMarkers(canvas);
    engine.DrawCallOut(canvas);
    canvas.flush();
    return image;
}

void ViewerGraph::paintEvent(QPaintEvent*) {
    const QImage image = render();
    QPainter(this).drawImage(0, 0, image);
}

void ViewerGraph::resizeEvent(QResizeEvent* event) {
    {
        auto lock = model_.engineLock();
        model_.engine().SetGeometry(Margin, Margin, width() - 2 * Margin, height() - 2 * Margin);
    }
    QWidget::resizeEvent(event);
}

void ViewerGraph::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    bool changed = false;
    {
        auto lock = model_.engineLock();
        changed = model_.engine().OnMouseMove(false, p.x(), p.y());
    }
    if (changed)
        update();
}

void ViewerGraph::keyPressEvent(QKeyEvent* event) {
    const int key = GraphWidget::engineKey(event->key());
    if (key == 0 || !model_.HandleKey(key)) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit navigated();
    update();
}

void ViewerGraph::wheelEvent(QWheelEvent* event) {
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / WheelNotch;
    wheelRemainder_ %= WheelNotch;
    for (int i = 0; i < std::abs(notches); ++i)
        model_.HandleWheel(notches);
    if (notches != 0) {
        emit navigated();
        update();
    }
    event->accept();
}
