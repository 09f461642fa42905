#pragma once

#include "graph/graphengine.h"
#include "items/dataitems.h"
#include "log/logtimeline.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class RecordFormula;
class TableStore;
class VariableTable;
class WorkProgress;

// How one data item is plotted: its formula and limits and the trace's multiplier.
struct PlottedItem {
    int trace = 0;
    DataItemBlock item;
    float multiplier = 1.0f;
};

// The plotted value of `item` on `record`: false when the sample is missing (refused by the
// evaluator, or its raw value outside MinValue .. MaxValue).
bool PlotSample(RecordFormula& formula, const PlottedItem& item,
                std::span<const std::uint8_t> record, float& value);

// What one pass over a whole data log gives the viewer: the complete time line (restarts
// beyond the quick scan included) and, for each of some plotted items, the smallest and
// largest plotted value of every block of blockSize() records, so that a page at any zoom
// draws the span of the records behind each column without reading them again.
class LogSummary {
public:
    // Records per block for a log of `records`: 32, doubled until at most MaxBlocks blocks.
    static std::uint64_t blockSizeFor(std::uint64_t records);
    static constexpr std::uint64_t MaxBlocks = 1u << 19;

    // Reads the log at `path` from its first record, computing `items` with their own
    // formula evaluator (the variable table and table store are only read). `progress` (may
    // be null) counts records and can cancel. False when the log cannot be read or the pass
    // was cancelled.
    bool build(const std::string& path, VariableTable& variables, TableStore& tables,
               std::vector<PlottedItem> items, WorkProgress* progress);

    const LogTimeline& timeline() const { return timeline_; }
    std::uint64_t recordCount() const { return timeline_.recordCount(); }
    std::uint64_t blockSize() const { return blockSize_; }
    // Whether `trace` was summarised.
    bool covers(int trace) const { return slotOf(trace) >= 0; }
    // Widens `range` by the plotted values of `trace` in blocks [firstBlock, endBlock).
    void widen(int trace, std::uint64_t firstBlock, std::uint64_t endBlock,
               GraphRange& range) const;

private:
    int slotOf(int trace) const;

    LogTimeline timeline_;
    std::uint64_t blockSize_ = 32;
    std::vector<int> traces_;        // summarised traces, by slot
    std::vector<GraphRange> blocks_; // block-major: blocks_[block * traces + slot]
};

// Widens `range` (present or not) by `value`.
inline void WidenRange(GraphRange& range, float value) {
    if (!range.present) {
        range = {value, value, 1};
        return;
    }
    range.low = value < range.low ? value : range.low;
    range.high = value > range.high ? value : range.high;
}
