#pragma once

#include "document/calibrationhistory.h"
#include "document/calibrationstate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CGDXDoc;

// The undo history of the calibration for the windows: the document's CalibrationHistory, on
// which every edit of a window is one named step (a dragged point, a key step, a curve shown
// or hidden, link mode, a control button, a pasted curve, an operation of the curve grid, a
// settings change), with signals for the views, the Edit menu and the History window.
//
// The document's modified flag follows the history: undoing back to the state of the last
// save clears it. When the calibration is replaced as a whole (new, open, read from the
// controller, another definition after identification) the history is dropped.
class DocumentUndo : public QObject {
    Q_OBJECT
public:
    explicit DocumentUndo(CGDXDoc& doc, QObject* parent = nullptr);

    CalibrationHistory& history() { return history_; }
    const CalibrationHistory& history() const { return history_; }
    // "Undo Drag 1-2 Up" and "Redo ..." for the Edit menu; "Undo" / "Redo" without a step.
    QString undoText() const;
    QString redoText() const;

    // Runs `edit` as one undo step named `text`. Steps with the same nonzero `mergeKey` that
    // follow each other become one (key steps of one point). Nothing is pushed when the edit
    // changed nothing. An edit recorded while another runs (a control committing as the page
    // around it is rebuilt) is part of that one.
    void record(const QString& text, const std::function<void()>& edit, int mergeKey = 0);
    // Runs `work` that may change the calibration without being a step of the history
    // (building a settings page writes its options' states): when it changed anything but the
    // option values text, the document is modified and no state of the history is the saved
    // one any more. Inside a recorded edit it is part of that edit.
    void outside(const std::function<void()>& work);
    // The same for an edit that spans several events (a drag): begin before the first, commit
    // after the last. A begin while one is open restarts it.
    void begin();
    void commit(const QString& text, int mergeKey = 0);
    bool recording() const { return before_.has_value(); }
    // Whether an edit of record() runs.
    bool recordingEdit() const { return recordDepth_ > 0; }

    void undo() { history_.undo(); }
    void redo() { history_.redo(); }

    // The calibration was saved: this is the clean state.
    void markSaved();
    // The calibration was replaced as a whole: the history is dropped.
    void reset();

signals:
    // A step was undone or redone and its values are in the document; the views refresh.
    void changeApplied(bool needsRebuild);
    // The steps, their names or the position changed (menus, the History window).
    void historyChanged();

private:
    CGDXDoc& doc_;
    CalibrationHistory history_;
    std::optional<CalibrationState> before_;
    int recordDepth_ = 0; // edits of record() running
};
