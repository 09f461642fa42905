/*
 * Drives the data viewer without its widgets: it turns the definition's logged items into traces,
 * fills a graph engine with a page of a log or with live samples, and handles scaling, scrolling,
 * zooming, filtering and saving. A log page is given by firstRecord_ and zoom_, with zoom_ + 1
 * records to a column; scroll and zoom calls change these and end in ShowPage, which refills the
 * engine. One index means the same item in traces_, plotted_, multipliers_ and the engine, as
 * BuildLegend lays them out. engineMutex_ stands between the window and the reader thread. A
 * background thread summarises the log and leaves its result in finished_ for AdoptSummary.
 */
#include "viewer/dataviewermodel.h"

#include "base/atomicfile.h"
#include "base/deferrednotifier.h"
#include "base/samefile.h"
#include "base/settingsstore.h"
#include "base/workprogress.h"
#include "calibration/calibrationlimits.h"
#include "definition/definitiontext.h"
#include "definition/valuescopy.h"
#include "items/itemsource.h"
#include "live/livelimits.h"
#include "live/livesampler.h"
#include "log/logcsv.h"
#include "log/logformat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::uint32_t GapTicksPerZoom = 20;
constexpr std::uint32_t GapThresholdTicks = 65;
// Zoomed out, a drop-out shorter than half a column of records is not worth a marker: the
// records skipped between two columns (20 ticks each) may miss up to 10 ticks a record more.
constexpr std::uint32_t GapSlackTicksPerZoom = 10;
// Seconds from one live column to the next on the time axis.
constexpr double LiveLabelStep = 0.1;

// Items whose traces are shown until the user decides otherwise.
bool shownByDefault(const std::string& logicalName) {
    // Matched as parts of the upper-cased name, so "Tach1" and "xTACH12" both count.
    static constexpr const char* Defaults[] = {"TACH1", "OSSRPM1", "TPSPERCENT1", "CURRGEAR1"};
    std::string upper = logicalName;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(Defaults), std::end(Defaults),
                       [&](const char* name) { return upper.find(name) != std::string::npos; });
}

// Turns the two characters backslash and n into one line break. The search goes on from the
// replaced place, which can't match again, so the loop ends.
std::string withLineBreaks(std::string text) {
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
        text.replace(at, 2, "\n");
    return text;
}

GraphStyle viewerStyle() {
    GraphStyle style;
    style.maximumTicks = 8;
    // At 0.1 s per live column the labels on the axis stand one second apart.
    style.labelStep = 10;
    style.flags = 0xFF;
    return style;
}

} // namespace

// Either pointer may be null: without a document there is no formula evaluator and the legend
// stays empty, without a sampler no live feed is attached.
CDataViewerModel::CDataViewerModel(ItemSource* document, LiveSampler* sampler)
    : document_(document), sampler_(sampler), engine_(MaxTraces, Columns, this) {
    // A factor of 1 leaves values as they are until BuildLegend sets the items' own multipliers.
    multipliers_.fill(1.0f);
    if (document_ != nullptr) {
        formula_ = std::make_unique<RecordFormula>(document_->variables(), document_->tables());
        clockTime_ = document_->settings().getInt(ViewerSection, ClockTimeKey, 0) != 0;
    }
    engine_.SetStyle(viewerStyle());
    engine_.SetGapBandsBeneath(true);
    engine_.SetNumericXLabels(0.0, LiveLabelStep);
    engine_.ResetPoints();
    resetScroll();
    // Registered last, so the reader thread finds the engine already set up when it calls in.
    if (sampler_ != nullptr)
        sampler_->set_live_viewer(this);
}

CDataViewerModel::~CDataViewerModel() {
    // The summary thread holds `this` and writes finished_, so it has to end before the members
    // go. CloseLog stops it once more and then finds nothing to join.
    stopSummary();
    if (sampler_ != nullptr) {
        sampler_->set_live_viewer(nullptr); // the reader is done with this viewer after this
        sampler_->set_viewer_tick_sum(LiveLimits::ViewerNotFed);
    }
    CloseLog();
}

// --- legend -----------------------------------------------------------------------------------

bool CDataViewerModel::BuildLegend() {
    // Held for the whole rebuild: the live feed walks traces_ in applyScales and must not meet a
    // half-filled list.
    std::lock_guard lock(engineMutex_);
    for (int t = 0; t < MaxTraces; ++t) {
        engine_.SetTraceVisible(t, false);
        multipliers_[static_cast<std::size_t>(t)] = 1.0f;
    }
    traces_.clear();
    plotted_.clear();
    // The traces are hidden and the lists empty by now, so nothing of an earlier legend is left on
    // show.
    if (document_ == nullptr)
        return false;
    DefinitionText& d = document_->definition();
    const int level = document_->dataLevel();
    // A trial record for finding out whether an item's formula can be computed at all.
    const LogFormat::Record zeros{};
    const bool found = ForEachDataItemBlock(d, [&](const DataItemBlock& block) {
        // True goes on to the next block; an item not logged at this level takes no index.
        if (!LoggedAtLevel(block, level))
            return true;
        ViewerTrace t;
        t.item = block;
        std::int32_t v = 0;
        if (d.ReadEntryInt("DefDisplayColor", v, BlockScope) == 1)
            t.colour = static_cast<CanvasColour>(v);
        // Read after DefDisplayColor, so it wins where a block gives both; with neither the trace
        // keeps its initial colour.
        if (d.ReadEntryInt("GraphDisplayColor", v, BlockScope) == 1)
            t.colour = static_cast<CanvasColour>(v);
        if (d.ReadEntryInt("TraceWidth", v, BlockScope) == 1)
            t.width = v;
        if (d.ReadEntryInt("TraceStyle", v, BlockScope) == 1)
            t.penStyle = static_cast<std::uint32_t>(v);
        if (d.ReadEntryInt("LegendLineWidth", v, BlockScope) == 1)
            t.legendLineWidth = v;
        // Has to follow the reading of TraceStyle: the legend line looks like the curve unless
        // LegendLineStyle says otherwise.
        t.legendLineStyle = t.penStyle;
        if (d.ReadEntryInt("LegendLineStyle", v, BlockScope) == 1)
            t.legendLineStyle = static_cast<std::uint32_t>(v);
        if (d.ReadEntryInt("TextColor", v, BlockScope) == 1) {
            t.textColour = static_cast<CanvasColour>(v);
            t.textColourGiven = true;
        }
        d.ReadEntryText("CallOutFmt", t.callOutFormat, kGraphCallOutFormatLength, BlockScope, "");
        float multiplier = 1.0f;
        if (d.ReadEntryFloat("TraceMultiplier", multiplier, BlockScope) == 1)
            t.multiplier = multiplier;
        if (d.ReadEntry("HelpText", t.helpText, BlockScope))
            t.helpText = withLineBreaks(t.helpText);
        d.ReadEntryText("StatusBarTxt", t.statusBarText, 120, BlockScope, "");
        d.ReadEntryText("ToolTip", t.toolTip, 80, BlockScope, "");

        // The trace's index in the engine as well as its place in the legend.
        const int index = static_cast<int>(traces_.size());
        // The legend fills columns of four rows, top to bottom. Index 5 is the second row of the
        // second column: x0 = 185 + 125 = 310, x1 = 435, top = 30, bottom = 50.
        t.x0 = 185 + 125 * (index / 4);
        t.x1 = t.x0 + 125;
        t.top = 30 * (index % 4);
        t.bottom = t.top + 20;
        // The default list counts only while the settings hold nothing for this item.
        t.shown = document_->settings().getInt(ViewerItemsSection, block.logicalName,
                                               shownByDefault(block.logicalName) ? 1 : 0) != 0;
        const int scale = document_->settings().getInt(ViewerScalesSection, block.logicalName, 0);
        // A number in the settings other than 1 or 2 falls back to the shared scale, so
        // applyScales meets just the values its switch knows.
        t.scale = scale == 1 || scale == 2 ? static_cast<ViewerScale>(scale) : ViewerScale::Shared;
        // A formula that cannot be computed on a record gives its message once, here; its
        // samples are then always missing, as are those of a formula the evaluator refuses.
        if (formula_) {
            const RecordFormula::Value v = formula_->Compute(block.formula, zeros);
            t.computable = v.raw != NoValue && !v.refused;
        }

        engine_.SetTraceColour(index, t.colour);
        engine_.SetTraceWidth(index, t.width);
        engine_.SetTracePenStyle(index, t.penStyle);
        engine_.SetTraceText(index, block.displayName, t.callOutFormat);
        engine_.SetTraceMultiplier(index, t.multiplier);
        engine_.SetTraceVisible(index, t.shown);
        multipliers_[static_cast<std::size_t>(index)] = t.multiplier;
        // Pushed together with traces_ below, which keeps both lists at the same index. It has to
        // come before the move, since it still reads t.
        plotted_.push_back({index, block, t.multiplier});
        traces_.push_back(std::move(t));
        // False ends the walk at MaxTraces, the number of traces the engine and multipliers_ were
        // made for.
        return traces_.size() < static_cast<std::size_t>(MaxTraces);
    });
    applyScales();
    return found;
}

// Hands each trace's choice of scale to the engine. The caller holds engineMutex_, because the
// engine's ranges are read here and the live feed changes them.
void CDataViewerModel::applyScales() {
    for (std::size_t t = 0; t < traces_.size(); ++t) {
        const ViewerTrace& trace = traces_[t];
        const int i = static_cast<int>(t);
        switch (trace.scale) {
        case ViewerScale::Shared:
            engine_.SetTraceScale(i, false);
            break;
        case ViewerScale::Limits:
            // The engine's values carry the trace's multiplier, so the item's limits need it too:
            // limits 0 to 100 with a multiplier of 0.5 become a scale of 0 to 50.
            engine_.SetTraceScale(i, true, trace.item.minValue * trace.multiplier,
                                  trace.item.maxValue * trace.multiplier);
            break;
        case ViewerScale::Fitted: {
            const GraphTrace* g = engine_.GetTrace(i);
            // The range has to be up to date, so callers run UpdateTraceRange first. A minimum of
            // 100 and a maximum of 300 give a margin of 10 and a scale from 90 to 310.
            if (g->hasData) {
                // A twentieth of the span free above and below: the extremes stay in sight.
                const float margin = (g->maximum - g->minimum) / 20.0f;
                engine_.SetTraceScale(i, true, g->minimum - margin, g->maximum + margin);
            } else {
                // Nothing to fit yet: 0 to 1 holds the place until the trace has data.
                engine_.SetTraceScale(i, true, 0.0f, 1.0f);
            }
            break;
        }
        }
    }
}

// Changes the scale at once but asks for no repaint. An index outside the legend is ignored.
void CDataViewerModel::SetTraceScale(int trace, ViewerScale scale) {
    if (trace < 0 || trace >= static_cast<int>(traces_.size()))
        return;
    {
        // The live feed reads the scales too.
        std::lock_guard lock(engineMutex_);
        traces_[static_cast<std::size_t>(trace)].scale = scale;
        applyScales();
    }
    // Stored under the item's logical name, not its index, so BuildLegend finds it again when
    // another data level or definition puts the items in a different order.
    if (document_ != nullptr)
        document_->settings().writeInt(ViewerScalesSection,
                                       traces_[static_cast<std::size_t>(trace)].item.logicalName,
                                       static_cast<int>(scale));
}

// The trace's scale in the item's own units, empty for the shared scale or an unknown index. It
// reads what applyScales last set, so a fitted scale shows the span of the present page.
std::string CDataViewerModel::ScaleText(int trace) {
    if (trace < 0 || trace >= static_cast<int>(traces_.size()) ||
        traces_[static_cast<std::size_t>(trace)].scale == ViewerScale::Shared)
        return {};
    const float multiplier = traces_[static_cast<std::size_t>(trace)].multiplier;
    std::lock_guard lock(engineMutex_);
    const GraphTrace* g = engine_.GetTrace(trace);
    // Takes the multiplier out again: a scale of 0 to 50 with a multiplier of 0.5 reads "0 ..
    // 100". A multiplier of 0 counts as 1 to keep the division defined.
    const float m = multiplier == 0.0f ? 1.0f : multiplier;
    char text[64];
    std::snprintf(text, sizeof text, "%.4g .. %.4g", g->scaleLow / m, g->scaleHigh / m);
    return text;
}

void CDataViewerModel::SetClockTime(bool on) {
    clockTime_ = on;
    if (document_ != nullptr)
        document_->settings().writeInt(ViewerSection, ClockTimeKey, on ? 1 : 0);
    // The labels lie in the engine as finished text, so a page on show has to be filled again to
    // change their form.
    if (log_.isOpen())
        ShowPage();
}

// Plain seconds, or clock time: 75.239 s gives "1:15.23" and 3725.5 s gives "1:02:05". From one
// hour on the hundredths are dropped.
std::string CDataViewerModel::TimeLabel(double seconds) const {
    char text[32];
    if (!clockTime_) {
        std::snprintf(text, sizeof text, "%.2f", seconds);
        return text;
    }
    // Cut to whole hundredths before splitting, so no part can round up on its own: 59.999 s is
    // "0:59.99", not "0:60.00". A negative time counts as 0.
    const auto hundredths = static_cast<long long>(std::floor(std::max(seconds, 0.0) * 100.0));
    const long long whole = hundredths / 100;
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", whole / 60, whole % 60,
                      hundredths % 100);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    return text;
}

// Shows or hides a curve and remembers it under the item's logical name. Hiding needs no new page,
// since the values of hidden traces are in the engine too.
void CDataViewerModel::SetTraceShown(int trace, bool shown) {
    if (trace < 0 || trace >= static_cast<int>(traces_.size()))
        return;
    traces_[static_cast<std::size_t>(trace)].shown = shown;
    {
        std::lock_guard lock(engineMutex_);
        engine_.SetTraceVisible(trace, shown);
    }
    // A trace shown now needs its spans: on this page and in the summary.
    if (shown && log_.isOpen())
        ShowPage();
    if (document_ != nullptr)
        document_->settings().writeInt(ViewerItemsSection,
                                       traces_[static_cast<std::size_t>(trace)].item.logicalName,
                                       shown ? 1 : 0);
}

// --- logs -------------------------------------------------------------------------------------

void CDataViewerModel::setMode(ViewerMode mode) {
    std::lock_guard lock(engineMutex_);
    mode_ = mode;
}

// Takes engineMutex_ itself, so code that already holds the lock reads mode_ directly, as
// LiveSampleDone does.
ViewerMode CDataViewerModel::mode() const {
    std::lock_guard lock(engineMutex_);
    return mode_;
}

std::string CDataViewerModel::caption() const {
    return caption_;
}

// At most 100 bytes of the path are used, so the caption fits the buffer for a path of whatever
// length.
std::string CDataViewerModel::logCaption(bool filtered) const {
    char text[256];
    std::snprintf(text, sizeof text, "Log File Data Viewer: %.100s%s", path_.c_str(),
                  filtered ? ", Filtered View" : "");
    return text;
}

// One scroll unit is RecordsPerScrollUnit columns, whatever the zoom, so the range has to be
// worked out again after each change of zoom_. A log of 2.5 units gives a limit of 1; one shorter
// than a unit gives -1, which Scroll and Zoom treat as 0.
void CDataViewerModel::setScrollRange() {
    const std::uint64_t unit = (static_cast<std::uint64_t>(zoom_) + 1) * RecordsPerScrollUnit;
    scrollLimit_ = static_cast<std::int64_t>(log_.recordCount() / unit) - 1;
}

void CDataViewerModel::resetScroll() {
    scrollLimit_ = 0;
    scrollPosition_ = 0;
}

// Chooses the smallest zoom at which the log fits into the columns: exactly Columns records give
// 0, one more gives 1, two records to a column. An empty log is handled apart because count - 1
// would wrap around. Pages to go back to are forgotten.
void CDataViewerModel::fitWholeLog() {
    zoomHistory_.clear();
    const std::uint64_t count = log_.recordCount();
    firstRecord_ = 0;
    zoom_ = count > 0 ? static_cast<std::uint32_t>((count - 1) / Columns) : 0;
    setScrollRange();
    scrollPosition_ = 0;
}

// Opens the file with its time line and takes the viewer off the live feed. Mode, caption, path_
// and zoom are left to the caller.
bool CDataViewerModel::OpenLog(const std::string& path) {
    // The time line spans controller restarts (timestamps stepping back) as segments.
    // The rest of a longer log's time line comes with its background pass.
    if (!log_.open(path) || !timeline_.scan(path, LogTimeline::ScanLimit)) {
        log_.close();
        return false;
    }
    firstRecord_ = 0;
    scrollPosition_ = 0;
    if (sampler_ != nullptr)
        sampler_->set_viewer_tick_sum(LiveLimits::ViewerNotFed);
    // Still worked out with the zoom from before; the callers fit the whole log next, which sets
    // both anew.
    setScrollRange();
    return true;
}

// filteredPath_ names a temporary file made for a filter, not a log the user chose, so the file
// may be removed with the view.
void CDataViewerModel::deleteFilteredFile() {
    if (!filteredPath_.empty())
        ::unlink(filteredPath_.c_str());
    filteredPath_.clear();
}

// Leaves path_ and the mode alone: ApplyFilter closes the filtered file this way and then opens
// the log again by path_.
void CDataViewerModel::CloseLog() {
    // First, because the pass reads the file by its path, and a filtered file is deleted below.
    stopSummary();
    summary_.reset();
    log_.close();
    deleteFilteredFile();
    std::lock_guard lock(engineMutex_);
    liveSampleCount_ = 0;
}

// The former log is closed before the new one is tried, so a file that can't be opened leaves an
// empty viewer and not the old page.
bool CDataViewerModel::OpenLogFile(const std::string& path) {
    ClearCursor();
    CloseLog();
    if (!OpenLog(path)) {
        path_.clear();
        {
            std::lock_guard lock(engineMutex_);
            mode_ = ViewerMode::Empty;
            engine_.ResetPoints();
        }
        caption_ = EmptyCaption;
        saveEnabled_ = false;
        viewLiveEnabled_ = true;
        resetScroll();
        return false;
    }
    setMode(ViewerMode::Log);
    fitWholeLog();
    zoomHistory_.clear();
    path_ = path;
    ShowPage();
    saveEnabled_ = true;
    viewLiveEnabled_ = true;
    caption_ = logCaption(false);
    return true;
}

// For a caller that holds engineMutex_. The value comes in the item's units and is plotted times
// the trace's multiplier.
void CDataViewerModel::plotValue(int trace, float value, bool missing) {
    if (trace < 0 || trace >= MaxTraces)
        return;
    engine_.AppendValue(trace, value * multipliers_[static_cast<std::size_t>(trace)], missing);
}

// Fills the engine anew from firstRecord_ on, one record read per column and zoom_ records passed
// over in between. It takes engineMutex_ itself, so it can't be called with the lock held.
void CDataViewerModel::ShowPage() {
    if (!log_.isOpen())
        return;
    {
        std::lock_guard lock(engineMutex_);
        engine_.ResetPoints();
        // A call-out points at a column that now shows other records.
        engine_.SetCallOut(-1, -1);
        std::uint64_t position = firstRecord_;
        std::uint32_t previous = 0;
        // The longest time between two columns that is not marked as a gap: 65 ticks at zoom 0,
        // (20 + 10) x 4 + 65 = 185 at zoom 4.
        const std::uint64_t gapAllowance =
            (GapTicksPerZoom + GapSlackTicksPerZoom) * std::uint64_t{zoom_} + GapThresholdTicks;
        std::vector<GraphRange> ranges;
        LogFormat::Record record;
        int c = 0;
        // A read past the end of the log fails and ends the loop; c is then the number of filled
        // columns.
        for (; c < Columns && log_.readRecord(position, record); ++c) {
            const std::uint32_t timestamp = LogFormat::timestampOf(record.data());
            engine_.SetXLabel(c, TimeLabel(timeline_.seconds(position, timestamp)));
            // A gap: more time than the zoom skips, or a restart of the controller's clock
            // since the column before (past the scanned part of a huge log: a step back).
            const std::uint64_t step = static_cast<std::uint64_t>(zoom_) + 1;
            // The test of c comes first for a reason: in column 0 there is no record before, and
            // position - step could fall below 0 and wrap around.
            const bool restarted = c > 0 && (timeline_.segmentIndex(position) !=
                                                 timeline_.segmentIndex(position - step) ||
                                             LogTimeline::stepsBack(previous, timestamp));
            engine_.SetXMarker(c, c > 0 && (restarted || LogTimeline::forwardTicks(
                                                             previous, timestamp) > gapAllowance));
            previous = timestamp;
            for (std::size_t t = 0; t < traces_.size(); ++t) {
                float value = 0.0f;
                const bool valid = traces_[t].computable && formula_ &&
                                   PlotSample(*formula_, plotted_[t], record, value);
                // Appended for a missing value as well, so each trace has an entry in every filled
                // column; the 0 is just a filler.
                engine_.AppendValue(static_cast<int>(t), valid ? value : 0.0f, !valid);
            }
            // A column standing for several records also draws their span.
            if (step > 1) {
                // The column stands for the records from position up to, but not including, the
                // next column's record.
                columnRanges(position, position + step, ranges);
                for (std::size_t t = 0; t < traces_.size(); ++t)
                    if (ranges[t].present)
                        engine_.AppendRange(static_cast<int>(t), ranges[t].low, ranges[t].high);
            }
            position += step;
            // Moves to the next column, so it has to wait until all traces have their value and
            // span for this one.
            engine_.Advance();
        }
        // Columns past the end of the log stay blank.
        for (int rest = c; rest < Columns; ++rest) {
            engine_.SetXLabel(rest, "");
            engine_.SetXMarker(rest, false);
        }
        // Each range is a scan of the whole trace: once for the page, not once per column.
        if (c > 0)
            for (std::size_t t = 0; t < traces_.size(); ++t)
                engine_.UpdateTraceRange(static_cast<int>(t));
        applyScales(); // a fitted scale follows the page
    }
    // Outside the lock, because it may have to wait for a running pass to end, and the reader
    // thread would wait with it.
    ensureSummary();
    if (repaint_)
        repaint_();
}

// Finds the lowest and highest plotted value of each shown trace over the records from begin up
// to, not including, end. A trace whose span is not known keeps an absent range, and ShowPage then
// draws its sample alone.
void CDataViewerModel::columnRanges(std::uint64_t begin, std::uint64_t end,
                                    std::vector<GraphRange>& ranges) {
    ranges.assign(traces_.size(), GraphRange{});
    // The last column of a page may reach past the end of the log.
    end = std::min(end, log_.recordCount());
    if (begin >= end || !formula_)
        return;
    // Whole blocks come from the summary, the records at either end are read here.
    std::uint64_t directEnd = end;
    std::uint64_t tailBegin = end;
    std::uint64_t firstBlock = 0, endBlock = 0;
    const std::uint64_t block = summary_ ? summary_->blockSize() : 0;
    // Two block lengths are sure to hold at least one whole block wherever begin lies, so the head
    // ends before the tail begins.
    if (summary_ && end - begin >= 2 * block) {
        // The first block is rounded up, the end block down. With blocks of 64, records 100 to 999
        // give blocks 2 to 14 from the summary, while 100 to 127 and 960 to 999 are read directly.
        firstBlock = (begin + block - 1) / block;
        endBlock = end / block;
        directEnd = firstBlock * block;
        tailBegin = endBlock * block;
    } else if (end - begin > DirectSpan) {
        return; // no summary yet: the plotted sample alone
    }
    auto direct = [&](std::uint64_t from, std::uint64_t to) {
        if (from >= to)
            return;
        // The buffer is a member so that it can be reused from column to column.
        spanBuffer_.resize(static_cast<std::size_t>(to - from) * LogFormat::RecordSize);
        // Fewer records than asked for may come back, so the loop goes by the number read.
        const std::uint64_t read = log_.readRecords(from, to - from, spanBuffer_.data());
        for (std::uint64_t r = 0; r < read; ++r) {
            const std::span<const std::uint8_t> bytes(
                spanBuffer_.data() + r * LogFormat::RecordSize, LogFormat::RecordSize);
            for (std::size_t t = 0; t < traces_.size(); ++t) {
                float value = 0.0f;
                // Hidden traces are passed over to save the work; SetTraceShown fills the page
                // again when one is shown.
                if (traces_[t].shown && traces_[t].computable &&
                    PlotSample(*formula_, plotted_[t], bytes, value))
                    WidenRange(ranges[t], value);
            }
        }
    };
    direct(begin, directEnd);
    // Without summary blocks tailBegin equals end, and the call above has read everything.
    if (tailBegin < end && tailBegin >= directEnd)
        direct(tailBegin, end);
    if (endBlock > firstBlock)
        for (std::size_t t = 0; t < traces_.size(); ++t) {
            if (!traces_[t].shown)
                continue;
            // A trace shown after the pass began isn't in its summary until a new pass has been
            // adopted.
            if (!summary_->covers(static_cast<int>(t))) {
                ranges[t] = {}; // edges alone would claim a span they do not know
                continue;
            }
            summary_->widen(static_cast<int>(t), firstBlock, endBlock, ranges[t]);
        }
}

// Starts a background pass over the open log unless the latest one has the same path and takes in
// every shown trace that can be computed. ShowPage calls it each time, so it has to be cheap when
// nothing has changed.
void CDataViewerModel::ensureSummary() {
    if (!log_.isOpen() || document_ == nullptr)
        return;
    std::vector<int> wanted;
    for (std::size_t t = 0; t < traces_.size(); ++t)
        if (traces_[t].shown && traces_[t].computable)
            wanted.push_back(static_cast<int>(t));
    // Asks whether the wanted traces are among those of the pass: with 0, 2 and 3 summarised,
    // wanting 0 and 3 starts nothing, wanting 1 does.
    auto covered = [&](const std::vector<int>& have) {
        return std::all_of(wanted.begin(), wanted.end(), [&](int t) {
            return std::find(have.begin(), have.end(), t) != have.end();
        });
    };
    if (summaryPath_ == log_.path() && covered(summaryTraces_))
        return; // done or under way
    // summary_ is kept here, so the traces it covers go on showing their spans while the new pass
    // runs.
    stopSummary();
    summaryPath_ = log_.path();
    summaryTraces_ = wanted;
    std::vector<PlottedItem> items;
    for (const int t : wanted)
        items.push_back(plotted_[static_cast<std::size_t>(t)]);
    // The thread gets a bare pointer to this; stopSummary joins the thread before it lets the
    // object go.
    summaryProgress_ = std::make_unique<WorkProgress>();
    // The pass reads its own copy: the window may edit the calibration meanwhile.
    auto values = std::make_shared<ValuesCopy>(document_->variables(), document_->tables());
    // Path, items and values are the thread's own. Of the model it uses finished_ under
    // summaryMutex_ and the notice.
    summaryThread_ = std::thread([this, path = summaryPath_, items = std::move(items),
                                  progress = summaryProgress_.get(), values]() mutable {
        auto result = std::make_unique<LogSummary>();
        // A pass without a result ends quietly: nothing to adopt and no notice.
        if (!result->build(path, values->variables, values->tables, std::move(items), progress))
            return;
        {
            std::lock_guard lock(summaryMutex_);
            finished_ = std::move(result);
        }
        // Runs on the summary thread with no lock held. The receiver has to pass it on to the
        // window's thread: AdoptSummary joins this thread and can't be called from it.
        if (summaryNotice_)
            summaryNotice_();
    });
}

void CDataViewerModel::showWholeLog() {
    fitWholeLog();
    if (log_.isOpen()) {
        ShowPage();
        return;
    }
    // ShowPage does nothing without an open log, so the old page has to be wiped here.
    std::lock_guard lock(engineMutex_);
    engine_.ResetPoints();
}

// Cancels the pass and waits for its end. Afterwards ensureSummary takes none as done, since path
// and traces are cleared.
void CDataViewerModel::stopSummary() {
    if (summaryThread_.joinable()) {
        summaryProgress_->cancel();
        summaryThread_.join();
    }
    summaryProgress_.reset();
    summaryPath_.clear();
    summaryTraces_.clear();
    std::lock_guard lock(summaryMutex_);
    // A result that was finished but not adopted belongs to the pass given up, so AdoptSummary
    // must not find it.
    finished_.reset();
}

// Takes over the finished pass, on the window's thread. False when there is none or when it
// doesn't belong to the open log.
bool CDataViewerModel::AdoptSummary() {
    std::unique_ptr<LogSummary> done;
    {
        std::lock_guard lock(summaryMutex_);
        // Moved out under the lock, which leaves finished_ empty, so a second notice for the same
        // result adopts nothing.
        done = std::move(finished_);
    }
    if (!done || !log_.isOpen() || summaryPath_ != log_.path())
        return false;
    // The result was handed over near the thread's end, so the wait lasts no longer than its
    // notice.
    if (summaryThread_.joinable())
        summaryThread_.join();
    // The pass read every record the log had when it began.
    if (done->recordCount() >= timeline_.recordCount())
        timeline_ = done->timeline();
    summary_ = std::move(done);
    // Fills the page once more, now with spans from the summary. The path and traces of the pass
    // are still noted, so this does not start the same pass again.
    ShowPage();
    return true;
}

// The share done, such as 0.25 for 250 of 1000, or -1 when there is nothing to show: no pass, a
// summary already adopted, or all of it read. While the total is unknown it is 0.
double CDataViewerModel::SummaryProgress() const {
    if (!summaryProgress_ || summary_)
        return -1.0;
    const std::uint64_t total = summaryProgress_->total();
    const std::uint64_t done = summaryProgress_->done();
    if (done >= total && total > 0)
        return -1.0;
    return total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
}

// Blocks until the pass has ended and adopts its result directly, without waiting for the notice.
bool CDataViewerModel::WaitForSummary() {
    if (summaryThread_.joinable())
        summaryThread_.join();
    return AdoptSummary();
}

// Only the sign of step counts: negative zooms in, positive out. These steps are not put into
// zoomHistory_, so ZoomBack passes over them.
void CDataViewerModel::Zoom(int step, float anchorColumn) {
    if (step == 0)
        return;
    const std::int64_t old = zoom_;
    std::int64_t zoom = old;
    // A step is about a tenth of the present zoom and at least 1, so it works from 0 as well: out
    // from 20 gives 20 + 31 / 10 = 23, in from 23 gives 23 - 33 / 10 = 20.
    if (step < 0)
        zoom = std::max<std::int64_t>(0, old - (old + 10) / 10);
    else if (old < MaxZoomOutFrom)
        zoom = old + (old + 11) / 10;
    // Never further out than the whole log.
    const auto count = static_cast<std::int64_t>(log_.recordCount());
    // The same zoom as in fitWholeLog. The count is signed here, so an empty log ends at 0.
    if (count < Columns * (zoom + 1))
        zoom = std::max<std::int64_t>(0, (count - 1) / Columns);
    zoom_ = static_cast<std::uint32_t>(zoom);
    setScrollRange();
    if (zoom == old)
        return;
    // The record at the anchor stays in its column (the middle: first + 100 x (old - zoom)).
    const double anchor = std::clamp<double>(anchorColumn, 0.0, Columns);
    // With first 1000, zoom going from 4 to 3 and the anchor at column 50, the page begins at
    // 1050; column 50 shows record 1250 before and after. Near the start of the log the limit of 0
    // wins over the anchor.
    const std::int64_t first = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(firstRecord_) +
               static_cast<std::int64_t>(std::llround(anchor * static_cast<double>(old - zoom))));
    // Not past the page the scroll bar's end shows: a page beyond the log's end is empty.
    const std::int64_t unit = (zoom + 1) * RecordsPerScrollUnit;
    // Relies on setScrollRange having run for the new zoom above.
    const std::int64_t last = std::max<std::int64_t>(scrollLimit_, 0) * unit;
    firstRecord_ = static_cast<std::uint64_t>(std::min(first, std::max(last, std::int64_t{0})));
    // Rounded down: a page may begin between two scroll positions.
    scrollPosition_ = static_cast<std::int64_t>(firstRecord_) / unit;
    ShowPage();
}

// Shows a page as given, without holding it to the scroll range. The callers pass a record of the
// log or a page that was shown before.
void CDataViewerModel::showAt(std::uint64_t first, std::uint32_t zoom) {
    zoom_ = zoom;
    setScrollRange();
    firstRecord_ = first;
    scrollPosition_ =
        static_cast<std::int64_t>(first / ((std::uint64_t{zoom} + 1) * RecordsPerScrollUnit));
    ShowPage();
}

void CDataViewerModel::FitWholeLog() {
    if (!log_.isOpen())
        return;
    // Taken before fitWholeLog overwrites both values, and pushed after it, because it also
    // empties the history. ZoomBack then has exactly this page to return to.
    const Page before{firstRecord_, zoom_};
    fitWholeLog();
    zoomHistory_.push_back(before);
    ShowPage();
}

// Makes the dragged columns the new page, whichever way the drag went. False when no log is open,
// the log is empty or the page would stay the same.
bool CDataViewerModel::ZoomToColumns(float from, float to) {
    if (!log_.isOpen() || log_.recordCount() == 0)
        return false;
    if (from > to)
        std::swap(from, to);
    const double step = std::uint64_t{zoom_} + 1.0;
    const std::uint64_t last = log_.recordCount() - 1;
    const auto record = [&](float column) {
        // From the column drawn nearest to where the drag began or ended.
        const double r = static_cast<double>(firstRecord_) +
                         std::max(0.0, std::round(static_cast<double>(column))) * step;
        return std::min<std::uint64_t>(static_cast<std::uint64_t>(r), last);
    };
    const std::uint64_t first = record(from);
    const std::uint64_t end = record(to);
    // Rounding down still keeps the end record on the page, since end - first is less than Columns
    // x (zoom + 1).
    const auto zoom = static_cast<std::uint32_t>((end - first) / Columns);
    // A drag that changes nothing must not leave an entry that ZoomBack would step through without
    // effect.
    if (first == firstRecord_ && zoom == zoom_)
        return false;
    zoomHistory_.push_back({firstRecord_, zoom_});
    showAt(first, zoom);
    return true;
}

// The stored pages are record numbers of the open log; fitWholeLog empties the history when
// another log or a filter takes its place.
bool CDataViewerModel::ZoomBack() {
    if (zoomHistory_.empty() || !log_.isOpen())
        return false;
    const Page page = zoomHistory_.back();
    zoomHistory_.pop_back();
    showAt(page.first, page.zoom);
    return true;
}

// A window position as a column, with fractions: plot left 50 and 4 pixels to a column put x 250
// at column 50. Before the first drawing there is no step to divide by, so the middle is given.
float CDataViewerModel::ColumnAt(int x) {
    std::lock_guard lock(engineMutex_);
    const GraphScale& scale = engine_.GetScale();
    if (scale.horizontalStep <= 0.0f)
        return Columns / 2;
    return std::clamp(static_cast<float>(x - scale.plotLeft) / scale.horizontalStep, 0.0f,
                      static_cast<float>(Columns - 1));
}

// Moves in scroll units; `position` counts for Thumb alone. In the live view the range is 0, so
// nothing moves.
void CDataViewerModel::Scroll(ViewerScroll action, int position) {
    const std::int64_t limit = std::max<std::int64_t>(scrollLimit_, 0);
    std::int64_t p = scrollPosition_;
    switch (action) {
    case ViewerScroll::LineLeft:
        p = std::max<std::int64_t>(0, p - 1);
        break;
    case ViewerScroll::LineRight:
        p = std::min(limit, p + 1);
        break;
    case ViewerScroll::PageLeft:
        p = std::max<std::int64_t>(0, p - ScrollPage);
        break;
    case ViewerScroll::PageRight:
        p = std::min(limit, p + ScrollPage);
        break;
    case ViewerScroll::Thumb:
        p = std::clamp<std::int64_t>(position, 0, limit);
        break;
    case ViewerScroll::Home:
        p = 0;
        break;
    case ViewerScroll::End:
        p = limit;
        break;
    }
    if (p == scrollPosition_)
        return;
    scrollPosition_ = p;
    // The page begins on a whole scroll unit again, even if a zoom had left it between two.
    firstRecord_ = static_cast<std::uint64_t>(p) * RecordsPerScrollUnit *
                   (static_cast<std::uint64_t>(zoom_) + 1);
    ShowPage();
}

bool CDataViewerModel::HandleKey(int key) {
    switch (key) {
    case kGraphKeyPageUp:
        Scroll(ViewerScroll::PageLeft);
        return true;
    case kGraphKeyPageDown:
        Scroll(ViewerScroll::PageRight);
        return true;
    case kGraphKeyLeft:
        // MoveCursor says false only while no cursor is placed, so the arrow keys scroll the page
        // just then.
        if (!MoveCursor(-1))
            Scroll(ViewerScroll::LineLeft);
        return true;
    case kGraphKeyRight:
        if (!MoveCursor(+1))
            Scroll(ViewerScroll::LineRight);
        return true;
    case kGraphKeyUp:
    case kGraphKeyDown: {
        // Around the cursor while it is on the page.
        const float cursor = CursorColumn();
        // CursorColumn is negative when the cursor is off the page; the middle is the anchor then.
        Zoom(key == kGraphKeyUp ? -1 : +1, cursor >= 0.0f ? cursor : Columns / 2);
        return true;
    }
    default:
        return false;
    }
}

// `start` is the time of column 0 in seconds: with 12, column 5 reads 12.5. The caller holds
// engineMutex_.
void CDataViewerModel::labelLiveColumns(double start) {
    // The axis shows every tenth label; every column carries its time for a hover call-out.
    char text[kGraphAxisLabelSize];
    for (int c = 0; c < Columns; ++c) {
        std::snprintf(text, sizeof text, "%g", start + c * LiveLabelStep);
        engine_.SetXLabel(c, text);
    }
}

// A positive delta zooms in by one step, however large it is.
void CDataViewerModel::HandleWheel(int delta, float anchorColumn) {
    if (delta != 0)
        Zoom(delta < 0 ? +1 : -1, anchorColumn);
}

// Leaves the log, deletes a filtered file and starts an empty live picture at time 0.
void CDataViewerModel::ViewLiveData() {
    ClearCursor();
    CloseLog();
    path_.clear();
    {
        // One lock around the whole change, so the reader thread meets either the old mode or a
        // finished live picture. mode_ is set directly because setMode takes the same lock.
        std::lock_guard lock(engineMutex_);
        engine_.ResetPoints();
        for (int c = 0; c < Columns; ++c)
            engine_.SetXMarker(c, false);
        // A call-out of the log would point at a column that now shows other data.
        engine_.SetCallOut(-1, -1);
        labelLiveColumns(0.0);
        liveSampleCount_ = 0;
        liveGaps_.clear();
        liveGapPending_ = false;
        mode_ = ViewerMode::Live;
    }
    // After the mode is set: LiveSampleDone drops samples that arrive in another mode.
    if (sampler_ != nullptr)
        sampler_->set_viewer_tick_sum(0);
    saveEnabled_ = false;
    viewLiveEnabled_ = false;
    caption_ = LiveCaption;
    resetScroll();
}

// Writes the open log through the filter applied last. An empty target means a temporary file,
// which belongs to the viewer and goes with CloseLog.
bool CDataViewerModel::WriteFilteredLog(const std::string& target) {
    const bool temporary = target.empty();
    const std::string path = temporary ? LogFilter::createTemporaryLogPath() : target;
    if (path.empty())
        return false;
    if (temporary)
        filteredPath_ = path;
    if (!LogFilter::writeFilteredLog(log_, path, slots_)) {
        // A failed copy is removed already; a refused one leaves the named target alone (it may
        // be the log itself), but the temporary file made for it goes.
        if (temporary) {
            ::unlink(path.c_str());
            filteredPath_.clear();
        }
        return false;
    }
    if (!temporary) {
        path_ = target;
        filteredPath_.clear();
    }
    return true;
}

// Runs both steps on the calling thread, with no way to cancel. finish is called after a failed
// work too, since it tidies up and passes on messages.
bool ViewerJob::runHere() {
    WorkProgress progress;
    const bool done = work(progress);
    finish(done, false);
    return done;
}

void CDataViewerModel::ApplyFilter(bool accepted, const LogFilter::Options& options) {
    if (accepted) {
        FilterJob(options).runHere();
        return;
    }
    ClearCursor();
    filterOn_ = false;
    CloseLog(); // deletes the filtered file
    // path_ still names the unfiltered log, because the filter sets filteredPath_ and leaves path_
    // as it is.
    OpenLog(path_);
    caption_ = logCaption(false);
    setMode(log_.isOpen() ? ViewerMode::Log : ViewerMode::Empty);
    saveEnabled_ = log_.isOpen();
    viewLiveEnabled_ = true;
    showWholeLog();
}

ViewerJob CDataViewerModel::FilterJob(const LogFilter::Options& options) {
    const LogFilter::Slots slots = LogFilter::slotsFor(options);
    // Filters don't add up: the source is the log at path_, not the filtered file on show. The
    // jobs copy what they need, so that work uses nothing of the model.
    const std::string source = path_;
    // Made before the job runs, so finish has to be called for a cancelled job as well, or the
    // file stays behind.
    const std::string temporary = LogFilter::createTemporaryLogPath();
    ViewerJob job;
    job.title = "Filtering the log";
    job.unit = "records";
    job.work = [source, temporary, slots](WorkProgress& progress) {
        // Its own handle on the log; the view goes on reading log_ until finish.
        LogFile log;
        return !temporary.empty() && log.open(source) &&
               LogFilter::writeFilteredLog(log, temporary, slots, &progress);
    };
    job.finish = [this, temporary, slots](bool done, bool cancelled) {
        if (cancelled) {
            if (!temporary.empty())
                ::unlink(temporary.c_str());
            return; // the view stays as it was
        }
        ClearCursor();
        filterOn_ = true;
        slots_ = slots;
        CloseLog(); // deletes the filtered file of before
        if (done && OpenLog(temporary)) {
            // Noted only after CloseLog, which would otherwise have deleted the new file in place
            // of the former one.
            filteredPath_ = temporary;
        } else {
            if (!temporary.empty())
                ::unlink(temporary.c_str());
            log_.close();
        }
        caption_ = logCaption(true);
        setMode(ViewerMode::FilteredLog);
        // Also when filtering left the live view: the way back to it stays open.
        saveEnabled_ = true;
        viewLiveEnabled_ = true;
        // After a failed filter no log is open, and this wipes the page.
        showWholeLog();
    };
    return job;
}

// --- saving -----------------------------------------------------------------------------------

std::string CDataViewerModel::ProposedCsvName() const {
    return LogFormat::csvExportName(path_);
}

std::string CDataViewerModel::ProposedCopyName(bool filteredOnly) const {
    return LogFormat::logCopyName(path_, filteredOnly && !filteredPath_.empty());
}

bool CDataViewerModel::SaveCsv(const std::string& target, bool filteredOnly) {
    return SaveCsvJob(target, filteredOnly).runHere();
}

bool CDataViewerModel::SaveCopy(const std::string& target, bool filteredOnly) {
    return SaveCopyJob(target, filteredOnly).runHere();
}

ViewerJob CDataViewerModel::SaveCsvJob(const std::string& target, bool filteredOnly,
                                       bool timeColumn) {
    // The filtered file serves as source only when it is asked for and there is one; otherwise the
    // whole log is exported.
    const std::string source = filteredOnly && !filteredPath_.empty() ? filteredPath_ : path_;
    auto exporter = std::make_shared<CsvExport>();
    exporter->setTimeColumn(timeColumn);
    // The document is read here, on the caller's thread; work has just the prepared exporter. A
    // failed preparation shows up as a failed job.
    const bool prepared = document_ != nullptr && exporter->prepare(*document_);
    // Collects what the export has to say while it runs; finish passes it on to the document's
    // notifier, whatever the result.
    auto messages = std::make_shared<DeferredNotifier>();
    ViewerJob job;
    job.title = "Exporting the log to CSV";
    job.unit = "records";
    job.work = [exporter, messages, prepared, source, target](WorkProgress& progress) {
        return prepared && exporter->run(target, source, *messages, &progress);
    };
    job.finish = [this, messages](bool, bool) {
        if (document_ != nullptr)
            messages->passOn(document_->notifier());
    };
    return job;
}

ViewerJob CDataViewerModel::SaveCopyJob(const std::string& target, bool filteredOnly) {
    const bool fromFiltered = filteredOnly && !filteredPath_.empty();
    const std::string source = fromFiltered ? filteredPath_ : path_;
    ViewerJob job;
    job.title = "Saving a copy of the log";
    job.unit = "bytes";
    job.work = [source, target](WorkProgress& progress) {
        return !source.empty() && CopyFileAtomically(source, target, &progress);
    };
    job.finish = [this, fromFiltered, target](bool done, bool) {
        // The view turns to the copy if it holds what is on show: the filtered log, or the whole
        // log with no filter. A copy of the whole log made from a filtered view changes nothing.
        if (!done || !(fromFiltered || filteredPath_.empty()))
            return;
        path_ = target;
        caption_ = logCaption(false);
        setMode(ViewerMode::Log);
    };
    return job;
}

// `error` is an errno value, with 0 for unknown. A target that is the source itself is named as
// the reason before any system error.
std::string CDataViewerModel::SaveFailedText(const std::string& target, bool filteredOnly,
                                             int error) const {
    const std::string& source = filteredOnly && !filteredPath_.empty() ? filteredPath_ : path_;
    if (SameFile(target, source))
        return target + " is the data log itself: a CSV export cannot replace it.";
    std::string text = "The data log could not be saved as " + target;
    if (error != 0)
        text += std::string(" (") + std::strerror(error) + ")";
    return text + ".";
}

// --- live feed (reader thread) ----------------------------------------------------------------

std::uint64_t CDataViewerModel::liveSampleCount() const {
    std::lock_guard lock(engineMutex_);
    return liveSampleCount_;
}

// Just keeps the value for LiveSampleDone; a second one for the same trace replaces the first. No
// lock is taken, so both have to be called on the same thread.
bool CDataViewerModel::SetLiveValue(int trace, float value, bool missing) {
    if (trace < 0 || trace >= MaxTraces)
        return false;
    const auto t = static_cast<std::size_t>(trace);
    pendingValue_[t] = value;
    pendingMissing_[t] = missing;
    pendingSet_[t] = true;
    return true;
}

// Plots the collected values as one column. A trace without a value in this sample gets nothing
// appended.
void CDataViewerModel::LiveSampleDone() {
    bool applied = false;
    {
        std::lock_guard lock(engineMutex_);
        if (mode_ == ViewerMode::Live) {
            for (int t = 0; t < MaxTraces; ++t) {
                const auto i = static_cast<std::size_t>(t);
                if (!pendingSet_[i])
                    continue;
                plotValue(t, pendingValue_[i], pendingMissing_[i]);
                engine_.UpdateTraceRange(t);
            }
            applyScales();
            // liveSampleCount_ is still the number of the sample just plotted, so the mark falls
            // on the first one after the gap.
            if (liveGapPending_)
                liveGaps_.push_back(liveSampleCount_);
            liveGapPending_ = false;
            ++liveSampleCount_;
            // Whole-number division keeps the labels moving in whole seconds: 234 samples start
            // them at 239 / 10 = 23, 235 at 24.
            if (engine_.Advance())
                labelLiveColumns(static_cast<double>((liveSampleCount_ + 5) / 10));
            // Needs the new count, from which it works out the first sample on show.
            markLiveGaps();
            applied = true;
        }
    }
    // Cleared in the other modes too, or old values would turn up in the first sample of the next
    // live view.
    pendingSet_.reset();
    // Called on the reader thread after the lock is released, so the receiver may use the methods
    // that take it.
    if (applied && repaint_)
        repaint_();
}

// Only remembers the gap, as the column to mark comes with the next sample. Before the first
// sample there is nothing to be separated from.
void CDataViewerModel::LiveStreamGap() {
    std::lock_guard lock(engineMutex_);
    if (mode_ == ViewerMode::Live && liveSampleCount_ > 0)
        liveGapPending_ = true;
}

void CDataViewerModel::markLiveGaps() {
    // When the last gap scrolls out, that same call clears its marker, so an empty list leaves
    // nothing to do.
    if (liveGaps_.empty())
        return;
    // Sample n stands in column n - first once the columns scroll.
    const std::uint64_t columns = static_cast<std::uint64_t>(Columns);
    // After Columns + 30 samples first is 30, and a gap at sample 42 is marked in column 12.
    // Erasing older gaps keeps the subtraction below from wrapping around and the list from
    // growing.
    const std::uint64_t first = liveSampleCount_ > columns ? liveSampleCount_ - columns : 0;
    std::erase_if(liveGaps_, [first](std::uint64_t sample) { return sample < first; });
    // A scrolling picture shifts each marker by a column, so they are all cleared and set anew.
    for (int c = 0; c < Columns; ++c)
        engine_.SetXMarker(c, false);
    for (const std::uint64_t sample : liveGaps_)
        engine_.SetXMarker(static_cast<int>(sample - first), true);
}
