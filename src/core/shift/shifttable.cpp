/*
 * Runs the events of a recorded log through the analyser and lays the outcome out as text cells
 * that can be sorted, filtered and written as CSV. AnalyseShiftLog fills a plain result, set()
 * turns it into rows, and the getters serve those rows. The rows stay in record order once built;
 * sorting and filtering work on shown_, a list of indices into them, so a row number given to a
 * getter is a position in shown_. A change of filter rebuilds that list and then repeats the last
 * sort.
 */
#include "shift/shifttable.h"

#include "document/gdxdoc.h"
#include "log/logfile.h"
#include "log/logformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Gives "" for a missing, infinite or NaN value, so such a cell reads as empty.
std::string fixed(std::optional<double> v, int decimals) {
    if (!v || !std::isfinite(*v))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *v);
    std::string s = text;
    // A small negative value can round to a signed zero: -0.04 at one decimal prints "-0.0", which
    // holds nothing but the characters "-0." and loses its sign. -0.06 prints "-0.1" and keeps it.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Quotes are added only where the text needs them, and quotes inside are doubled: a"b becomes
// "a""b".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The text getters return references, so an index out of range needs a string that outlives the
// call.
const std::string Empty;

} // namespace

// `ok` stays false until the whole log has been read, and each early return leaves its reason in
// `error`.
ShiftLogResult AnalyseShiftLog(CGDXDoc& doc, const ShiftCurveSet& curves, const std::string& path) {
    ShiftLogResult result;
    LogFile log;
    if (!log.open(path)) {
        result.error = path + " is not a data log";
        return result;
    }
    LogRecordReader reader;
    if (!reader.open(path)) {
        result.error = "cannot read " + path;
        return result;
    }
    ShiftItems items(doc);
    // One of the two roles is enough to go on; the log is refused only when both are absent.
    if (!items.has(ShiftRole::ShiftEvent) && !items.has(ShiftRole::ConverterState)) {
        result.error = "the definition names no data item with ShiftRole ShiftEvent or "
                       "ConverterState";
        return result;
    }
    ShiftAnalyzer analyzer(curves, items);
    while (const std::uint8_t* record = reader.next())
        analyzer.add({record, LogFormat::RecordSize});
    // The results are taken only after finish(), when the analyser has been told that no record
    // follows.
    analyzer.finish();
    result.ok = true;
    result.shifts = analyzer.shifts();
    result.lockups = analyzer.lockups();
    result.summary = analyzer.summary(true);
    result.records = analyzer.records();
    return result;
}

// The column must lie in 0 to ColumnCount - 1, since it indexes the titles directly.
std::string ShiftTable::heading(int column) const {
    static const char* const titles[] = {
        "Record",      "Time s",       "Event",    "Throttle %", "Speed",           "Curve",
        "Curve speed", "Offset",       "Shift ms", "Fill ms",    "Ratio change ms", "Reported ms",
        "Flare rpm",   "Tie-up rpm/s", "Slip rpm", "Samples",    "Confidence"};
    // Ties the titles to the Column enum: a column added to one without the other stops the build.
    static_assert(sizeof titles / sizeof titles[0] == ColumnCount);
    std::string title = titles[column];
    if (!unit_.empty() && (column == Speed || column == CurveSpeed || column == Offset))
        title += " " + unit_;
    return title;
}

// The array takes its size from the enum here, so a summary column added without a title still
// compiles and yields a null pointer.
const char* ShiftTable::SummaryHeading(int column) {
    static const char* const titles[SummaryColumnCount] = {
        "Curve", "Throttle %", "Count", "Mean offset", "Largest offset", "Mean shift ms"};
    return titles[column];
}

void ShiftTable::clear() {
    rows_.clear();
    shown_.clear();
    summary_.clear();
    curveNames_.clear();
    filter_.clear();
    unit_.clear();
    sortColumn_ = -1;
}

// Starts from clear(), so an earlier filter and sort do not carry over to the new log.
void ShiftTable::set(const ShiftCurveSet& curves, const ShiftLogResult& result) {
    clear();
    unit_ = curves.speedUnit();
    auto curveName = [&](int c) {
        return c >= 0 ? curves.curves[static_cast<std::size_t>(c)].name : std::string();
    };
    // Keeps the number beside its text: the text is rounded for display, while sortBy compares the
    // full value.
    auto put = [](Row& row, int column, std::optional<double> v, int decimals) {
        row.number[static_cast<std::size_t>(column)] = v;
        row.text[static_cast<std::size_t>(column)] = fixed(v, decimals);
    };
    auto common = [&](Row& row, std::uint64_t record, double time, std::optional<double> throttle,
                      std::optional<double> speed, int curve, std::optional<double> curveSpeed,
                      std::optional<double> offset) {
        row.record = record;
        row.curve = curve;
        put(row, Record, static_cast<double>(record), 0);
        put(row, Time, time, 2);
        put(row, Throttle, throttle, 1);
        put(row, Speed, speed, 1);
        // Curve, Event and Confidence get a text and no number, which makes sortBy compare them as
        // strings.
        row.text[Curve] = curveName(curve);
        put(row, CurveSpeed, curveSpeed, 1);
        put(row, Offset, offset, 1);
    };
    for (const ShiftEvent& e : result.shifts) {
        Row row;
        common(row, e.record, e.time, e.throttle, e.speed, e.curve, e.curveSpeed, e.offset);
        row.text[Event] =
            std::to_string(e.from) + "-" + std::to_string(e.to) + " " + ShiftKindName(e.kind);
        put(row, ShiftTime, e.shiftTimeMs, 0);
        put(row, FillTime, e.responseMs, 0);
        put(row, RatioTime, e.inertiaMs, 0);
        put(row, ReportedTime, e.reportedShiftTimeMs, 0);
        put(row, Flare, e.flareRpm, 0);
        put(row, TieUp, e.tieUpRpmPerS, 0);
        if (e.samples)
            put(row, Samples, static_cast<double>(*e.samples), 0);
        row.text[Confidence] = e.lowConfidence ? "low" : "good";
        rows_.push_back(std::move(row));
    }
    for (const LockupEvent& e : result.lockups) {
        // Converter rows leave the shift times, Samples and Confidence blank, and are the only
        // ones to fill Slip.
        Row row;
        common(row, e.record, e.time, e.throttle, e.speed, e.curve, e.curveSpeed, e.offset);
        row.text[Event] = std::string(e.kind == ShiftKind::Apply ? "TCC apply" : "TCC release") +
                          (e.gear ? " in " + std::to_string(*e.gear) : std::string());
        put(row, Slip, e.slipRpm, 0);
        rows_.push_back(std::move(row));
    }
    // Shifts and lockups were appended as two separate runs; this merges them by record, with a
    // shift ahead of a lockup of the same record.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return a.record < b.record; });
    for (const ShiftSummary& s : result.summary) {
        // A summary without a governing curve has no name to show and gets no line.
        if (s.curve < 0)
            continue;
        std::array<std::string, SummaryColumnCount> line;
        line[SummaryCurve] = curveName(s.curve);
        // A band prints as its throttle limits, for instance "20-30" when it starts at 20 and ends
        // at 30; a negative band stands for the whole throttle range.
        if (s.band >= 0) {
            const auto& t = curves.settings.throttle;
            line[SummaryBand] = fixed(t[static_cast<std::size_t>(s.band)], 0) + "-" +
                                fixed(ThrottleBandEnd(t, s.band), 0);
        } else {
            line[SummaryBand] = "all";
        }
        line[SummaryCount] = std::to_string(s.count);
        line[SummaryMeanOffset] = fixed(s.meanOffset, 2);
        line[SummaryMaxOffset] = fixed(s.maxOffset, 1);
        line[SummaryMeanShiftTime] = fixed(s.meanShiftTimeMs, 0);
        summary_.push_back(std::move(line));
    }
    // Each curve's bands right after its line for all throttle.
    std::stable_sort(summary_.begin(), summary_.end(), [&](const auto& a, const auto& b) {
        // Lines are ranked by the place of their curve in the set, an unknown name last. The sort
        // is stable, so within a curve the order of result.summary survives.
        const auto index = [&](const std::string& name) {
            for (std::size_t i = 0; i < curves.curves.size(); ++i)
                if (curves.curves[i].name == name)
                    return i;
            return curves.curves.size();
        };
        return index(a[SummaryCurve]) < index(b[SummaryCurve]);
    });
    // Walking the curve set instead of the rows gives curve order. Two curves that share a display
    // name yield one entry, which suits the filter, since that compares names too.
    for (std::size_t c = 0; c < curves.curves.size(); ++c) {
        const bool used = std::any_of(rows_.begin(), rows_.end(),
                                      [&](const Row& r) { return r.curve == static_cast<int>(c); });
        const std::string& name = curves.curves[c].name;
        if (used && std::find(curveNames_.begin(), curveNames_.end(), name) == curveNames_.end())
            curveNames_.push_back(name);
    }
    applyFilter();
}

const std::string& ShiftTable::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return Empty;
    return rows_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])]
        .text[static_cast<std::size_t>(column)];
}

std::uint64_t ShiftTable::record(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    return rows_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].record;
}

int ShiftTable::curve(int row) const {
    if (row < 0 || row >= rowCount())
        return -1;
    return rows_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])].curve;
}

// An invalid column leaves both the order and the remembered sort as they were.
void ShiftTable::sortBy(int column, bool ascending) {
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn_ = column;
    ascending_ = ascending;
    const auto c = static_cast<std::size_t>(column);
    std::stable_sort(shown_.begin(), shown_.end(), [&](int ia, int ib) {
        const Row& a = rows_[static_cast<std::size_t>(ia)];
        const Row& b = rows_[static_cast<std::size_t>(ib)];
        // Decided per pair: one number is enough to compare as numbers, and two cells without any
        // fall through to the text compare.
        const bool numeric = a.number[c] || b.number[c];
        if (numeric) {
            // This result does not look at `ascending`, so blanks stay at the bottom in both
            // directions.
            if (!a.number[c] || !b.number[c])
                return a.number[c].has_value(); // empty cells last
            if (*a.number[c] == *b.number[c])
                return false;
            return ascending ? *a.number[c] < *b.number[c] : *a.number[c] > *b.number[c];
        }
        if (a.text[c].empty() != b.text[c].empty())
            return !a.text[c].empty();
        if (a.text[c] == b.text[c])
            return false;
        return ascending ? a.text[c] < b.text[c] : a.text[c] > b.text[c];
    });
}

void ShiftTable::setCurveFilter(const std::string& curve) {
    filter_ = curve;
    applyFilter();
}

// Refills shown_ from the rows in record order, which drops the previous sort; it is therefore
// applied again at the end.
void ShiftTable::applyFilter() {
    shown_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (filter_.empty() || rows_[i].text[Curve] == filter_)
            shown_.push_back(static_cast<int>(i));
    if (sortColumn_ >= 0)
        sortBy(sortColumn_, ascending_);
}

std::vector<std::string> ShiftTable::curveNames() const {
    return curveNames_;
}

// Goes through text(), so the export has the filter and the order of the view, and the rounded
// values.
std::string ShiftTable::csv() const {
    std::string out;
    for (int c = 0; c < ColumnCount; ++c)
        out += (c ? "," : "") + csvField(heading(c));
    out += "\r\n";
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < ColumnCount; ++c)
            out += (c ? "," : "") + csvField(text(r, c));
        out += "\r\n";
    }
    return out;
}

const std::string& ShiftTable::summaryText(int row, int column) const {
    if (row < 0 || row >= summaryRowCount() || column < 0 || column >= SummaryColumnCount)
        return Empty;
    return summary_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}
