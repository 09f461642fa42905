#include "log/logcsv.h"

#include "base/atomicfile.h"
#include "base/notifier.h"
#include "base/settingsstore.h"
#include "base/workprogress.h"
#include "calibration/calibrationlimits.h"
#include "definition/definitiontext.h"
#include "items/dataitems.h"
#include "items/itemlimits.h"
#include "items/itemsource.h"
#include "items/itemtext.h"
#include "items/recordformula.h"
#include "log/logfile.h"
#include "log/logformat.h"
#include "log/logtimeline.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t WriteBlockBytes = 64 * 1024; // CSV text written in blocks

struct Column {
    DataItemBlock item;
    // A formula that cannot be computed on a log record (an unknown name, a memory reference)
    // fails the same way for every record: it is tried once, with its message, and its first
    // result stands for all records.
    bool resolved = true;
    RecordFormula::Value failed;
    // A formula the evaluator refuses has no value: its cells stay empty, with one warning.
    bool warned = false;
    // The cell of the record before and the substituted text it came from: a record whose
    // substituted text and raw value are the same gets the same cell without evaluating and
    // formatting again (records 10 ms apart mostly repeat most columns).
    bool haveLast = false;
    // The record bytes the formula's references read (found by probing a record): while they
    // repeat, so do the substituted text and the cell.
    std::vector<std::uint8_t> reads;
    std::vector<std::uint8_t> lastBytes;
    std::int32_t lastRaw = 0;
    std::string lastText;
    std::string lastCell;
    std::string scratch;
    // The formula with its references bound once, when it has that form.
    bool bound = false;
    RecordFormula::Bound boundFormula;
};

// The items taking part (at most 100) and, of those, the columns.
std::vector<DataItemBlock> readColumns(ItemSource& document) {
    std::vector<DataItemBlock> columns;
    std::size_t taking = 0;
    ForEachDataItemBlock(document.definition(), [&](const DataItemBlock& block) {
        const int state = DashboardStateOf(document.settings(), block);
        if (state == 0 && block.defLogState == 0 && block.crosshairMode.empty())
            return true;
        if (state != 0)
            columns.push_back(block);
        return ++taking < ItemLimits::MaxDataItems;
    });
    return columns;
}

class CsvWriter {
public:
    explicit CsvWriter(AtomicFile& file) : file_(file) { text_.reserve(WriteBlockBytes + 4096); }
    // A cell holding a comma, a quote or a line break is quoted, its quotes doubled (RFC 4180);
    // every other cell is written as it is.
    void cell(bool first, const std::string& text) {
        if (!first)
            text_ += ',';
        // One pass over the cell (find_first_of searches the four characters for each one).
        if (std::none_of(text.begin(), text.end(),
                         [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; })) {
            text_ += text;
            return;
        }
        text_ += '"';
        for (const char c : text) {
            if (c == '"')
                text_ += '"';
            text_ += c;
        }
        text_ += '"';
    }
    void endLine() {
        text_ += "\r\n";
        if (text_.size() >= WriteBlockBytes)
            flush();
    }
    bool flush() {
        const bool written = text_.empty() || file_.write(text_);
        text_.clear();
        return written;
    }

private:
    AtomicFile& file_;
    std::string text_;
};

// Finds the record bytes a column's references read: a byte is read when setting it (to
// two values that together set every bit) changes the substituted text or the raw value of
// an empty record. The rest of a substitution (variables, tables) does not change during an
// export.
void findReads(Column& c, RecordFormula& formula) {
    LogFormat::Record probe{};
    std::string base;
    std::string text;
    const std::int32_t baseRaw = formula.Substitute(c.item.formula, probe, base);
    for (std::size_t at = 0; at < probe.size(); ++at) {
        bool read = false;
        for (const std::uint8_t value : {std::uint8_t{0x5A}, std::uint8_t{0xA5}}) {
            probe[at] = value;
            const std::int32_t raw = formula.Substitute(c.item.formula, probe, text);
            read = read || raw != baseRaw || text != base;
        }
        probe[at] = 0;
        if (read)
            c.reads.push_back(static_cast<std::uint8_t>(at));
    }
    c.lastBytes.assign(probe.size(), 0);
}

// The cell of a column for a record; a refused formula gives an empty cell and, the first
// time, the warning naming its item.
const std::string& cellText(Column& c, RecordFormula& formula, std::span<const std::uint8_t> record,
                            Notifier& notifier) {
    RecordFormula::Value v = c.failed;
    if (c.resolved) {
        if (c.haveLast && std::all_of(c.reads.begin(), c.reads.end(), [&](std::uint8_t at) {
                return record[at] == c.lastBytes[at];
            }))
            return c.lastCell;
        for (const std::uint8_t at : c.reads)
            c.lastBytes[at] = record[at];
        v.raw = c.bound ? formula.Substitute(c.boundFormula, record, c.scratch)
                        : formula.Substitute(c.item.formula, record, c.scratch);
        if (c.haveLast && v.raw == c.lastRaw && c.scratch == c.lastText)
            return c.lastCell;
        v.x = formula.Evaluate(c.scratch, 1.0, false, v.refused);
        c.lastText.swap(c.scratch);
        c.lastRaw = v.raw;
        c.haveLast = true;
    }
    if (!v.refused) {
        c.lastCell = ItemText::LogCell(c.item, v.raw, v.x);
        return c.lastCell;
    }
    if (!c.warned) {
        c.warned = true;
        notifier.message(CsvExportText::formulaRefused(c.item.displayName),
                         CsvExportText::FormulaRefusedCaption, MessageIcon::Warning);
    }
    c.lastCell.clear();
    return c.lastCell;
}

} // namespace

namespace CsvExportText {

std::string formulaRefused(const std::string& displayName) {
    const int length = std::snprintf(nullptr, 0, FormulaRefused, displayName.c_str());
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), FormulaRefused, displayName.c_str());
    text.resize(text.size() - 1);
    return text;
}

} // namespace CsvExportText

bool CsvExport::prepare(ItemSource& document) {
    items_.clear();
    values_ = std::make_shared<ValuesCopy>(document.variables(), document.tables());
    if (!document.definition().FindSection("[DataItems]"))
        return false;
    items_ = readColumns(document);
    // A name the definition lacks is told here, once, by the document's own variables: the copy
    // the export computes from says nothing.
    RecordFormula probe(document.variables(), document.tables());
    const LogFormat::Record zeros{};
    for (const DataItemBlock& item : items_)
        probe.Compute(item.formula, zeros);
    return true;
}

bool CsvExport::run(const std::string& csvPath, const std::string& logPath, Notifier& notifier,
                    WorkProgress* progress) {
    LogRecordReader reader;
    if (!values_ || !reader.open(logPath))
        return false;
    // Replacing the log by the CSV file would lose the log.
    if (SameFile(csvPath, logPath))
        return false;
    if (progress != nullptr) {
        LogFile log;
        progress->start(log.open(logPath) ? log.recordCount() : 0);
    }
    AtomicFile out;
    if (!out.open(csvPath))
        return false;
    RecordFormula formula(values_->variables, values_->tables);
    const LogFormat::Record zeros{};
    std::vector<Column> columns;
    for (const DataItemBlock& item : items_) {
        Column c;
        c.item = item;
        c.failed = formula.Compute(c.item.formula, zeros);
        c.resolved = c.failed.raw != NoValue;
        if (c.resolved) {
            findReads(c, formula);
            c.bound = formula.Bind(c.item.formula, c.boundFormula);
        }
        columns.push_back(std::move(c));
    }

    CsvWriter csv(out);
    if (timeColumn_)
        csv.cell(true, TimeHeader);
    for (std::size_t i = 0; i < columns.size(); ++i)
        csv.cell(i == 0 && !timeColumn_, columns[i].item.displayName);
    csv.endLine();
    ProgressTicker ticker(progress);
    LogTimeline timeline;
    {
        // Names are looked up once for the whole export; the table does not change meanwhile.
        ReferenceSubstituter::LookupCache cache(formula.substituter());
        while (const std::uint8_t* record = reader.next()) {
            const std::span<const std::uint8_t> bytes(record, LogFormat::RecordSize);
            if (timeColumn_) {
                timeline.add(LogFormat::timestampOf(record));
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%.4f", timeline.duration());
                csv.cell(true, seconds);
            }
            for (std::size_t i = 0; i < columns.size(); ++i)
                csv.cell(i == 0 && !timeColumn_, cellText(columns[i], formula, bytes, notifier));
            csv.endLine();
            if (ticker.step())
                return false;
        }
    }
    return csv.flush() && !ticker.flush() && out.commit();
}

bool ExportLogToCsv(ItemSource* document, const std::string& csvPath, const std::string& logPath,
                    bool timeColumn) {
    LogRecordReader reader;
    if (!reader.open(logPath) || document == nullptr)
        return false;
    CsvExport csv;
    csv.setTimeColumn(timeColumn);
    return csv.prepare(*document) && csv.run(csvPath, logPath, document->notifier());
}
