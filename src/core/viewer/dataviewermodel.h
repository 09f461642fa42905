#pragma once

#include "graph/graphengine.h"
#include "graph/graphlimits.h"
#include "items/dataitems.h"
#include "items/recordformula.h"
#include "live/liveconsumers.h"
#include "log/logfile.h"
#include "log/logfilter.h"
#include "log/logtimeline.h"
#include "viewer/logsummary.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ItemSource;
class WorkProgress;
class LiveSampler;

// What the viewer shows.
enum class ViewerMode { Empty, Log, FilteredLog, Live };

// Scroll bar actions of the viewer's horizontal scroll bar.
enum class ViewerScroll { LineLeft, LineRight, PageLeft, PageRight, Thumb, Home, End };

// What the vertical cursor reads: the time of its record (or live column) and the value of
// every shown item there.
struct CursorReadout {
    struct Item {
        int trace = 0;
        std::string name;
        std::string value; // "--" when the item has no valid value there
        CanvasColour colour = 0;
    };
    std::string time; // seconds, as the column labels show them
    std::vector<Item> items;
};

// How a trace is scaled: on the shared axis, or on a scale of its own, from its definition
// limits (MinValue .. MaxValue times its multiplier) or fitted to the data on the page.
enum class ViewerScale { Shared = 0, Limits = 1, Fitted = 2 };

// One plotted data item: its trace in the engine, its legend entry and what page loading
// computes.
struct ViewerTrace {
    DataItemBlock item;
    bool computable = true; // false: its formula cannot be computed on a record (missing)
    CanvasColour colour = 0;
    int width = -1;
    std::uint32_t penStyle = 0x12000; // geometric, mitred joins, solid
    int legendLineWidth = 5;
    std::uint32_t legendLineStyle = 0x12000;
    CanvasColour textColour = 0;
    bool textColourGiven = false; // TextColor given; else the legend takes the palette's
    std::string callOutFormat;
    float multiplier = 1.0f;
    std::string helpText; // "\n" already turned into line breaks
    std::string statusBarText;
    std::string toolTip;
    bool shown = false; // legend state (trace visible)
    ViewerScale scale = ViewerScale::Shared;
    // Legend geometry in client pixels: check button (x0, top) .. (x0 + 10, bottom), label
    // (x0 + 18, top) .. (x1, bottom).
    int x0 = 0, top = 0, x1 = 0, bottom = 0;
};

// A long operation of the viewer in two halves: `work` runs on any thread and touches no
// state of the model (it counts its progress and polls for cancellation), `finish` runs on the
// user interface thread afterwards with the outcome. A cancelled job leaves the viewer as it
// was and no file behind.
struct ViewerJob {
    std::string title; // what the progress dialog says
    std::string unit;  // what work counts: "records" or "bytes"
    std::function<bool(WorkProgress&)> work;
    std::function<void(bool done, bool cancelled)> finish;
    // Runs both halves on this thread; the work's result.
    bool runHere();
};

// The graphical data viewer without its window: the viewer's graph engine (50 traces of 200
// columns), the plotted items and their legend entries, the current log read page by page
// (first record, zoom), gap markers and labels, zoom and scroll arithmetic, the live feed from
// the live engine's stream reader, the filtered view and the save operations. The window only
// draws (holding engineLock()) and routes input here.
//
// Threads: everything runs on the user interface thread except SetLiveValue and
// LiveSampleDone, which the stream reader calls. The engine and the state the feed touches are
// guarded by one lock; a sample is applied as a whole.
class CDataViewerModel : public LiveViewer {
public:
    static constexpr int MaxTraces = kViewerTraceCount;
    static constexpr int Columns = kViewerPointCount;
    static constexpr std::uint32_t InitialZoom = 9;
    static constexpr std::uint32_t MaxZoomOutFrom = 9999; // zooming out stops here
    static constexpr int ScrollPage = 20;                 // scroll units of one page
    static constexpr int RecordsPerScrollUnit = 10;       // columns per scroll unit
    static constexpr std::size_t MaxCaptionPath = 100;

    static constexpr const char* EmptyCaption = "Graphical Data Viewer";
    static constexpr const char* LiveCaption = "Live Data Viewer";
    static constexpr const char* ViewerItemsSection = "GraphicalDataViewerItems";
    static constexpr const char* ViewerScalesSection = "GraphicalDataViewerScales";
    static constexpr const char* ViewerSection = "GraphicalDataViewer";
    static constexpr const char* ClockTimeKey = "ClockTime";

    // `document` and `sampler` may be null. The viewer registers with the live engine, which
    // feeds it while live viewing runs.
    CDataViewerModel(ItemSource* document, LiveSampler* sampler);
    ~CDataViewerModel() override;
    CDataViewerModel(const CDataViewerModel&) = delete;
    CDataViewerModel& operator=(const CDataViewerModel&) = delete;

    // --- legend -------------------------------------------------------------------------------
    // Reads the plotted items (0 < DefLogState <= data level, at most 50) with their trace
    // attributes and legend states and sets up the engine's traces. False without a document
    // or without [DataItems] (no traces then).
    bool BuildLegend();
    const std::vector<ViewerTrace>& traces() const { return traces_; }
    // A legend button: the trace's visibility, stored in the settings.
    void SetTraceShown(int trace, bool shown);
    // The trace's scale, stored in the settings.
    void SetTraceScale(int trace, ViewerScale scale);
    // The range of a trace on its own scale in the item's units ("0 .. 8000"); empty on the
    // shared scale.
    std::string ScaleText(int trace);

    // --- logs ---------------------------------------------------------------------------------
    // The "Open Log File" command after its dialog: closes the current log, opens `path`,
    // zooms so that the whole log fits the page and shows its start. False (viewer empty) when
    // the file is no data log.
    bool OpenLogFile(const std::string& path);
    // Opens a log as the current file (the filtered file stays). Stops the live feed.
    bool OpenLog(const std::string& path);
    // Closes the current log and deletes the filtered temporary file.
    void CloseLog();
    // Loads the page (first record, zoom) into the engine.
    void ShowPage();
    // +1 zooms out, -1 in; the record at `anchorColumn` (the page's middle unless given: the
    // pointer's or the cursor's column) stays where it is.
    void Zoom(int step, float anchorColumn = Columns / 2);
    // The whole log on one page, however long (beyond the widest zoom steps reach).
    void FitWholeLog();
    // Shows the records drawn from column `from` to column `to` (either order) across the
    // page: a time range dragged out on the graph. False when nothing changed.
    bool ZoomToColumns(float from, float to);
    // Back to the page before the last FitWholeLog or ZoomToColumns; false when none.
    bool ZoomBack();
    bool canZoomBack() const { return !zoomHistory_.empty(); }
    // The page's column at client x, with the scale of the last drawing (fractional).
    float ColumnAt(int x);
    void Scroll(ViewerScroll action, int position = 0);
    // The viewer's keys (the graph engine's key codes): Page Up / Page Down scroll a page,
    // Left / Right a line, Up zooms in, Down out. False for other keys.
    bool HandleKey(int key);
    // The mouse wheel: a turn towards the user (negative delta) zooms out, away zooms in.
    // The zoom keeps the record at `anchorColumn` (the pointer's column) in place.
    void HandleWheel(int delta, float anchorColumn = Columns / 2);
    void ViewLiveData();
    // The filter dialog closed: with OK (`accepted`) the log is shown filtered by `options`,
    // with Cancel unfiltered.
    void ApplyFilter(bool accepted, const LogFilter::Options& options);
    // The filter dialog's OK as a job: the filtered copy is written by the work, the view
    // changes to it in the finish (a failed copy: empty under the filtered caption).
    ViewerJob FilterJob(const LogFilter::Options& options);
    // Writes the filtered copy of the current log to `target`, or to a new temporary file when
    // `target` is empty (then remembered as the filtered file). A named target becomes the
    // current path.
    bool WriteFilteredLog(const std::string& target = {});

    // --- time format -----------------------------------------------------------------------
    // Log times as seconds ("%.2f", the default) or as a clock: "m:ss.cc" below an hour,
    // "h:mm:ss" from an hour on (the column labels hold 8 characters); kept in the settings.
    void SetClockTime(bool on);
    bool clockTime() const { return clockTime_; }
    // `seconds` as the column labels show them.
    std::string TimeLabel(double seconds) const;

    // --- background summary -------------------------------------------------------------------
    // Each log shown is read once beside the user interface: the whole time line and the
    // spans of the shown items, so that a page at any zoom draws every excursion. Until the
    // pass ends, columns of more than DirectSpan records draw their plotted sample only.
    static constexpr std::uint64_t DirectSpan = 64;
    // Asked on the worker thread when a pass has finished; the window then calls
    // AdoptSummary on its own thread.
    void setSummaryNotice(std::function<void()> notice) { summaryNotice_ = std::move(notice); }
    // Takes a finished pass over the current log: the time line completes and the page is
    // shown again. False when none is ready.
    bool AdoptSummary();
    // Waits for the running pass and adopts it; false when there was none to adopt.
    bool WaitForSummary();
    // How far the running pass has come, 0 to 1; negative when none runs (or it has ended).
    double SummaryProgress() const;
    // The adopted pass over the current log; null before.
    const LogSummary* summary() const { return summary_.get(); }
    const LogTimeline& timeline() const { return timeline_; }

    // --- vertical cursor ----------------------------------------------------------------------
    // Places the cursor on the column nearest client x (the record drawn there, or the live
    // column). False when nothing is shown.
    bool PlaceCursor(int x);
    // Moves the cursor `step` records (live: columns), within the log; the page scrolls so that
    // it stays in view. False when no cursor is placed.
    bool MoveCursor(int step);
    void ClearCursor() { cursorPlaced_ = false; }
    bool cursorPlaced() const { return cursorPlaced_; }
    // The record under the cursor (log views).
    std::uint64_t cursorRecord() const { return cursorRecord_; }
    // The cursor's column on the page, fractional between columns when zoomed out; negative
    // when no cursor is placed or it lies off the page.
    float CursorColumn() const;
    CursorReadout ReadCursor();

    // --- saving -------------------------------------------------------------------------------
    std::string ProposedCsvName() const;
    std::string ProposedCopyName(bool filteredOnly) const;
    // CSV export of the filtered file (when `filteredOnly` and one exists) or the current log.
    bool SaveCsv(const std::string& target, bool filteredOnly);
    // A copy in log format; see the rules for which path becomes current.
    bool SaveCopy(const std::string& target, bool filteredOnly);
    // The message of a SaveCsv or SaveCopy that gave false: `error` is the errno the failed
    // write left (0: none known); a CSV target that is the log itself says so.
    static constexpr const char* SaveFailedCaption = "Save Data Log Error:";
    std::string SaveFailedText(const std::string& target, bool filteredOnly, int error) const;
    // The two saves as jobs; SaveCsv and SaveCopy run them here.
    // `timeColumn`: elapsed seconds as the first column.
    ViewerJob SaveCsvJob(const std::string& target, bool filteredOnly, bool timeColumn = false);
    ViewerJob SaveCopyJob(const std::string& target, bool filteredOnly);

    // --- state for the window -----------------------------------------------------------------
    ViewerMode mode() const;
    std::string caption() const;
    bool saveEnabled() const { return saveEnabled_; }
    bool viewLiveEnabled() const { return viewLiveEnabled_; }
    const std::string& path() const { return path_; }
    const std::string& filteredPath() const { return filteredPath_; }
    std::uint64_t recordCount() const { return log_.recordCount(); }
    std::uint64_t firstRecord() const { return firstRecord_; }
    std::uint32_t zoom() const { return zoom_; }
    // Scroll range 0 .. scrollLimit() (a limit below 0: nothing to scroll) and position.
    std::int64_t scrollLimit() const { return scrollLimit_; }
    std::int64_t scrollPosition() const { return scrollPosition_; }
    bool filterOn() const { return filterOn_; }
    std::uint64_t liveSampleCount() const;

    // The engine, for drawing and pointer input while the lock is held.
    std::unique_lock<std::mutex> engineLock() { return std::unique_lock(engineMutex_); }
    CGraphEngine& engine() { return engine_; }
    // Asked (on the reader thread) after a live sample: the window posts itself a repaint.
    void setRepaintRequest(std::function<void()> request) { repaint_ = std::move(request); }

    // --- LiveViewer (reader thread) -----------------------------------------------------------
    bool SetLiveValue(int trace, float value, bool missing) override;
    void LiveSampleDone() override;
    // Marks the column of the next live sample as following a gap (user interface thread).
    void LiveStreamGap() override;

private:
    // Starts a pass over the current log unless one covering the shown items ran or runs.
    void ensureSummary();
    // Cancels and joins a running pass; a finished one not yet adopted is dropped.
    void stopSummary();
    // The spans of the shown traces over records [begin, end) of the current log.
    void columnRanges(std::uint64_t begin, std::uint64_t end, std::vector<GraphRange>& ranges);
    // Gives the engine every trace's scale; the engine lock is held.
    void applyScales();
    void resetScroll();
    void setScrollRange();
    void fitWholeLog();
    // The whole log fitted and its first page shown (no points without a log).
    void showWholeLog();
    // Appends a value (times the trace's multiplier) to a trace; the engine lock is held.
    void plotValue(int trace, float value, bool missing);
    // Live column labels from `start` in steps of a tenth; the engine lock is held.
    void labelLiveColumns(double start);
    void deleteFilteredFile();
    void setMode(ViewerMode mode);
    // Sets the gap markers of the live columns from liveGaps_; the engine lock is held.
    void markLiveGaps();
    std::string logCaption(bool filtered) const;
    // The number of live columns holding samples; the engine lock is held.
    int liveColumns() const;
    // The live sample shown in column 0; the engine lock is held.
    std::uint64_t firstLiveSample() const;
    CursorReadout readLogCursor();
    CursorReadout readLiveCursor();

    ItemSource* document_;
    LiveSampler* sampler_;
    CGraphEngine engine_;
    mutable std::mutex engineMutex_;
    std::unique_ptr<RecordFormula> formula_; // page loading (user interface thread)

    std::vector<ViewerTrace> traces_;
    std::vector<PlottedItem> plotted_; // by trace
    std::vector<std::uint8_t> spanBuffer_;
    LogFile log_;
    LogTimeline timeline_;
    std::string path_;
    std::string filteredPath_;
    std::uint64_t firstRecord_ = 0;
    std::uint32_t zoom_ = InitialZoom;
    struct Page {
        std::uint64_t first;
        std::uint32_t zoom;
    };
    std::vector<Page> zoomHistory_; // for ZoomBack, newest last
    void showAt(std::uint64_t first, std::uint32_t zoom);
    std::int64_t scrollLimit_ = 0;
    std::int64_t scrollPosition_ = 0;
    bool filterOn_ = false;
    bool clockTime_ = false;
    LogFilter::Slots slots_{};
    bool saveEnabled_ = false;
    bool viewLiveEnabled_ = true;
    std::string caption_ = EmptyCaption;
    bool cursorPlaced_ = false;
    std::uint64_t cursorRecord_ = 0; // log views
    std::uint64_t cursorSample_ = 0; // live view: the sample under the cursor
    // Live view: the time shown for cursorTimeSample_ (read from the labels when first shown).
    std::string cursorTime_;
    std::uint64_t cursorTimeSample_ = 0;

    // Guarded by engineMutex_.
    ViewerMode mode_ = ViewerMode::Empty;
    std::uint64_t liveSampleCount_ = 0;
    std::vector<std::uint64_t> liveGaps_; // live samples that follow a gap, oldest first
    bool liveGapPending_ = false;
    std::array<float, MaxTraces> multipliers_{};

    // The sample being fed (reader thread only).
    std::array<float, MaxTraces> pendingValue_{};
    std::bitset<MaxTraces> pendingSet_;
    std::bitset<MaxTraces> pendingMissing_;
    std::function<void()> repaint_;

    // The background pass. summaryThread_ runs LogSummary::build for summaryPath_ and leaves
    // its result in finished_ (guarded by summaryMutex_).
    std::thread summaryThread_;
    std::unique_ptr<WorkProgress> summaryProgress_;
    std::mutex summaryMutex_;
    std::unique_ptr<LogSummary> finished_;
    std::string summaryPath_;
    std::vector<int> summaryTraces_;
    std::unique_ptr<LogSummary> summary_;
    std::function<void()> summaryNotice_;
};
