/*
 * Draws the model's engine into the widget and turns pointer, wheel and key input into calls on
 * the model, which do the actual scrolling, zooming and cursor placing. Direct engine access here
 * happens under the model's engineLock(), in short scopes that end before base handlers run.
 * Repaint requests from other threads pass through requestFrame and startFrame to the frame timer,
 * whose timeout calls update(). A left press records pressX_, moves stretch dragX_, and the
 * release decides between zooming and placing the cursor.
 */
#include "viewer/viewergraph.h"

#include "viewer/dataviewermodel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>

namespace {

constexpr int Margin = 20;
constexpr CanvasColour CursorColour = canvasRgb(200, 0, 160);
constexpr int CursorWidth = 2;
constexpr CanvasColour RangeColour = canvasRgb(0, 90, 200);

} // namespace

ViewerGraph::ViewerGraph(CDataViewerModel& model, QWidget* parent)
    : GraphView(parent), model_(model) {
    setMinimumSize(100, 80);
    // Whole milliseconds, rounded down: a 144 Hz screen counts as 60 Hz and gives 16, a 50 Hz one
    // gives 20. Without a screen the default of 16 stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frameMs_ = static_cast<int>(1000.0 / std::clamp(screen->refreshRate(), 30.0, 60.0));
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
        // Cleared at the timeout, so requests made during the wait share this frame, and before
        // update(), so a later sample can queue the next one.
        framePending_.store(false);
        update();
    });
    // startFrame may read elapsed() before the first paint, so the clock has to be running
    // already.
    sincePaint_.start();
}

// exchange returns the old value, so of several threads asking at once one queues the call. The
// queued connection runs startFrame on the widget's own thread, where the timer may be started.
void ViewerGraph::requestFrame() {
    // One queued call per frame, however many samples ask meanwhile.
    if (!framePending_.exchange(true))
        QMetaObject::invokeMethod(this, &ViewerGraph::startFrame, Qt::QueuedConnection);
}

void ViewerGraph::startFrame() {
    ++frames_;
    // Waits out the rest of the interval: at 16 ms, a paint 5 ms ago leaves 11. If 40 ms have
    // passed, the negative rest becomes 0.
    if (!frameTimer_->isActive())
        frameTimer_->start(std::max<int>(0, frameMs_ - static_cast<int>(sincePaint_.elapsed())));
}

void ViewerGraph::paintEvent(QPaintEvent* event) {
    ++paints_;
    // Restarted before drawing, so the drawing time counts towards the interval instead of being
    // added to it.
    sincePaint_.restart();
    GraphView::paintEvent(event);
}

QImage ViewerGraph::render() {
    const float cursor = model_.CursorColumn(); // before the lock: it reads the mode
    auto lock = model_.engineLock();
    CGraphEngine& engine = model_.engine();
    const int pressX = pressX_;
    // Below the threshold no range shows: pressed at 100, x 105 still gives -1 and 106 gives 106.
    const int dragX = std::abs(dragX_ - pressX_) >= DragPixels ? dragX_ : -1;
    // The column labels are measured when they (or the font) changed: a page, a scroll of
    // the live picture, not every frame.
    const bool measure = engine.labelsRevision() != measuredLabels_ || font() != measuredFont_;
    measuredLabels_ = engine.labelsRevision();
    measuredFont_ = font();
    return drawnImage(engine, [&engine, cursor, pressX, dragX, measure](Canvas& canvas) {
        if (measure)
            engine.MeasureXLabels(canvas);
        engine.Draw(canvas); // gap bands beneath the traces
        engine.DrawCallOut(canvas);
        if (pressX >= 0 && dragX >= 0) {
            // The time range being dragged out: its two edges.
            canvas.setXorMode(false);
            canvas.setPen({kPenDash, 1, RangeColour});
            for (const int x : {pressX, dragX}) {
                canvas.moveTo(x, Margin);
                canvas.lineTo(x, engine.GetScale().plotBottom);
            }
        }
        // A negative column means there is no cursor to draw.
        if (cursor < 0.0f)
            return;
        const int x = engine.ColumnToX(cursor);
        canvas.setXorMode(false);
        canvas.setPen({kPenSolid, CursorWidth, CursorColour});
        canvas.moveTo(x, Margin);
        canvas.lineTo(x, engine.GetScale().plotBottom);
    });
}

void ViewerGraph::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        pressX_ = dragX_ = event->position().toPoint().x();
    GraphView::mousePressEvent(event);
}

void ViewerGraph::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressX_ < 0) {
        GraphView::mouseReleaseEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    const int from = pressX_;
    // Reset before the model calls and signals, so a repaint they cause no longer shows the range.
    pressX_ = dragX_ = -1;
    if (std::abs(x - from) >= DragPixels) {
        if (model_.ZoomToColumns(model_.ColumnAt(from), model_.ColumnAt(x)))
            emit navigated();
    } else if (model_.PlaceCursor(x)) {
        emit cursorPlaced();
    }
    update();
    GraphView::mouseReleaseEvent(event);
}

void ViewerGraph::resizeEvent(QResizeEvent* event) {
    {
        auto lock = model_.engineLock();
        // A 640 by 480 widget passes 600 by 440, the margin taken off both sides.
        model_.engine().SetGeometry(Margin, Margin, width() - 2 * Margin, height() - 2 * Margin);
    }
    QWidget::resizeEvent(event);
}

void ViewerGraph::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (pressX_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        dragX_ = p.x();
        update();
        return;
    }
    bool changed = false;
    {
        auto lock = model_.engineLock();
        changed = model_.engine().OnMouseMove(false, p.x(), p.y());
    }
    if (changed)
        update();
}

void ViewerGraph::leaveEvent(QEvent* event) {
    // The hover call-out belongs to the pointer: it goes when the pointer leaves the graph.
    {
        auto lock = model_.engineLock();
        model_.engine().SetCallOut(-1, -1);
    }
    update();
    GraphView::leaveEvent(event);
}

void ViewerGraph::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        if (model_.ZoomBack()) {
            emit navigated();
            update();
        }
        // Backspace is consumed even when there is no earlier zoom to return to.
        return;
    }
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
    // The record under the pointer stays under it.
    const float anchor = model_.ColumnAt(static_cast<int>(event->position().x()));
    for (int i = 0; i < std::abs(notches); ++i)
        model_.HandleWheel(notches, anchor);
    if (notches != 0) {
        emit navigated();
        update();
    }
    // Accepted even without a full notch, so the event does not travel on to a parent widget.
    event->accept();
}
