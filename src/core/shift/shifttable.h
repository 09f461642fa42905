#pragma once

#include "shift/shiftanalysis.h"
#include "shift/shiftcurves.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CGDXDoc;

// The shifts of one data log, as log shifts finds them.
struct ShiftLogResult {
    bool ok = false;
    std::string error; // why not, on one line
    std::vector<ShiftEvent> shifts;
    std::vector<LockupEvent> lockups;
    std::vector<ShiftSummary> summary; // per curve, then per curve and throttle band
    std::uint64_t records = 0;
};

// Reads the data log at `path` once and measures its events against `curves` with the items of
// the document's definition.
ShiftLogResult AnalyseShiftLog(CGDXDoc& doc, const ShiftCurveSet& curves, const std::string& path);

// The shift table window without its widgets: one row per shift and converter clutch
// engagement, sortable by any column, filtered by governing curve, exportable as CSV, and the
// summary beside it.
class ShiftTable {
public:
    enum Column {
        Record,
        Time,
        Event,
        Throttle,
        Speed,
        Curve,
        CurveSpeed,
        Offset,
        ShiftTime,
        FillTime,
        RatioTime,
        ReportedTime,
        Flare,
        TieUp,
        Slip,
        Samples,
        Confidence,
        ColumnCount
    };
    // The column's heading; speeds name `speedUnit` when there is one.
    std::string heading(int column) const;

    enum SummaryColumn {
        SummaryCurve,
        SummaryBand,
        SummaryCount,
        SummaryMeanOffset,
        SummaryMaxOffset,
        SummaryMeanShiftTime,
        SummaryColumnCount
    };
    static const char* SummaryHeading(int column);

    // Replaces the rows (in record order, all shown, no sort).
    void set(const ShiftCurveSet& curves, const ShiftLogResult& result);
    void clear();

    int rowCount() const { return static_cast<int>(shown_.size()); }
    // A shown row's cell: "" where the log gives no value.
    const std::string& text(int row, int column) const;
    std::uint64_t record(int row) const;
    // The governing curve's index in the curve set of a shown row; -1 none.
    int curve(int row) const;

    // Sorts the shown rows by a column (numbers as numbers, empty cells last, ties in record
    // order).
    void sortBy(int column, bool ascending);
    // Shows only the rows of the curve named (display name); "" shows every row.
    void setCurveFilter(const std::string& curve);
    const std::string& curveFilter() const { return filter_; }
    // The governing curves' names, in curve order, each once.
    std::vector<std::string> curveNames() const;

    // The shown rows with the headings as CSV (RFC 4180 quoting, CR LF line ends).
    std::string csv() const;

    int summaryRowCount() const { return static_cast<int>(summary_.size()); }
    const std::string& summaryText(int row, int column) const;

    const std::string& speedUnit() const { return unit_; }

private:
    struct Row {
        std::uint64_t record = 0;
        int curve = -1;
        std::array<std::string, ColumnCount> text;
        std::array<std::optional<double>, ColumnCount> number;
    };
    void applyFilter();

    std::vector<Row> rows_;
    std::vector<int> shown_;
    std::vector<std::array<std::string, SummaryColumnCount>> summary_;
    std::vector<std::string> curveNames_;
    std::string filter_;
    std::string unit_;
    int sortColumn_ = -1;
    bool ascending_ = true;
};
