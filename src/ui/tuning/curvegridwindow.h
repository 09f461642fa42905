#pragma once

#include "tuning/curvegrid.h"

#include <QDockWidget>

#include <functional>
#include <vector>

class CGDXDoc;
class CGDXView;
class DocumentUndo;
class Notifier;
class QLineEdit;
class QPushButton;
class QTableWidget;

// View > Curve Table: the shown curves as a grid of display values beside the graph (a dock
// of the main window), one row per curve and one column per throttle column, in step with the
// graph both ways. Select cells (rows, columns, rectangles) and type a value, or use the bar
// above the grid: Set to, Add and Scale % take the number in its value box; Interpolate and
// Smooth work on the selection alone. Ctrl+C copies the selection as tab-separated lines,
// Ctrl+V pastes such lines from the current cell. Every operation is one undo step and writes
// each value as a drag does; cells at the top or bottom of what the controller can store are
// tinted (a drag stops there too).
class CurveGridWindow : public QDockWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Curve Table";

    CurveGridWindow(CGDXDoc& doc, CGDXView& view, DocumentUndo& undo, Notifier& notifier,
                    QWidget* parent = nullptr);

    // Rows and values from the graph again (curves shown or hidden, values changed).
    void refresh();

    CurveGrid& grid() { return grid_; }
    QTableWidget* table() const { return table_; }
    QLineEdit* valueEdit() const { return value_; }
    // The bar's buttons: Set to, Add, Scale %, Interpolate, Smooth.
    QPushButton* button(CurveGrid::Operation op) const;

    // The selected cells.
    std::vector<CurveGrid::Cell> selectedCells() const;
    // Runs `op` on the selected cells as one undo step; the value box's number for Set, Add
    // and Scale (a text that is not a number is refused with a message). False when nothing
    // was done.
    bool runOperation(CurveGrid::Operation op);
    // Ctrl+C: the selection's rectangle as tab-separated lines, on the clipboard and returned.
    QString copySelection();
    // Ctrl+V: `text` written from the current cell as one undo step; a block that does not fit
    // or holds a word is refused with a message, changing nothing.
    bool pasteText(const QString& text);

signals:
    // An operation changed the calibration.
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBar(QWidget* holder);
    void cellEdited(int row, int column);
    void record(const std::string& name, const std::vector<CurveGrid::Proposal>& proposals);
    void refuse(const std::string& text);

    CGDXDoc& doc_;
    CGDXView& view_;
    DocumentUndo& undo_;
    Notifier& notifier_;
    CurveGrid grid_;
    QTableWidget* table_ = nullptr;
    QLineEdit* value_ = nullptr;
    std::vector<QPushButton*> buttons_; // by Operation
    bool filling_ = false;
};
