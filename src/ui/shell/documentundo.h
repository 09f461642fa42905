#pragma once

#include "document/calibrationstate.h"

#include <QString>
#include <QUndoStack>

#include <functional>
#include <optional>

class CGDXDoc;

// The undo history of the calibration: one QUndoStack beside the document, on which every edit
// of a window is one step (a dragged point, a key step, a curve shown or hidden, link mode, a
// control button, a pasted curve, a settings change). A step keeps only what the edit changed
// (CalibrationChange) and puts the earlier or later values back into the document.
//
// The document's modified flag follows the stack: undoing back to the state of the last save
// clears it. When the calibration is replaced as a whole (new, open, read from the controller,
// another definition after identification) the history is dropped.
class DocumentUndo : public QObject {
    Q_OBJECT
public:
    explicit DocumentUndo(CGDXDoc& doc, QObject* parent = nullptr);

    QUndoStack& stack() { return stack_; }

    // Runs `edit` as one undo step named `text`. Steps with the same nonzero `mergeKey` that
    // follow each other become one (key steps of one point). Nothing is pushed when the edit
    // changed nothing.
    void record(const QString& text, const std::function<void()>& edit, int mergeKey = 0);
    // The same for an edit that spans several events (a drag): begin before the first, commit
    // after the last. A begin while one is open restarts it.
    void begin();
    void commit(const QString& text, int mergeKey = 0);
    bool recording() const { return before_.has_value(); }

    // The calibration was saved: this is the clean state.
    void markSaved();
    // The calibration was replaced as a whole: the history is dropped.
    void reset();

signals:
    // A step was undone or redone and its values are in the document; the views refresh.
    void changeApplied(bool needsRebuild);

private:
    CGDXDoc& doc_;
    QUndoStack stack_;
    std::optional<CalibrationState> before_;
};
