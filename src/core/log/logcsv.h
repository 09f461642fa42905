#pragma once

#include "definition/valuescopy.h"
#include "items/dataitems.h"

#include <memory>
#include <string>
#include <vector>

class ItemSource;
class Notifier;
class WorkProgress;

// The same export in two steps, so that the long part may run beside the user interface:
// prepare reads the columns from the definition and the settings (on the thread that owns
// them), run writes the file on any thread, reading only the variable table and table store.
class CsvExport {
public:
    // False (nothing to export) without [DataItems].
    bool prepare(ItemSource& items);
    // With `on`, the first column is "Time (s)": each record's elapsed seconds on the log's
    // time line (restarts of the controller go on from where the time stood), as `log info`
    // counts them, with four decimals (a tick is half a millisecond). Off by default.
    void setTimeColumn(bool on) { timeColumn_ = on; }
    static constexpr const char* TimeHeader = "Time (s)";
    // Writes the CSV of `logPath` to `csvPath` as ExportLogToCsv does; `notifier` gets the
    // warnings of refused formulas. `progress` (may be null) counts records and can cancel:
    // a cancelled export is false and leaves the file at `csvPath` as it was.
    bool run(const std::string& csvPath, const std::string& logPath, Notifier& notifier,
             WorkProgress* progress = nullptr);

private:
    std::vector<DataItemBlock> items_;
    bool timeColumn_ = false;
    // Taken by prepare: run may work on another thread while the window edits.
    std::shared_ptr<ValuesCopy> values_;
};

// Writes the CSV text of the data log at `logPath` to `csvPath`: a header line with the
// display names of the data items shown on the dashboard (their states from the settings
// section "Dashboard Data Items", defaulting to DefMonState), then one line per whole record
// with each column's cell text; cells separated by ",", every line ended by CR LF. A cell
// holding a comma, a double quote or a line break is put in double quotes with its quotes
// doubled (RFC 4180); other cells are written as they are. The log's header is not examined; a
// partial record at the end is ignored. Reads the log in blocks, so memory does not grow with its
// size. A column whose formula the evaluator refuses has empty cells, and the document's notifier
// gets one warning naming its item.
//
// The CSV file is replaced only when it was written whole (see AtomicFile). False, with the
// file at `csvPath` as it was, when the log cannot be opened, there are no `items`, the
// definition has no [DataItems], `csvPath` names the log itself, or the CSV file cannot be
// written.
bool ExportLogToCsv(ItemSource* items, const std::string& csvPath, const std::string& logPath,
                    bool timeColumn = false);

// The texts of the export's messages.
namespace CsvExportText {
inline constexpr const char* FormulaRefused =
    "The formula of the data item \"%s\" cannot be computed, so its column of the CSV file is "
    "left empty.";
inline constexpr const char* FormulaRefusedCaption = "CSV Export";
// FormulaRefused for an item.
std::string formulaRefused(const std::string& displayName);
} // namespace CsvExportText
