/*
 * Condenses a data log in one pass into a time line and a row of low/high ranges per block of
 * records. build() picks the block size from the record count, runs the records through
 * PlotSample() and folds the accepted values into their block's row. widen() later merges one
 * trace's column over a span of blocks. Both depend on the same layout: slots follow the order of
 * the items given to build().
 */
#include "viewer/logsummary.h"

#include "base/workprogress.h"
#include "calibration/calibrationlimits.h"
#include "items/recordformula.h"
#include "log/logfile.h"
#include "log/logformat.h"

#include <algorithm>

bool PlotSample(RecordFormula& formula, const PlottedItem& item,
                std::span<const std::uint8_t> record, float& value) {
    const RecordFormula::Value v = formula.Compute(item.item.formula, record);
    // The limits apply to the raw value, before the multiplier; `value` is written even when the
    // sample is refused.
    const auto raw = static_cast<float>(v.raw);
    value = static_cast<float>(v.x) * item.multiplier;
    return !(v.refused || item.item.minValue > raw || raw > item.item.maxValue);
}

std::uint64_t LogSummary::blockSizeFor(std::uint64_t records) {
    // For 40,000,000 records, 32 gives 1,250,000 blocks and 64 gives 625,000, both above 524,288,
    // so the size becomes 128.
    std::uint64_t size = 32;
    while (records / size > MaxBlocks)
        size *= 2;
    return size;
}

int LogSummary::slotOf(int trace) const {
    const auto at = std::find(traces_.begin(), traces_.end(), trace);
    return at == traces_.end() ? -1 : static_cast<int>(at - traces_.begin());
}

bool LogSummary::build(const std::string& path, VariableTable& variables, TableStore& tables,
                       std::vector<PlottedItem> items, WorkProgress* progress) {
    *this = LogSummary();
    LogFile log;
    LogRecordReader reader;
    if (!log.open(path) || !reader.open(path))
        return false;
    const std::uint64_t count = log.recordCount();
    log.close();
    if (progress != nullptr)
        progress->start(count);
    blockSize_ = blockSizeFor(count);
    for (const PlottedItem& item : items)
        traces_.push_back(item.trace);
    const std::size_t width = items.size();
    // Rounded up so that a partly filled last block has its own row: 100 records in blocks of 32
    // need 4 rows.
    blocks_.assign(static_cast<std::size_t>((count + blockSize_ - 1) / blockSize_) * width, {});

    // No lookup cache: the user interface may load another definition meanwhile.
    RecordFormula formula(variables, tables);
    ProgressTicker ticker(progress);
    std::uint64_t index = 0;
    while (const std::uint8_t* record = reader.next()) {
        if (index >= count)
            break; // the log grew meanwhile: the rest is not part of this pass
        timeline_.add(LogFormat::timestampOf(record));
        if (width > 0) {
            const std::span<const std::uint8_t> bytes(record, LogFormat::RecordSize);
            GraphRange* row = &blocks_[static_cast<std::size_t>(index / blockSize_) * width];
            for (std::size_t s = 0; s < width; ++s) {
                float value = 0.0f;
                if (PlotSample(formula, items[s], bytes, value))
                    WidenRange(row[s], value);
            }
        }
        ++index;
        if (ticker.step())
            return false;
    }
    return !ticker.flush();
}

void LogSummary::widen(int trace, std::uint64_t firstBlock, std::uint64_t endBlock,
                       GraphRange& range) const {
    const int slot = slotOf(trace);
    if (slot < 0 || traces_.empty())
        return;
    const std::size_t width = traces_.size();
    // Cuts the end to the rows that exist, so a caller may ask past the end of the log.
    endBlock = std::min<std::uint64_t>(endBlock, blocks_.size() / width);
    for (std::uint64_t b = firstBlock; b < endBlock; ++b) {
        const GraphRange& r = blocks_[static_cast<std::size_t>(b) * width + slot];
        if (!r.present)
            continue;
        WidenRange(range, r.low);
        WidenRange(range, r.high);
    }
}
