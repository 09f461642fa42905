#pragma once

#include "graph/canvas.h"

#include <QWidget>

#include <optional>

class QCheckBox;
struct ViewerTrace;

// One entry of the data viewer's legend: a check box that shows or hides the trace, and the
// item's name underlined in the trace's colour. A click on the name toggles the box.
class LegendEntry : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 125;
    static constexpr int Height = 20;
    static constexpr int ShownNameLength = 30;

    LegendEntry(int trace, const ViewerTrace& item, QWidget* parent = nullptr);

    int trace() const { return trace_; }
    QCheckBox* checkBox() const { return box_; }
    const QString& name() const { return name_; }
    // The range of the trace's own scale, shown small beside the name; empty on the shared
    // scale.
    void setRange(const QString& range);
    const QString& range() const { return range_; }

signals:
    void toggled(int trace, bool shown);
    // The context menu was asked for (the scale choice) at `globalPos`.
    void scaleMenuRequested(int trace, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int trace_;
    QCheckBox* box_ = nullptr;
    QString name_;
    QString range_;
    QString baseTip_;
    CanvasColour colour_;
    std::optional<CanvasColour> textColour_; // none: the palette's text colour
    CanvasPen underline_;
};
