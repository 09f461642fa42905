#pragma once

#include <QDockWidget>

class DocumentUndo;
class QListWidget;

// View > History: the calibration's undo steps as a list, the calibration as opened first.
// The row of the current state is selected; steps that were undone are greyed; the saved state
// is marked. Clicking a row (or Enter on it) undoes or redoes steps until that state is the
// current one. A dock of the main window, floating or docked; hidden until asked for.
class HistoryWindow : public QDockWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "History";
    static constexpr const char* OpenedText = "Calibration as opened";
    static constexpr const char* SavedMark = " (saved)";

    HistoryWindow(DocumentUndo& undo, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }

private:
    void rebuild();
    void jumpTo(int row);

    DocumentUndo& undo_;
    QListWidget* list_;
};
