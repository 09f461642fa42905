#pragma once

#include <QWidget>

class CDataViewerModel;

// The data viewer's graph: draws the viewer's engine (holding its lock, since the stream
// reader feeds it) and routes keys, the wheel and the pointer to the viewer.
class ViewerGraph : public QWidget {
    Q_OBJECT
public:
    explicit ViewerGraph(CDataViewerModel& model, QWidget* parent = nullptr);

    // The picture as the widget paints it.
    QImage render();

signals:
    // A key or the wheel scrolled or zoomed the page.
    void navigated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CDataViewerModel& model_;
    int wheelRemainder_ = 0;
};
