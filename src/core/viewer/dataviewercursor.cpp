// The data viewer's vertical cursor: placed by a click, moved record by record by the arrow
// keys, read as the value of every shown item at its record (or live column).
#include "viewer/dataviewermodel.h"

#include "log/logformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* MissingText = "--";
constexpr double LiveSecondsPerColumn = 0.1; // the live labels' step

// Six significant digits: 1234.5678 becomes 1234.57.
std::string valueText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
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

bool CDataViewerModel::PlaceCursor(int x) {
    // mode() takes engineMutex_ itself, so it is called before the lock below.
    const ViewerMode shown = mode();
    if (shown == ViewerMode::Empty)
        return false;
    std::lock_guard lock(engineMutex_);
    const GraphScale& scale = engine_.GetScale();
    // Also keeps the division below from dividing by zero.
    if (scale.horizontalStep <= 0.0f)
        return false; // not drawn yet
    const float at = static_cast<float>(x - scale.plotLeft) / scale.horizontalStep;
    // The nearest column wins: with plotLeft 40 and a step of 3, x = 100 gives column 20. Clicks
    // beside the plot go to its first or last column.
    int column = std::clamp(static_cast<int>(std::lround(at)), 0, Columns - 1);
    if (shown == ViewerMode::Live) {
        if (liveColumns() == 0)
            return false;
        cursorColumn_ = std::min(column, liveColumns() - 1);
    } else {
        const std::uint64_t count = log_.recordCount();
        if (count == 0)
            return false;
        // Each column stands for zoom_ + 1 records: from record 1000 with zoom 4, column 20 is
        // record 1100. A column past the end of the log falls back to the last record.
        const std::uint64_t record =
            firstRecord_ + static_cast<std::uint64_t>(column) * (std::uint64_t{zoom_} + 1);
        cursorRecord_ = std::min(record, count - 1);
    }
    cursorPlaced_ = true;
    return true;
}

// One step is one record in a log, whatever the zoom, and one column in live mode.
bool CDataViewerModel::MoveCursor(int step) {
    if (!cursorPlaced_)
        return false;
    if (mode() == ViewerMode::Live) {
        std::lock_guard lock(engineMutex_);
        // The inner max keeps the upper bound at 0 before the first sample, since clamp needs
        // ordered bounds.
        cursorColumn_ = std::clamp(cursorColumn_ + step, 0, std::max(liveColumns() - 1, 0));
        return true;
    }
    const std::uint64_t count = log_.recordCount();
    if (count == 0)
        return true;
    // Signed, so a step back from record 0 gives -1 and is clamped, where an unsigned value would
    // wrap to a huge record.
    const auto target = static_cast<std::int64_t>(cursorRecord_) + step;
    cursorRecord_ =
        static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, std::int64_t(count) - 1));
    // Scroll line by line until the record is on the page (or the scroll range ends).
    const std::uint64_t page = static_cast<std::uint64_t>(Columns) * (std::uint64_t{zoom_} + 1);
    // Scroll moves firstRecord_ and scrollPosition_ together and redraws the page. The position
    // tests end the loops where Scroll could move no further.
    while (cursorRecord_ < firstRecord_ && scrollPosition_ > 0)
        Scroll(ViewerScroll::LineLeft);
    while (cursorRecord_ >= firstRecord_ + page && scrollPosition_ < scrollLimit_)
        Scroll(ViewerScroll::LineRight);
    return true;
}

// -1 means that there is no cursor to draw on this page. In a log the column can be fractional:
// record 1003 on a page from 1000 with zoom 4 is at 0.6, between two drawn records.
float CDataViewerModel::CursorColumn() const {
    if (!cursorPlaced_)
        return -1.0f;
    if (mode() == ViewerMode::Live)
        return static_cast<float>(cursorColumn_);
    // Must come before the unsigned subtraction below, which would wrap.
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
    readout.time = secondsText(
        LogFormat::elapsedSeconds(log_.timeBase(), LogFormat::timestampOf(record.data())));
    for (std::size_t t = 0; t < traces_.size(); ++t) {
        const ViewerTrace& trace = traces_[t];
        if (!trace.shown)
            continue;
        // Hidden traces are skipped, so the item carries its trace index; its place in the list
        // does not give it.
        CursorReadout::Item item{static_cast<int>(t), trace.item.displayName, MissingText,
                                 trace.colour};
        if (trace.computable && formula_) {
            // As the page shows it: a refused formula or a raw value out of range is missing.
            const RecordFormula::Value v = formula_->Compute(trace.item.formula, record);
            const auto raw = static_cast<float>(v.raw);
            // The limits are tested on the raw value, but the text shows the converted one,
            // without the trace multiplier.
            if (!v.refused && trace.item.minValue <= raw && raw <= trace.item.maxValue)
                item.value = valueText(v.x);
        }
        readout.items.push_back(std::move(item));
    }
    return readout;
}

CursorReadout CDataViewerModel::readLiveCursor() {
    CursorReadout readout;
    std::lock_guard lock(engineMutex_);
    // Live labels stand on every labelStep-th column, a tenth of a second apart per column.
    const int every = std::max<int>(1, engine_.GetStyle().labelStep);
    // With a label step of 10, column 37 uses the label of column 30. If that reads 2.0, the time
    // is 2.0 + 7 * 0.1 = 2.7 s.
    const int labelled = cursorColumn_ / every * every;
    if (const GraphXLabel* label = engine_.GetXLabel(labelled)) {
        // Copied because strtod needs a terminated string, which a view does not promise.
        const std::string text(label->view());
        const double seconds = std::strtod(text.c_str(), nullptr) +
                               LiveSecondsPerColumn * static_cast<double>(cursorColumn_ - labelled);
        char time[32];
        std::snprintf(time, sizeof time, "%.1f s", seconds);
        readout.time = time;
    }
    // The engine keeps live points in a ring, so a screen column is offset by the ring's start and
    // wrapped.
    const int storage = (cursorColumn_ + engine_.GetRingStart()) % Columns;
    for (std::size_t t = 0; t < traces_.size(); ++t) {
        const ViewerTrace& trace = traces_[t];
        if (!trace.shown)
            continue;
        CursorReadout::Item item{static_cast<int>(t), trace.item.displayName, MissingText,
                                 trace.colour};
        const GraphPoint* point = engine_.GetPoint(static_cast<int>(t), storage);
        // Stored points carry the multiplier from plotValue, so it is divided out: with 0.1, a
        // value of 850 is stored as 85 and read as 850. Columns not yet filled stay missing.
        if (point != nullptr && !point->missing && cursorColumn_ < liveColumns())
            item.value = valueText(point->value / multipliers_[t]);
        readout.items.push_back(std::move(item));
    }
    return readout;
}
