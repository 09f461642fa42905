#include "document/calibrationhistory.h"

#include "document/gdxdoc.h"

CalibrationHistory::CalibrationHistory(CGDXDoc& doc) : doc_(doc) {
    saved_ = doc_.IsModified() ? -1 : 0;
}

void CalibrationHistory::changed() {
    doc_.SetModifiedFlag(!atSaved());
    if (onChanged)
        onChanged();
}

const std::string& CalibrationHistory::stepName(int i) const {
    static const std::string none;
    return i >= 0 && i < count() ? steps_[static_cast<std::size_t>(i)].name : none;
}

std::string CalibrationHistory::undoName() const {
    return canUndo() ? stepName(position_ - 1) : std::string();
}

std::string CalibrationHistory::redoName() const {
    return canRedo() ? stepName(position_) : std::string();
}

void CalibrationHistory::truncate(int position) {
    if (position >= count())
        return;
    steps_.resize(static_cast<std::size_t>(position));
    if (saved_ > position)
        saved_ = -1;
}

bool CalibrationHistory::push(std::string name, CalibrationChange change, int mergeKey) {
    if (change.empty())
        return false;
    truncate(position_);
    if (mergeKey != 0 && position_ > floor_ && position_ != saved_ &&
        steps_.back().mergeKey == mergeKey) {
        steps_.back().change.Merge(change);
        steps_.back().name = std::move(name);
    } else {
        steps_.push_back({std::move(name), std::move(change), mergeKey});
        ++position_;
    }
    changed();
    return true;
}

void CalibrationHistory::clear() {
    steps_.clear();
    position_ = 0;
    floor_ = 0;
    // Changes made outside the history (an identification, a read) are still unsaved.
    saved_ = doc_.IsModified() ? -1 : 0;
    // An open dialog's group starts again from the calibration as it is now.
    if (group_)
        group_ = Group{CalibrationState::Capture(doc_), 0, saved_, 0};
    changed();
}

bool CalibrationHistory::apply(int i, bool forwards) {
    const Step& step = steps_[static_cast<std::size_t>(i)];
    step.change.Apply(doc_, forwards);
    return step.change.needsRebuild();
}

bool CalibrationHistory::moveTo(int position) {
    if (position < floor_ || position > count() || position == position_)
        return false;
    bool rebuild = false;
    while (position_ > position)
        rebuild = apply(--position_, false) || rebuild;
    while (position_ < position)
        rebuild = apply(position_++, true) || rebuild;
    changed();
    if (onApplied)
        onApplied(rebuild);
    return true;
}

bool CalibrationHistory::undo() {
    return canUndo() && moveTo(position_ - 1);
}

bool CalibrationHistory::redo() {
    return canRedo() && moveTo(position_ + 1);
}

void CalibrationHistory::markSaved() {
    saved_ = position_;
    changed();
}

void CalibrationHistory::forgetSaved() {
    saved_ = -1;
    changed();
}

void CalibrationHistory::openGroup() {
    group_ = Group{CalibrationState::Capture(doc_), position_, saved_, count()};
    floor_ = position_;
}

void CalibrationHistory::closeGroup(const std::string& name) {
    if (!group_)
        return;
    const Group group = std::move(*group_);
    group_.reset();
    floor_ = 0;
    CalibrationChange change =
        CalibrationChange::Between(group.start, CalibrationState::Capture(doc_));
    // Pages recording the choices they read from the calibration's bits change no setting.
    const bool keep = !change.empty() && !change.onlyOptionValues();
    if (!keep && count() == group.count && position_ == group.position) {
        // Nothing was done in the dialog: the history stays as it was, Redo included.
        position_ = group.position;
        saved_ = group.saved;
        changed();
        return;
    }
    truncate(group.position);
    position_ = group.position;
    // Changes outside the history inside the group are part of its step: the saved state
    // before the group is the saved state again.
    saved_ = group.saved <= group.position ? group.saved : -1;
    if (!keep || !push(name, std::move(change)))
        changed();
}

bool CalibrationHistory::cancelGroup(const std::string& name) {
    if (!group_)
        return false;
    const int start = group_->position;
    closeGroup(name);
    return position_ > start && undo();
}
