#pragma once

#include "graph/graphview.h"

#include <QElapsedTimer>
#include <QFont>

#include <atomic>

class QTimer;
class CDataViewerModel;

// The data viewer's graph: draws the viewer's engine (holding its lock, since the stream
// reader feeds it) and routes keys, the wheel and the pointer to the viewer.
class ViewerGraph : public GraphView {
    Q_OBJECT
public:
    explicit ViewerGraph(CDataViewerModel& model, QWidget* parent = nullptr);

    QImage render() override;

    // Asks for a repaint from any thread (the stream reader after each sample): repaints come
    // at most at the screen's rate (30 to 60 a second), however fast samples arrive.
    void requestFrame();
    // Paints so far (the frame cap's measure).
    std::uint64_t paintCount() const { return paints_; }
    // Frames asked for: one for any number of requests until it is painted.
    std::uint64_t frameCount() const { return frames_; }
    bool framePending() const { return framePending_.load(); }
    int frameIntervalMs() const { return frameMs_; }

signals:
    // A key or the wheel scrolled or zoomed the page (or moved the cursor).
    void navigated();
    // A click placed the vertical cursor.
    void cursorPlaced();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startFrame();

    // A drag with the left button farther than this marks a time range to zoom to; a shorter
    // one is a click that places the cursor.
    static constexpr int DragPixels = 6;
    CDataViewerModel& model_;
    int pressX_ = -1; // left button held since this x; -1: not held
    int dragX_ = -1;
    std::atomic<bool> framePending_{false};
    QTimer* frameTimer_ = nullptr;
    QElapsedTimer sincePaint_;
    int frameMs_ = 1000 / 60;
    std::uint64_t paints_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t measuredLabels_ = ~std::uint64_t{0}; // labels revision measured last
    QFont measuredFont_;
};
