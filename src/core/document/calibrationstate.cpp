/*
 * Records what an edit did to the calibration so that it can be undone and redone. Capture copies
 * the editable data out of the document, Between reduces two such copies to the parts that differ,
 * and Apply writes one side of each difference back. Merge folds a following change into an
 * earlier one, so that both are undone in one step. A change owns its values and outlives the
 * snapshots it came from. It holds whole values and not deltas, so changes have to be undone
 * newest first and redone oldest first.
 */
#include "document/calibrationstate.h"

#include "document/gdxdoc.h"

#include <algorithm>

namespace {

// An empty slot means the part did not change, so equal values must leave it empty. Only
// operator== is required of T.
template <class T>
void keepIfChanged(std::optional<std::pair<T, T>>& slot, const T& before, const T& after) {
    if (!(before == after))
        slot.emplace(before, after);
}

// The reference points into the stored pair and is valid only as long as the change itself.
template <class T> const T& side(const std::pair<T, T>& p, bool after) {
    return after ? p.second : p.first;
}

// Merges `later` into `earlier`: the earlier "before" stays, the later "after" wins.
template <class T>
void mergeSlot(std::optional<std::pair<T, T>>& earlier,
               const std::optional<std::pair<T, T>>& later) {
    if (!later)
        return;
    // {10, 12} followed by {12, 15} becomes {10, 15}, so one undo goes straight back to 10. A part
    // that only `later` touched is taken over with both its values.
    if (earlier)
        earlier->second = later->second;
    else
        earlier = later;
}

// Does for each key what mergeSlot does for one part. New keys go to the end, so the entries need
// not be in ascending order after a merge, and the lookup searches linearly.
template <class Key, class T>
void mergeEntries(std::vector<std::pair<Key, std::pair<T, T>>>& earlier,
                  const std::vector<std::pair<Key, std::pair<T, T>>>& later) {
    for (const auto& entry : later) {
        auto it = std::find_if(earlier.begin(), earlier.end(),
                               [&](const auto& e) { return e.first == entry.first; });
        if (it == earlier.end())
            earlier.push_back(entry);
        else
            it->second.second = entry.second.second;
    }
}

void applyDeclared(CGDXDoc& doc, const DeclaredLayout& declared) {
    VariableTable& variables = doc.variables();
    // Must be compared before the layout is overwritten below; afterwards both types would be
    // equal and the monitor would not be told.
    const bool nvmTypeChanged = variables.layout().nvmType != declared.layout.nvmType;
    variables.layout() = declared.layout;
    variables.storeFormulas() = declared.storeFormulas;
    variables.loadFormulas() = declared.loadFormulas;
    doc.identification().numNvmTables = declared.numNvmTables;
    if (nvmTypeChanged && doc.monitor() != nullptr)
        doc.monitor()->set_nvm_type(declared.layout.nvmTypeCode());
}

} // namespace

CalibrationState CalibrationState::Capture(const CGDXDoc& doc) {
    CalibrationState s;
    s.identity = doc.identity();
    const auto rows = doc.variables().rows();
    s.rows.assign(rows.begin(), rows.end());
    s.tables.reserve(MaxTables);
    // The position in the vector is the table number, which Between uses as the key.
    for (int t = 0; t < MaxTables; ++t)
        s.tables.push_back(doc.tables().table(t));
    s.display = doc.displayState();
    s.optionValues = doc.options().text();
    s.definitionText = doc.definition().text();
    const VariableTable& variables = doc.variables();
    s.declared = {variables.layout(), variables.storeFormulas(), variables.loadFormulas(),
                  doc.identification().numNvmTables};
    s.traces = doc.traces();
    return s;
}

CalibrationChange CalibrationChange::Between(const CalibrationState& before,
                                             const CalibrationState& after) {
    CalibrationChange c;
    keepIfChanged(c.identity_, before.identity, after.identity);
    keepIfChanged(c.rowCount_, before.rows.size(), after.rows.size());
    // Runs over the longer list and pads the shorter one with default rows. Growing from 3 to 5
    // rows compares rows 3 and 4 with an empty entry, so their new content is kept for redo.
    const std::size_t rows = std::max(before.rows.size(), after.rows.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const VariableEntry a = i < before.rows.size() ? before.rows[i] : VariableEntry{};
        const VariableEntry b = i < after.rows.size() ? after.rows[i] : VariableEntry{};
        if (!(a == b))
            c.rows_.emplace_back(i, std::pair{a, b});
    }
    // Both states must hold the same number of tables, as Capture provides, because `before` is
    // indexed by the size of `after`.
    for (int t = 0; t < static_cast<int>(after.tables.size()); ++t)
        if (before.tables[static_cast<std::size_t>(t)] != after.tables[static_cast<std::size_t>(t)])
            c.tables_.emplace_back(t, std::pair{before.tables[static_cast<std::size_t>(t)],
                                                after.tables[static_cast<std::size_t>(t)]});
    keepIfChanged(c.display_, before.display, after.display);
    keepIfChanged(c.optionValues_, before.optionValues, after.optionValues);
    keepIfChanged(c.definitionText_, before.definitionText, after.definitionText);
    keepIfChanged(c.declared_, before.declared, after.declared);
    keepIfChanged(c.traces_, before.traces, after.traces);
    return c;
}

bool CalibrationChange::empty() const {
    return !identity_ && !rowCount_ && rows_.empty() && tables_.empty() && !display_ &&
           !optionValues_ && !definitionText_ && !declared_ && !traces_;
}

bool CalibrationChange::onlyOptionValues() const {
    return optionValues_ && !identity_ && !rowCount_ && rows_.empty() && tables_.empty() &&
           !display_ && !definitionText_ && !declared_ && !traces_;
}

void CalibrationChange::Apply(CGDXDoc& doc, bool after) const {
    if (definitionText_)
        doc.definition().setText(side(*definitionText_, after));
    if (identity_)
        doc.identity() = side(*identity_, after);
    VariableTable& variables = doc.variables();
    // The count is set before the rows, so that on redo the added rows are within range when their
    // content is written.
    if (rowCount_)
        variables.setVariableCount(side(*rowCount_, after));
    // Undoing a growth from 3 to 5 sets the count to 3 first; the entries for rows 3 and 4 then
    // lie outside the table and are skipped.
    for (const auto& [index, change] : rows_)
        if (index < variables.variableCount())
            variables.row(index) = side(change, after);
    for (const auto& [t, change] : tables_)
        doc.tables().table(t) = side(change, after);
    if (display_)
        doc.displayState() = side(*display_, after);
    if (optionValues_)
        doc.options().setText(side(*optionValues_, after));
    if (traces_)
        doc.traces() = side(*traces_, after);
    if (declared_)
        applyDeclared(doc, side(*declared_, after));
}

// Values are not compared again: 10 to 12 merged with 12 to 10 stays as {10, 10}, and empty()
// still returns false.
void CalibrationChange::Merge(const CalibrationChange& later) {
    mergeSlot(identity_, later.identity_);
    mergeSlot(rowCount_, later.rowCount_);
    mergeEntries(rows_, later.rows_);
    mergeEntries(tables_, later.tables_);
    mergeSlot(display_, later.display_);
    mergeSlot(optionValues_, later.optionValues_);
    mergeSlot(definitionText_, later.definitionText_);
    mergeSlot(declared_, later.declared_);
    mergeSlot(traces_, later.traces_);
}

bool CalibrationChange::needsRebuild() const {
    return identity_ || rowCount_ || !rows_.empty() || optionValues_ || definitionText_ ||
           declared_ || traces_;
}

std::vector<int> CalibrationChange::changedTables() const {
    std::vector<int> tables;
    for (const auto& entry : tables_)
        tables.push_back(entry.first);
    return tables;
}
