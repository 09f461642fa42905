/*
 * Turns edits of the calibration into history steps by capturing the state before and after and
 * pushing the difference. record brackets its edit with begin and commit, while outside compares
 * the same two states but pushes no step. Both consult recordDepth_, so calls nested in a recorded
 * edit join it.
 */
#include "shell/documentundo.h"

#include "document/gdxdoc.h"

DocumentUndo::DocumentUndo(CGDXDoc& doc, QObject* parent)
    : QObject(parent), doc_(doc), history_(doc) {
    history_.onApplied = [this](bool rebuild) { emit changeApplied(rebuild); };
    history_.onChanged = [this] { emit historyChanged(); };
}

QString DocumentUndo::undoText() const {
    const std::string name = history_.undoName();
    return name.empty() ? tr("Undo") : tr("Undo %1").arg(QString::fromStdString(name));
}

QString DocumentUndo::redoText() const {
    const std::string name = history_.redoName();
    return name.empty() ? tr("Redo") : tr("Redo %1").arg(QString::fromStdString(name));
}

void DocumentUndo::record(const QString& text, const std::function<void()>& edit, int mergeKey) {
    if (recordDepth_ > 0) {
        edit();
        return;
    }
    // Raised before begin, so that a nested record or outside only runs its work and leaves
    // before_ to this call.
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
    history_.forgetSaved();
}

void DocumentUndo::begin() {
    before_ = CalibrationState::Capture(doc_);
}

void DocumentUndo::commit(const QString& text, int mergeKey) {
    // Without an open begin, as after a reset in the middle of a drag, there is nothing to compare
    // and no step is pushed.
    if (!before_)
        return;
    CalibrationChange change =
        CalibrationChange::Between(*before_, CalibrationState::Capture(doc_));
    before_.reset();
    history_.push(text.toStdString(), std::move(change), mergeKey);
}

void DocumentUndo::markSaved() {
    history_.markSaved();
}

void DocumentUndo::reset() {
    before_.reset();
    history_.clear();
}
