#pragma once

#include "comm/xcu_monitor.h"
#include "formula/formulaparser.h"
#include "items/dataitems.h"
#include "live/liveconsumers.h"
#include "live/livelimits.h"
#include "log/logwriter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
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
//   viewerMutex_  the live viewer pointer, held while a sample is fed to the viewer;
//   itemsMutex_   the item list and the reader's formula, taken inside viewerMutex_;
//   logMutex_     the data log, taken alone;
// and atomics (logging switch, viewer tick sum). Lock order: viewerMutex_ before itemsMutex_;
// logMutex_ is never held with another lock of the sampler, and the monitor holds none of its
// own locks while it calls process_frame. The viewer's own lock (its graph engine) is taken by
// the viewer inside SetLiveValue/LiveSampleDone, so it always comes after viewerMutex_.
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

    // --- consumers ---------------------------------------------------------------------------
    // The live viewer (may be null). After the call the reader no longer uses the previous one.
    void set_live_viewer(LiveViewer* viewer);
    // 0xFFFF: the viewer is not fed; 0: feeding starts.
    void set_viewer_tick_sum(int sum) { viewerTickSum_ = sum; }
    int viewer_tick_sum() const { return viewerTickSum_; }
    void set_fault_display(FaultDisplay* display) { faultDisplay_ = display; }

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
    bool has_active_items() const { return shownItems_ > 0 || loggedItems_ > 0; }
    void restart_timer(int periodMs);

    CXCU_Monitor& monitor_;
    TimerService* timer_ = nullptr;
    Notifier* notifier_ = nullptr;
    ControllerIdentifier* identifier_ = nullptr;

    int dashboardUpdatePeriod_ = LiveLimits::DefaultDashboardUpdatePeriodMs;
    int shownItems_ = 0;
    int loggedItems_ = 0;
    bool tickRunning_ = false;

    LiveDocument* liveDocument_ = nullptr;
    // items_ and readerFormula_ are written by the main thread under itemsMutex_; the reader
    // reads them under the same lock.
    std::vector<DataItem> items_;
    mutable std::mutex itemsMutex_;
    std::unique_ptr<RecordFormula> readerFormula_;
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
    std::vector<double> logStreamLosses_; // main thread

    std::mutex viewerMutex_;
    LiveViewer* liveViewer_ = nullptr;
    std::atomic<int> viewerTickSum_{LiveLimits::ViewerNotFed};
    FaultDisplay* faultDisplay_ = nullptr;
};
