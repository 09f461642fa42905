#pragma once

#include "graph/graphview.h"

class CDataViewerModel;

// The data viewer's graph: draws the viewer's engine (holding its lock, since the stream
// reader feeds it) and routes keys, the wheel and the pointer to the viewer.
class ViewerGraph : public GraphView {
    Q_OBJECT
public:
    explicit ViewerGraph(CDataViewerModel& model, QWidget* parent = nullptr);

    QImage render() override;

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

private:
    // A drag with the left button farther than this marks a time range to zoom to; a shorter
    // one is a click that places the cursor.
    static constexpr int DragPixels = 6;
    CDataViewerModel& model_;
    int pressX_ = -1; // left button held since this x; -1: not held
    int dragX_ = -1;
};
