#include "viewer/viewergraph.h"

#include "viewer/dataviewermodel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

namespace {

constexpr int Margin = 20;

} // namespace

ViewerGraph::ViewerGraph(CDataViewerModel& model, QWidget* parent)
    : GraphView(parent), model_(model) {
    setMinimumSize(100, 80);
}

QImage ViewerGraph::render() {
    auto lock = model_.engineLock();
    CGraphEngine& engine = model_.engine();
    return drawnImage(engine, [&engine](Canvas& canvas) {
        // The column labels change with every page and every scroll of the live picture.
        engine.MeasureXLabels(canvas);
        engine.Draw(canvas);
        engine.DrawGapMarkers(canvas);
        engine.DrawCallOut(canvas);
    });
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
    const int key = engineKey(event->key());
    if (key == 0 || !model_.HandleKey(key)) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit navigated();
    update();
}

void ViewerGraph::wheelEvent(QWheelEvent* event) {
    const int notches = wheelNotches(*event);
    for (int i = 0; i < std::abs(notches); ++i)
        model_.HandleWheel(notches);
    if (notches != 0) {
        emit navigated();
        update();
    }
    event->accept();
}
