#pragma once

#include <string>

class ItemSource;

// Writes the CSV text of the data log at `logPath` to `csvPath`: a header line with the
// display names of the data items shown on the dashboard (their states from the settings
// section "Dashboard Data Items", defaulting to DefMonState), then one line per whole record
// with each column's cell text; cells separated by "," without quoting, every line ended by
// CR LF. The log's header is not examined; a partial record at the end is ignored. Reads the
// log in blocks, so memory does not grow with its size.
//
// False when the log cannot be opened, there are no `items`, the CSV file cannot be created
// (or written) or the definition has no [DataItems] (the CSV file then stays empty). A CSV
// path naming the log itself is refused before anything is written.
bool ExportLogToCsv(ItemSource* items, const std::string& csvPath, const std::string& logPath);
