#pragma once

#include "comm/xcu_monitor.h"
#include "formula/formulaparser.h"
#include "items/dataitems.h"
#include "live/liveconsumers.h"
#include "live/livelimits.h"
#include "live/readersnapshot.h"
#include "log/logwriter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ControllerIdentifier;
class LiveDocument;
class Notifier;
class RecordFormula;
class TimerService;

// The live data engine over the controller monitor: the data items of the definition,
// refreshed on every tick of the sampling timer by polling one item (NVM types 0 to 2) or from
// the live frames the controller streams (types 3 and above) and delivered as texts to one
// receiver (the dashboard); the data log; the feed of the live data viewer and the fault
// display; the reconnection while no controller answers; suspend.
//
// Threads: everything runs on the main thread except process_frame, which the monitor's
// stream reader calls for every accepted type-30 frame. It shares with the main thread:
//   viewerMutex_    the live viewer pointer, held while a sample is fed to the viewer;
//   snapshotMutex_  the pointer to the reader's snapshot, taken alone and briefly;
//   logMutex_       the data log, taken alone;
// and atomics (logging switch, viewer tick sum, withheld values). The reader computes from its
// ReaderSnapshot (copies the main thread publishes on load and on every streaming tick where
// the document's variables or tables changed), never from the document, and never calls the
// notifier. logMutex_ and snapshotMutex_ are never held with another lock of the sampler, and
// the monitor holds none of its own locks while it calls process_frame. The viewer's own lock (its
// graph engine) is taken by the viewer inside SetLiveValue/LiveSampleDone, so it always comes after
// viewerMutex_.
class LiveSampler : private FrameSink, private ConnectionListener {
public:
    // Drives `monitor` (which must outlive the sampler) with `timer` (may be null: no ticks).
    // `notifier` shows formula errors (may be null). While the controller is not connected the
    // timer runs at the reconnection period from the start.
    LiveSampler(CXCU_Monitor& monitor, TimerService* timer, Notifier* notifier);
    ~LiveSampler() override;
    LiveSampler(const LiveSampler&) = delete;
    LiveSampler& operator=(const LiveSampler&) = delete;

    CXCU_Monitor& monitor() { return monitor_; }
    // Who identifies the controller on reconnection (null: a reconnection finds it at once).
    void attach_identifier(ControllerIdentifier* identifier) { identifier_ = identifier; }

    // --- data items (main thread) ------------------------------------------------------------
    // Reads the data items of the document's definition, creates the data log when the logging
    // switch is on, registers `callback` as receiver 1, starts the stream (NVM type above 2) and
    // the timer. 0 without a document or without a [DataItems] section.
    int load_data_items(LiveDocument* document, DataReceiver callback);
    // Forgets receiver `receiverIndex` and the items, closes the data log (logging switch 0),
    // stops the stream.
    void unload_data_items(int receiverIndex);
    const std::vector<DataItem>& data_items() const { return items_; }
    int item_count() const { return static_cast<int>(items_.size()); }
    int dashboard_count() const { return dashboardCount_; }
    int log_count() const { return logCount_; }
    int current_item() const { return currentItem_; }
    // Data items shown on the dashboard or logged; with any, a connection sets the timer to the
    // dashboard update period.
    void set_active_item_counts(int shown, int logged);
    int dashboard_update_period() const { return dashboardUpdatePeriod_; }
    void set_dashboard_update_period(int ms) { dashboardUpdatePeriod_ = ms; }

    // --- data log ----------------------------------------------------------------------------
    // 1 while data logging is wanted; takes effect at the next load_data_items.
    void set_logging_switch(int on) { loggingSwitch_ = on; }
    int logging_switch() const { return loggingSwitch_; }
    // Name of the next data log; empty: the live log name from the document's title.
    void set_log_file_name(std::string name) { logFileName_ = std::move(name); }
    // Folder of the logs named from the title; empty: the working directory.
    void set_log_directory(std::string directory) { logDirectory_ = std::move(directory); }
    // Path of the open data log, empty when none.
    std::string log_file_path() const;
    // Where the live stream was lost while the current data log was written, in seconds since
    // the log was created (the arrival of its last record before each loss). Each loss is also
    // shown as status text (LogStreamLostFormat).
    const std::vector<double>& log_stream_losses() const { return logStreamLosses_; }
    static constexpr const char* LogStreamLostFormat = "Data log: live stream lost at %.2f s";
    // A record that could not be written (full disk, file size limit, device gone) ends the
    // data log: the next tick (or the unload) closes it, keeping the records before, turns the
    // logging switch off and shows LogWriteFailure::text() as a message under this caption and
    // as status text. What the failed write left, until the next log is created.
    static constexpr const char* LogWriteFailedCaption = "Data Log Write Error:";
    const std::optional<LogWriteFailure>& log_write_failure() const { return logWriteFailure_; }

    // --- consumers ---------------------------------------------------------------------------
    // The live viewer (may be null). After the call the reader no longer uses the previous one.
    void set_live_viewer(LiveViewer* viewer);
    // 0xFFFF: the viewer is not fed; 0: feeding starts.
    void set_viewer_tick_sum(int sum) { viewerTickSum_ = sum; }
    int viewer_tick_sum() const { return viewerTickSum_; }
    void set_fault_display(FaultDisplay* display) { faultDisplay_ = display; }
    // While set, no value is decoded: ticks send ValuesWithheldSlot instead of the items (and a
    // polled controller is only identified, to notice it going), the viewer and the fault
    // display are not fed. The document sets it while its definition is not the controller's.
    void withhold_values(bool withhold) { withheld_ = withhold; }
    bool values_withheld() const { return withheld_; }

    // --- sampling timer ----------------------------------------------------------------------
    // The timer callback: one tick unless the monitor's sampling gate is closed or a tick is
    // running.
    void on_sampling_timer();
    // Power broadcast: on events 0 (query suspend) and 4 (suspend) the timer runs at 2000 ms
    // and the link is closed; the next tick finds the controller gone.
    void power_suspend(int event);

protected:
    virtual void sampling_tick();

private:
    // FrameSink (reader thread): feeds the viewer and the data log from `frames`, the buffer
    // as it stood when the frame was stored.
    void process_frame(const LiveFrameBuffer& frames) override;
    // ConnectionListener: the timer follows the connection.
    void connection_changed(int connected) override;

    void reconnect();
    void polling_step();
    void streaming_update();
    void reset_polling_state();
    // Delivers one receiver call to receiver 1, when there is one.
    void deliver(int slot, const char* text, const float* value);
    void create_data_log(LiveDocument& document);
    // The stream was found lost: while a data log is written, the loss is noted and shown.
    void note_log_stream_loss();
    // When the reader's last append failed: ends the log as log_write_failure() says.
    void end_failed_log();
    bool has_active_items() const { return shownItems_ > 0 || loggedItems_ > 0; }
    void restart_timer(int periodMs);
    // Publishes a new reader snapshot of the document's variables and tables and the logged
    // items (none without items); refresh_snapshot only when the variables or tables changed.
    // Main thread.
    void publish_snapshot();
    void refresh_snapshot();
    std::shared_ptr<ReaderSnapshot> current_snapshot();

    CXCU_Monitor& monitor_;
    TimerService* timer_ = nullptr;
    Notifier* notifier_ = nullptr;
    ControllerIdentifier* identifier_ = nullptr;

    int dashboardUpdatePeriod_ = LiveLimits::DefaultDashboardUpdatePeriodMs;
    int shownItems_ = 0;
    int loggedItems_ = 0;
    bool tickRunning_ = false;

    LiveDocument* liveDocument_ = nullptr;
    std::vector<DataItem> items_; // main thread
    // The reader's copy of what its formulas read, replaced (never changed) by the main thread
    // under snapshotMutex_, which guards only the pointer.
    std::mutex snapshotMutex_;
    std::shared_ptr<ReaderSnapshot> snapshot_;
    CFormulaParser mainParser_;
    int dashboardCount_ = 0;
    int logCount_ = 0;
    int currentItem_ = 0;
    std::array<DataReceiver, LiveLimits::ReceiverCount> receivers_;

    std::atomic<int> loggingSwitch_{0};
    std::string logFileName_;
    std::string logDirectory_;
    mutable std::mutex logMutex_;
    LogWriter log_;
    // Guarded by logMutex_: when the log was created, and when its last record came (none: -1).
    std::chrono::steady_clock::time_point logCreated_{};
    std::chrono::steady_clock::duration lastRecordAt_{-1};
    std::vector<double> logStreamLosses_;            // main thread
    std::optional<LogWriteFailure> logWriteFailure_; // main thread

    std::mutex viewerMutex_;
    LiveViewer* liveViewer_ = nullptr;
    std::atomic<int> viewerTickSum_{LiveLimits::ViewerNotFed};
    FaultDisplay* faultDisplay_ = nullptr;
    std::atomic<bool> withheld_{false};
};
