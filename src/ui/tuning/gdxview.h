#pragma once

#include "graph/graphengine.h"
#include "graph/graphwidget.h"
#include "shift/shiftmarks.h"

#include <QString>

class CGDXDoc;
class DocumentUndo;
class QPainter;
class QPrinter;

// The tuning view: the calibration's shift curves (table t is trace t, cell c is point c)
// against throttle from "Idle" to "WOT", edited by dragging points, by keys and by the wheel.
// Every edit goes through the document's graph callback (which converts, clamps and stores the
// cell) and is one undo step; key steps of one point merge into one step.
//
// Copy puts the current curve's points on the clipboard as tab-separated display values;
// Paste writes such a line back into the current curve, each value clamped to the curve's
// native range, as one undo step.
class CGDXView : public GraphWidget {
    Q_OBJECT
public:
    static constexpr int Traces = 100;
    static constexpr int Points = 10;
    // The margin above the plot (the engine's geometry starts 20 pixels down).
    static constexpr int UnitMarginTop = 20;
    // The graph's share of a window at its smallest (450 x 450).
    static constexpr int MinimumHeight = 200;

    CGDXView(CGDXDoc& doc, DocumentUndo& undo, QWidget* parent = nullptr);
    ~CGDXView() override;

    CGraphEngine& engine() { return engine_; }
    // The picture: the graph, schedule problems and shift marks, with the unit of the shown
    // curves above the vertical axis.
    QImage render() override;
    // The unit drawn above the vertical axis ("km/h"; "" when the shown curves give none).
    QString unitText() const;
    // Puts the calibration's cells into the graph and repaints.
    void refill();

    // The current curve (the trace of the current point), or -1.
    int currentCurve() const;
    // The current curve's values as one line of tab-separated display values; empty without
    // a current curve.
    QString copyText() const;
    // Writes the 10 numbers of the first line of `text` (typed::splitCells: tabs, semicolons
    // or blanks separate; '.' or ',' decimal) into the current curve, each converted and
    // clamped as a drag does, as one undo step. A line of another count or with a cell that is
    // not a number is refused with a message. False, changing nothing, then and without a
    // current curve.
    bool pasteText(const QString& text);

    // Prints one page: the calibration's file name, product, transmission type and the date
    // above the graph, which fills the page, and the legend of the shown curves below it.
    void print(QPrinter& printer);
    // The page of print on any painter (a printer, an image), in `page`.
    void paintPrintout(QPainter& painter, const QRect& page, const QString& date);

    // The shifts of a log drawn on their curves; hovering one draws its details.
    ShiftMarks& shiftMarks() { return marks_; }
    void setShiftMarks(const ShiftCurveSet& curves, const std::vector<ShiftEvent>& shifts,
                       const std::vector<LockupEvent>& lockups);
    void clearShiftMarks();

    // The schedule check of the curves as they stand, run after every refill and edit and
    // while a point is dragged: the offending columns of both curves are marked and the first
    // problem is written over the plot.
    void checkSchedule();
    const std::vector<ScheduleProblem>& scheduleProblems() const { return problems_; }
    // The traces of each problem: first and second curve.
    const std::vector<std::pair<int, int>>& problemTraces() const { return problemTraces_; }

signals:
    // An edit changed the calibration.
    void edited();
    // A mark was double-clicked: the record of its command.
    void shiftMarkActivated(quint64 record);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // The name of curve `trace` (its legend text) in undo steps and messages.
    QString curveName(int trace) const;

private:
    // The current curve's name, with the number of other curves that have selected points.
    QString selectedCurvesName() const;
    // The merge key of key steps of the current point.
    int currentPointKey() const;
    void recordStep(const std::function<void()>& step);

    CGDXDoc& doc_;
    DocumentUndo& undo_;
    CGraphEngine engine_{Traces, Points};
    ShiftMarks marks_;
    std::vector<ScheduleProblem> problems_;
    std::vector<std::pair<int, int>> problemTraces_;
    void drawScheduleProblems(Canvas& canvas) const;
};
