// The data viewer's vertical cursor: placed by a click, moved record by record by the arrow
// keys, read as the value of every shown item at its record (or live column).
#include "viewer/dataviewermodel.h"

#include "items/itemtext.h"
#include "log/logformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* MissingText = "--";
constexpr double LiveSecondsPerColumn = 0.1; // the live labels' step

// The value as the item's display format writes it (its enumerated texts, gear positions),
// without the format's padding; a format that gives nothing falls back to the plain number.
std::string valueText(const DataItemBlock& item, std::int32_t raw, double value) {
    std::string text = ItemText::ByKind(item, raw, value);
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    if (first != std::string::npos)
        return text.substr(first, last - first + 1);
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.6g", value);
    return plain;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace

// The caller holds engineMutex_, as the reader thread raises the count. The minimum is taken in 64
// bits, so a long run cannot overflow the int.
int CDataViewerModel::liveColumns() const {
    return static_cast<int>(std::min<std::uint64_t>(liveSampleCount_, Columns));
}

std::uint64_t CDataViewerModel::firstLiveSample() const {
    return liveSampleCount_ - static_cast<std::uint64_t>(liveColumns());
}

bool CDataViewerModel::PlaceCursor(int x) {
    const ViewerMode shown = mode();
    if (shown == ViewerMode::Empty)
        return false;
    std::lock_guard lock(engineMutex_);
    const GraphScale& scale = engine_.GetScale();
    if (scale.horizontalStep <= 0.0f)
        return false; // not drawn yet
    const float at = static_cast<float>(x - scale.plotLeft) / scale.horizontalStep;
    int column = std::clamp(static_cast<int>(std::lround(at)), 0, Columns - 1);
    if (shown == ViewerMode::Live) {
        if (liveColumns() == 0)
            return false;
        cursorTime_.clear();
        // The cursor holds on to its sample while newer ones scroll the picture.
        cursorSample_ =
            firstLiveSample() + static_cast<std::uint64_t>(std::min(column, liveColumns() - 1));
    } else {
        const std::uint64_t count = log_.recordCount();
        if (count == 0)
            return false;
        const std::uint64_t record =
            firstRecord_ + static_cast<std::uint64_t>(column) * (std::uint64_t{zoom_} + 1);
        cursorRecord_ = std::min(record, count - 1);
    }
    cursorPlaced_ = true;
    return true;
}

bool CDataViewerModel::MoveCursor(int step) {
    if (!cursorPlaced_)
        return false;
    if (mode() == ViewerMode::Live) {
        std::lock_guard lock(engineMutex_);
        if (liveColumns() == 0)
            return true;
        const auto first = static_cast<std::int64_t>(firstLiveSample());
        const auto target = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(cursorSample_) + step, first, first + liveColumns() - 1);
        cursorSample_ = static_cast<std::uint64_t>(target);
        return true;
    }
    const std::uint64_t count = log_.recordCount();
    if (count == 0)
        return true;
    const auto target = static_cast<std::int64_t>(cursorRecord_) + step;
    cursorRecord_ =
        static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, std::int64_t(count) - 1));
    // Scroll line by line until the record is on the page (or the scroll range ends).
    const std::uint64_t page = static_cast<std::uint64_t>(Columns) * (std::uint64_t{zoom_} + 1);
    while (cursorRecord_ < firstRecord_ && scrollPosition_ > 0)
        Scroll(ViewerScroll::LineLeft);
    while (cursorRecord_ >= firstRecord_ + page && scrollPosition_ < scrollLimit_)
        Scroll(ViewerScroll::LineRight);
    return true;
}

float CDataViewerModel::CursorColumn() const {
    if (!cursorPlaced_)
        return -1.0f;
    if (mode() == ViewerMode::Live) {
        std::lock_guard lock(engineMutex_);
        // Off the picture once its sample has scrolled out on the left.
        if (cursorSample_ < firstLiveSample())
            return -1.0f;
        return static_cast<float>(cursorSample_ - firstLiveSample());
    }
    if (cursorRecord_ < firstRecord_)
        return -1.0f;
    const float column = static_cast<float>(cursorRecord_ - firstRecord_) /
                         static_cast<float>(std::uint64_t{zoom_} + 1);
    return column <= static_cast<float>(Columns - 1) ? column : -1.0f;
}

CursorReadout CDataViewerModel::ReadCursor() {
    if (!cursorPlaced_)
        return {};
    return mode() == ViewerMode::Live ? readLiveCursor() : readLogCursor();
}

CursorReadout CDataViewerModel::readLogCursor() {
    CursorReadout readout;
    LogFormat::Record record;
    if (!log_.readRecord(cursorRecord_, record))
        return readout;
    // On the log's time line, as the column labels: restarts of the controller go on.
    const double seconds = timeline_.seconds(cursorRecord_, LogFormat::timestampOf(record.data()));
    readout.time = clockTime_ ? TimeLabel(seconds) : secondsText(seconds);
    for (std::size_t t = 0; t < traces_.size(); ++t) {
        const ViewerTrace& trace = traces_[t];
        if (!trace.shown)
            continue;
        CursorReadout::Item item{static_cast<int>(t), trace.item.displayName, MissingText,
                                 trace.colour};
        if (trace.computable && formula_) {
            // As the page shows it: a refused formula or a raw value out of range is missing.
            const RecordFormula::Value v = formula_->Compute(trace.item.formula, record);
            const auto raw = static_cast<float>(v.raw);
            if (!v.refused && trace.item.minValue <= raw && raw <= trace.item.maxValue)
                item.value = valueText(trace.item, v.raw, v.x);
        }
        readout.items.push_back(std::move(item));
    }
    return readout;
}

CursorReadout CDataViewerModel::readLiveCursor() {
    CursorReadout readout;
    std::lock_guard lock(engineMutex_);
    if (cursorSample_ < firstLiveSample() || cursorSample_ >= liveSampleCount_) {
        readout.time = "--"; // its sample has scrolled out of the picture
        return readout;
    }
    const int column = static_cast<int>(cursorSample_ - firstLiveSample());
    // Live labels stand on every labelStep-th column, a tenth of a second apart per column.
    const int every = std::max<int>(1, engine_.GetStyle().labelStep);
    const int labelled = column / every * every;
    // The time is read from the labels once per sample: the live labels move on in whole
    // seconds while the picture scrolls, the cursor's sample keeps the time it was given.
    if (cursorTimeSample_ != cursorSample_ || cursorTime_.empty()) {
        if (const GraphXLabel* label = engine_.GetXLabel(labelled)) {
            const std::string text(label->view());
            const double seconds = std::strtod(text.c_str(), nullptr) +
                                   LiveSecondsPerColumn * static_cast<double>(column - labelled);
            char time[32];
            std::snprintf(time, sizeof time, "%.1f s", seconds);
            cursorTime_ = time;
            cursorTimeSample_ = cursorSample_;
        }
    }
    readout.time = cursorTime_;
    const int storage = (column + engine_.GetRingStart()) % Columns;
    for (std::size_t t = 0; t < traces_.size(); ++t) {
        const ViewerTrace& trace = traces_[t];
        if (!trace.shown)
            continue;
        CursorReadout::Item item{static_cast<int>(t), trace.item.displayName, MissingText,
                                 trace.colour};
        const GraphPoint* point = engine_.GetPoint(static_cast<int>(t), storage);
        if (point != nullptr && !point->missing) {
            const double x = point->value / multipliers_[t];
            item.value = valueText(trace.item, static_cast<std::int32_t>(x), x);
        }
        readout.items.push_back(std::move(item));
    }
    return readout;
}
