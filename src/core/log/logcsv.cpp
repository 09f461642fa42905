#include "log/logcsv.h"

#include "base/settingsstore.h"
#include "calibration/calibrationlimits.h"
#include "definition/definitiontext.h"
#include "items/dataitems.h"
#include "items/itemlimits.h"
#include "items/itemsource.h"
#include "items/itemtext.h"
#include "items/recordformula.h"
#include "log/logfile.h"
#include "log/logformat.h"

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
};

// The items taking part (at most 100) and, of those, the columns.
std::vector<Column> readColumns(ItemSource& document) {
    std::vector<Column> columns;
    std::size_t taking = 0;
    ForEachDataItemBlock(document.definition(), [&](const DataItemBlock& block) {
        const int state = DashboardStateOf(document.settings(), block);
        if (state == 0 && block.defLogState == 0 && block.crosshairMode.empty())
            return true;
        if (state != 0)
            columns.push_back({block, true, {}});
        return ++taking < ItemLimits::MaxDataItems;
    });
    return columns;
}

class CsvWriter {
public:
    explicit CsvWriter(std::FILE* file) : file_(file) { text_.reserve(WriteBlockBytes + 4096); }
    void cell(bool first, const std::string& text) {
        if (!first)
            text_ += ',';
        text_ += text;
    }
    void endLine() {
        text_ += "\r\n";
        if (text_.size() >= WriteBlockBytes)
            flush();
    }
    bool flush() {
        if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size())
            ok_ = false;
        text_.clear();
        return ok_;
    }

private:
    std::FILE* file_;
    std::string text_;
    bool ok_ = true;
};

} // namespace

bool ExportLogToCsv(ItemSource* document, const std::string& csvPath, const std::string& logPath) {
    LogRecordReader reader;
    if (!reader.open(logPath) || document == nullptr)
        return false;
    // Creating the CSV file over the log would empty the log before it is read.
    if (SameFile(csvPath, logPath))
        return false;
    std::FILE* out = std::fopen(csvPath.c_str(), "wb");
    if (out == nullptr)
        return false;
    if (!document->definition().FindSection("[DataItems]")) {
        std::fclose(out);
        return false;
    }
    std::vector<Column> columns = readColumns(*document);
    RecordFormula formula(document->variables(), document->tables());
    const LogFormat::Record zeros{};
    for (Column& c : columns) {
        c.failed = formula.Compute(c.item.formula, zeros);
        c.resolved = c.failed.raw != NoValue;
    }

    CsvWriter csv(out);
    for (std::size_t i = 0; i < columns.size(); ++i)
        csv.cell(i == 0, columns[i].item.displayName);
    csv.endLine();
    {
        // Names are looked up once for the whole export; the table does not change meanwhile.
        ReferenceSubstituter::LookupCache cache(formula.substituter());
        while (const std::uint8_t* record = reader.next()) {
            const std::span<const std::uint8_t> bytes(record, LogFormat::RecordSize);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const Column& c = columns[i];
                const RecordFormula::Value v =
                    c.resolved ? formula.Compute(c.item.formula, bytes) : c.failed;
                csv.cell(i == 0, ItemText::LogCell(c.item, v.raw, v.x));
            }
            csv.endLine();
        }
    }
    const bool written = csv.flush();
    return std::fclose(out) == 0 && written;
}
