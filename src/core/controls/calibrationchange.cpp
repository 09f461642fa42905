/*
 * Records a change by snapshot and comparison: the calibration is copied, the change runs on the
 * live document, and whatever differs afterwards is kept as before and after pairs. Undo and Redo
 * share one routine that assigns one side of each pair back. Rows are kept singly by index, while
 * the tables and the option text are kept whole.
 */
#include "controls/calibrationchange.h"

#include "document/gdxdoc.h"

#include <algorithm>

namespace {

bool sameRow(const VariableEntry& a, const VariableEntry& b) {
    return a.value == b.value && a.address == b.address && a.kind == b.kind && a.count == b.count &&
           a.name == b.name;
}

} // namespace

CalibrationChange CalibrationChange::Record(CGDXDoc& doc, const std::function<void()>& change) {
    const VariableTable& variables = doc.variables();
    // A copy is needed because `variables` refers to the live table that the change edits.
    const std::vector<VariableEntry> rowsBefore(variables.rows().begin(), variables.rows().end());
    const TableStore tablesBefore = doc.tables();
    const std::string optionsBefore = doc.options().text();

    change();

    CalibrationChange recorded;
    // Covers rows the change appended: with 3 rows before and 5 after, rows 3 and 4 are compared
    // with a default entry. Undo then writes that default back and does not remove the row.
    const std::size_t count = std::max(rowsBefore.size(), variables.variableCount());
    for (std::size_t i = 0; i < count; ++i) {
        const VariableEntry before = i < rowsBefore.size() ? rowsBefore[i] : VariableEntry{};
        const VariableEntry& after = variables.row(i);
        if (!sameRow(before, after))
            recorded.rows_.push_back({i, before, after});
    }
    if (!(tablesBefore == doc.tables()))
        recorded.tables_ = BeforeAfter<TableStore>{tablesBefore, doc.tables()};
    if (optionsBefore != doc.options().text())
        recorded.options_ = BeforeAfter<std::string>{optionsBefore, doc.options().text()};
    return recorded;
}

void CalibrationChange::apply(CGDXDoc& doc, bool after) const {
    VariableTable& variables = doc.variables();
    for (const RowChange& row : rows_)
        variables.row(row.index) = after ? row.after : row.before;
    if (tables_)
        doc.tables() = after ? tables_->after : tables_->before;
    if (options_)
        doc.options().setText(after ? options_->after : options_->before);
    // An empty record leaves the modified flag as it was.
    if (!empty())
        doc.SetModifiedFlag(true);
}

void CalibrationChange::Undo(CGDXDoc& doc) const {
    apply(doc, false);
}

void CalibrationChange::Redo(CGDXDoc& doc) const {
    apply(doc, true);
}
