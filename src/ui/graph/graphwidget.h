#pragma once

#include "graph/graphview.h"

class CGraphEngine;

// Shows a graph engine and passes the pointer, keys and wheel to it, the way the tuning view
// does: geometry (20, 20, width - 50, height - 40).
class GraphWidget : public GraphView {
    Q_OBJECT
public:
    explicit GraphWidget(CGraphEngine& engine, QWidget* parent = nullptr);

    // Measures the column labels in the widget's font; call after changing labels.
    void measureLabels();

    QImage render() override;

protected:
    // For a subclass that owns its engine: it calls setEngine before the widget is shown.
    explicit GraphWidget(QWidget* parent = nullptr) : GraphView(parent) {}
    void setEngine(CGraphEngine& engine);

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CGraphEngine* engine_ = nullptr;
};
