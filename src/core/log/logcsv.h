#pragma once

#include <string>

class ItemSource;

// Writes the CSV text of the data log at `logPath` to `csvPath`: a header line with the
// display names of the data items shown on the dashboard (their states from the settings
// section "Dashboard Data Items", defaulting to DefMonState), then one line per whole record
// with each column's cell text; cells separated by ",", every line ended by CR LF. A cell
// holding a comma, a double quote or a line break is put in double quotes with its quotes
// doubled (RFC 4180); other cells are written as they are. The log's header is not examined; a partial record at the end is ignored. Reads the
// log in blocks, so memory does not grow with its size. A column whose formula the evaluator
// refuses has empty cells, and the document's notifier gets one warning naming its item.
//
// The CSV file is replaced only when it was written whole (see AtomicFile). False, with the
// file at `csvPath` as it was, when the log cannot be opened, there are no `items`, the
// definition has no [DataItems], `csvPath` names the log itself, or the CSV file cannot be
// written.
bool ExportLogToCsv(ItemSource* items, const std::string& csvPath, const std::string& logPath);

// The texts of the export's messages.
namespace CsvExportText {
inline constexpr const char* FormulaRefused =
    "The formula of the data item \"%s\" cannot be computed, so its column of the CSV file is "
    "left empty.";
inline constexpr const char* FormulaRefusedCaption = "CSV Export";
// FormulaRefused for an item.
std::string formulaRefused(const std::string& displayName);
} // namespace CsvExportText
