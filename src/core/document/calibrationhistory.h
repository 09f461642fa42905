#pragma once

#include "document/calibrationstate.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CGDXDoc;

// The undo history of a calibration, without its windows: named steps ("Drag 1-2 Up",
// "Change Axle ratio", "Choose 4L80E"), each keeping only what its edit changed
// (CalibrationChange), the position among them (the number of steps done) and the position
// of the saved state. Undo, redo and a jump to any position put the earlier or later values
// back into the document, whose modified flag then follows: modified unless at the saved
// position. The Edit menu and the History window show it; tests drive it without them.
//
// A group (the Initial Setup wizard) makes the steps of a dialog one: while it is open the
// history cannot be undone past its start; closing it replaces its steps by one step from the
// state at its opening (changes made outside the history in between included); cancelling it
// does the same and undoes that step, so the calibration is as it was and Redo can bring the
// changes back.
//
// The user-interface thread only.
class CalibrationHistory {
public:
    explicit CalibrationHistory(CGDXDoc& doc);

    // --- steps ------------------------------------------------------------------------------
    // Adds a done edit as the step after the current position (steps that were undone are
    // dropped). A nonzero `mergeKey` equal to the one of the step before, when that step is
    // not the saved state, makes it part of that step (key steps of one point). An empty
    // change adds nothing. True when a step was added or merged.
    bool push(std::string name, CalibrationChange change, int mergeKey = 0);
    // Drops every step; the saved position is the start when the document is not modified.
    // An open group stays open and starts from the calibration as it is now.
    void clear();

    int count() const { return static_cast<int>(steps_.size()); }
    // Steps done: 0 (the calibration as opened) .. count().
    int position() const { return position_; }
    // The name of step i (0-based); empty out of range.
    const std::string& stepName(int i) const;
    bool canUndo() const { return position_ > floor_; }
    bool canRedo() const { return position_ < count(); }
    // The names of the steps Undo and Redo would take; empty when there is none.
    std::string undoName() const;
    std::string redoName() const;

    bool undo();
    bool redo();
    // Undoes or redoes steps until `position` are done; false (nothing done) when `position`
    // is out of range or before an open group's start.
    bool moveTo(int position);

    // --- the saved state --------------------------------------------------------------------
    void markSaved();
    // The calibration changed outside the history: no position is the saved state.
    void forgetSaved();
    bool atSaved() const { return saved_ == position_; }
    // The saved position, or -1 when none is.
    int savedPosition() const { return saved_; }

    // --- groups -----------------------------------------------------------------------------
    void openGroup();
    // True when a group is open.
    bool groupOpen() const { return group_.has_value(); }
    // The group's steps become one step named `name` (none when nothing but the option values
    // changed).
    void closeGroup(const std::string& name);
    // closeGroup, then that step undone. True when something was undone.
    bool cancelGroup(const std::string& name);

    // --- listeners --------------------------------------------------------------------------
    // After a step's values were put into the document: whether the views need a full
    // rebuild (more than table cells and curve visibility changed).
    std::function<void(bool needsRebuild)> onApplied;
    // After the steps, their names, the position or the saved position changed.
    std::function<void()> onChanged;

private:
    struct Step {
        std::string name;
        CalibrationChange change;
        int mergeKey = 0;
    };
    struct Group {
        CalibrationState start;
        int position = 0;
        int saved = -1;
        int count = 0; // steps at the opening
    };

    // Applies step i forwards (redo) or backwards (undo); returns its needsRebuild.
    bool apply(int i, bool forwards);
    // Drops the steps from `position` on; a saved position among them is lost.
    void truncate(int position);
    void changed();

    CGDXDoc& doc_;
    std::vector<Step> steps_;
    int position_ = 0;
    int saved_ = 0;
    int floor_ = 0; // undo stops here (an open group's start)
    std::optional<Group> group_;
};
