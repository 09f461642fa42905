#pragma once

#include <QImage>
#include <QWidget>

class CGraphEngine;

// Shows a graph engine and passes the pointer, keys and wheel to it, the way the tuning view
// does: geometry (20, 20, width - 50, height - 40), painted through an off-screen image.
class GraphWidget : public QWidget {
    Q_OBJECT
public:
    explicit GraphWidget(CGraphEngine& engine, QWidget* parent = nullptr);

    // Measures the column labels in the widget's font; call after changing labels.
    void measureLabels();

    // The picture as the widget paints it.
    QImage render();

    // Qt key code to the engine's key, 0 for keys the engine does not take.
    static int engineKey(int qtKey);
    static int engineModifiers(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CGraphEngine& engine_;
    int wheelRemainder_ = 0;
};
