#pragma once

#include "calibration/displaystate.h"
#include "calibration/traceattributes.h"
#include "definition/applicationidentity.h"
#include "definition/tablestore.h"
#include "definition/variableentry.h"
#include "definition/variabletable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CGDXDoc;

// What parsing a definition's declarations sets besides the rows: the block layout, the store
// and load formulas and the number of calibration tables.
struct DeclaredLayout {
    BlockLayout layout;
    std::vector<std::string> storeFormulas;
    std::vector<std::string> loadFormulas;
    std::uint16_t numNvmTables = 0;
    bool operator==(const DeclaredLayout&) const = default;
};

// Everything of a calibration that an edit in a window can change: the identity, the variable
// rows, the tables, the display state (trace visibility, link mode), the option values, the
// definition text with what its declarations set, and the trace attributes. Taken before an edit
// and compared with the state after it, it gives the CalibrationChange an undo step keeps.
struct CalibrationState {
    ApplicationIdentity identity;
    std::vector<VariableEntry> rows; // the rows in use
    std::vector<TableStore::Table> tables;
    DisplayState display;
    std::string optionValues;
    std::string definitionText;
    DeclaredLayout declared;
    TraceAttributeSet traces;

    static CalibrationState Capture(const CGDXDoc& doc);
};

// The difference between two states of one calibration: only what differs is kept, each with
// its value before and after, so that a step of a dragged point costs a few bytes.
class CalibrationChange {
public:
    static CalibrationChange Between(const CalibrationState& before, const CalibrationState& after);

    bool empty() const;
    // Whether the option values text is all that changed (a page recording the choices it
    // made from the calibration's bits).
    bool onlyOptionValues() const;
    // Puts the state before (undo) or after (redo) the change into the document; a changed
    // block layout also tells the monitor its NVM type. Marks nothing modified and refreshes
    // nothing: the caller does.
    void Apply(CGDXDoc& doc, bool after) const;
    // Takes `later`, a change that followed this one, into this one (merging key steps).
    void Merge(const CalibrationChange& later);

    // Whether the change touches anything beyond table cells and trace visibility or link mode,
    // so that the views need a full rebuild after applying it.
    bool needsRebuild() const;
    // The tables whose cells it changes.
    std::vector<int> changedTables() const;

private:
    template <class T> using Pair = std::pair<T, T>;
    std::optional<Pair<ApplicationIdentity>> identity_;
    std::optional<Pair<std::size_t>> rowCount_;
    std::vector<std::pair<std::size_t, Pair<VariableEntry>>> rows_;
    std::vector<std::pair<int, Pair<TableStore::Table>>> tables_;
    std::optional<Pair<DisplayState>> display_;
    std::optional<Pair<std::string>> optionValues_;
    std::optional<Pair<std::string>> definitionText_;
    std::optional<Pair<DeclaredLayout>> declared_;
    std::optional<Pair<TraceAttributeSet>> traces_;
};
