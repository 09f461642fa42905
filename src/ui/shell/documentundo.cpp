#include "shell/documentundo.h"

#include "document/gdxdoc.h"

#include <QUndoCommand>

namespace {

// One step: the change and where to put it back.
class CalibrationEditCommand : public QUndoCommand {
public:
    CalibrationEditCommand(CGDXDoc& doc, CalibrationChange change, const QString& text,
                           int mergeKey, std::function<void(bool)> applied)
        : QUndoCommand(text), doc_(doc), change_(std::move(change)), mergeKey_(mergeKey),
          applied_(std::move(applied)) {}

    void undo() override { apply(false); }
    void redo() override {
        if (done_) // the edit itself already happened when the step was pushed
            apply(true);
        done_ = true;
    }
    int id() const override { return mergeKey_ != 0 ? MergeId : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* later = static_cast<const CalibrationEditCommand*>(other);
        if (later->mergeKey_ != mergeKey_)
            return false;
        change_.Merge(later->change_);
        return true;
    }

private:
    static constexpr int MergeId = 1;

    void apply(bool after) {
        change_.Apply(doc_, after);
        applied_(change_.needsRebuild());
    }

    CGDXDoc& doc_;
    CalibrationChange change_;
    int mergeKey_;
    std::function<void(bool)> applied_;
    bool done_ = false;
};

} // namespace

DocumentUndo::DocumentUndo(CGDXDoc& doc, QObject* parent) : QObject(parent), doc_(doc) {
    connect(&stack_, &QUndoStack::cleanChanged, this,
            [this](bool clean) { doc_.SetModifiedFlag(!clean); });
}

void DocumentUndo::record(const QString& text, const std::function<void()>& edit, int mergeKey) {
    if (recordDepth_ > 0) {
        edit();
        return;
    }
    ++recordDepth_;
    begin();
    edit();
    --recordDepth_;
    commit(text, mergeKey);
}

void DocumentUndo::outside(const std::function<void()>& work) {
    if (recordDepth_ > 0) {
        work();
        return;
    }
    const CalibrationState before = CalibrationState::Capture(doc_);
    work();
    const CalibrationChange change =
        CalibrationChange::Between(before, CalibrationState::Capture(doc_));
    // Pages record the choices they read from the calibration as option values; that alone
    // changes no setting and leaves the document as saved.
    if (change.empty() || change.onlyOptionValues())
        return;
    stack_.resetClean();
    doc_.SetModifiedFlag(true);
}

void DocumentUndo::begin() {
    before_ = CalibrationState::Capture(doc_);
}

void DocumentUndo::commit(const QString& text, int mergeKey) {
    if (!before_)
        return;
    CalibrationChange change =
        CalibrationChange::Between(*before_, CalibrationState::Capture(doc_));
    before_.reset();
    if (change.empty())
        return;
    stack_.push(new CalibrationEditCommand(doc_, std::move(change), text, mergeKey,
                                           [this](bool rebuild) { emit changeApplied(rebuild); }));
}

void DocumentUndo::markSaved() {
    stack_.setClean();
}

void DocumentUndo::reset() {
    before_.reset();
    // Changes made outside the history (an identification, a read) are still unsaved: the
    // emptied stack (which clearing makes clean) has no clean state then.
    const bool modified = doc_.IsModified();
    stack_.clear();
    if (modified) {
        stack_.resetClean();
        doc_.SetModifiedFlag(true);
    }
}
