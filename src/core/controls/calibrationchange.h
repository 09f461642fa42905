#pragma once

#include "definition/tablestore.h"
#include "definition/variableentry.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CGDXDoc;

// What one change did to a calibration, recorded so that it can be undone and redone: the
// variable rows it changed (values and texts), the tables and the option-values text, each
// before and after. Definition texts are not recorded (a definition switch is not undoable
// this way).
//
// An undo command over the control change seam records with Record on its first redo, then
// calls Undo and Redo; both mark the document modified and leave the refresh to the caller
// (the change's GlobalInfluence and a rebuild of the page's controls, which reread their
// values from the calibration).
class CalibrationChange {
public:
    // Runs `change` and records what it changed in `doc`.
    static CalibrationChange Record(CGDXDoc& doc, const std::function<void()>& change);

    // Nothing changed: an undo stack drops such a change.
    bool empty() const { return rows_.empty() && !tables_ && !options_; }
    // Writes the state before the change back.
    void Undo(CGDXDoc& doc) const;
    // Writes the state after the change again.
    void Redo(CGDXDoc& doc) const;

private:
    struct RowChange {
        std::size_t index = 0;
        VariableEntry before;
        VariableEntry after;
    };
    template <typename T> struct BeforeAfter {
        T before;
        T after;
    };

    void apply(CGDXDoc& doc, bool after) const;

    std::vector<RowChange> rows_;
    std::optional<BeforeAfter<TableStore>> tables_;
    std::optional<BeforeAfter<std::string>> options_;
};
