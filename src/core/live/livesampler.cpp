#include "live/livesampler.h"

#include "base/notifier.h"
#include "base/timerservice.h"
#include "comm/monitorwire.h"
#include "definition/definitiontext.h"
#include "items/itemtext.h"
#include "items/recordformula.h"
#include "live/livedocument.h"
#include "log/logformat.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

using namespace LiveLimits;
using ItemLimits::NoSlot;
constexpr int NoValue = CXCU_Monitor::NoValue;

namespace {

// How long the line is left to go quiet after a stop command before it is purged: a frame
// under way at 9600 baud takes 67 ms.
constexpr auto StopSettleTime = std::chrono::milliseconds(100);

// The crosshair slot of a mode: X, Y and (streaming only) B, either case; 0 for none.
int crosshairSlot(const std::string& mode, bool allowB) {
    switch (mode.empty() ? '\0' : mode.front()) {
    case 'X':
    case 'x':
        return CrosshairXSlot;
    case 'Y':
    case 'y':
        return CrosshairYSlot;
    case 'B':
    case 'b':
        return allowB ? CrosshairBSlot : 0;
    default:
        return 0;
    }
}

// A substituted formula's value, simplified; the parser shows its own errors.
double evaluate(CFormulaParser& parser, const std::string& formula, double x) {
    int errorPosition = 0;
    std::string errorText;
    return parser.Evaluate(formula, x, errorPosition, errorText, true);
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

} // namespace

// --- timer and connection --------------------------------------------------------------------

LiveSampler::LiveSampler(CXCU_Monitor& monitor, TimerService* timer, Notifier* notifier)
    : monitor_(monitor), timer_(timer), notifier_(notifier), mainParser_(notifier) {
    monitor_.set_frame_sink(this);
    monitor_.set_connection_listener(this);
    if (!monitor_.connected())
        restart_timer(ReconnectPeriodMs);
}

LiveSampler::~LiveSampler() {
    if (timer_ != nullptr)
        timer_->stop();
    monitor_.end_reader(); // the reader calls process_frame until it has ended
    monitor_.set_frame_sink(nullptr);
    monitor_.set_connection_listener(nullptr);
}

void LiveSampler::restart_timer(int periodMs) {
    if (timer_ == nullptr)
        return;
    timer_->stop();
    timer_->start(periodMs, [this] { on_sampling_timer(); });
}

void LiveSampler::connection_changed(int connected) {
    if (connected == 0)
        restart_timer(ReconnectPeriodMs);
    else if (has_active_items())
        restart_timer(dashboardUpdatePeriod_);
    // The receiver shows the state the status bar shows, at once: no tick runs while a
    // transfer holds the link.
    if (!items_.empty())
        deliver(connected == 0 ? CommunicationLostSlot : ConnectionFoundSlot, nullptr, nullptr);
}

void LiveSampler::set_active_item_counts(int shown, int logged) {
    shownItems_ = shown;
    loggedItems_ = logged;
}

void LiveSampler::on_sampling_timer() {
    if (tickRunning_ || !monitor_.sampling_gate_open())
        return;
    tickRunning_ = true;
    sampling_tick();
    tickRunning_ = false;
}

// --- loading and unloading ------------------------------------------------------------------

void LiveSampler::create_data_log(LiveDocument& document) {
    std::string name = logFileName_;
    if (name.empty())
        name = (logDirectory_.empty() ? "" : logDirectory_ + "/") +
               LogFormat::liveLogName(document.GetTitle(), localNow());
    std::lock_guard lock(logMutex_);
    logStreamLosses_.clear();
    logWriteFailure_.reset();
    logCreated_ = std::chrono::steady_clock::now();
    lastRecordAt_ = std::chrono::steady_clock::duration(-1);
    if (!log_.create(name, document.DefinitionFileName()))
        loggingSwitch_ = 0; // no message: logging stays off until the next load
}

void LiveSampler::note_log_stream_loss() {
    double seconds = 0.0;
    {
        std::lock_guard lock(logMutex_);
        if (!log_.isOpen())
            return;
        if (lastRecordAt_.count() >= 0)
            seconds = std::chrono::duration<double>(lastRecordAt_).count();
    }
    logStreamLosses_.push_back(seconds);
    if (notifier_ == nullptr)
        return;
    char text[96];
    std::snprintf(text, sizeof text, LogStreamLostFormat, seconds);
    notifier_->status(text);
}

void LiveSampler::end_failed_log() {
    {
        std::lock_guard lock(logMutex_);
        if (!log_.isOpen() || !log_.failed())
            return;
        logWriteFailure_ = log_.failure();
        log_.close();
        loggingSwitch_ = 0;
    }
    const std::string text = logWriteFailure_->text();
    if (notifier_ != nullptr) {
        notifier_->status(text);
        notifier_->message(text, LogWriteFailedCaption, MessageIcon::Error, MessageButtons::Ok);
    }
}

int LiveSampler::load_data_items(LiveDocument* document, DataReceiver callback) {
    items_.clear();
    publish_snapshot();
    dashboardCount_ = logCount_ = 0;
    currentItem_ = 0;
    set_active_item_counts(0, 0);
    if (document == nullptr)
        return 0;
    DefinitionText& definition = document->definition();
    if (!definition.FindSection("[DataItems]")) {
        loggingSwitch_ = 0;
        return 0;
    }
    liveDocument_ = document;
    std::int32_t period = DefaultDashboardUpdatePeriodMs;
    definition.ReadEntryInt("DashboardUpdatePeriod", period, SectionHeadScope,
                            DefaultDashboardUpdatePeriodMs);
    dashboardUpdatePeriod_ = period > 0 ? period : DefaultDashboardUpdatePeriodMs;

    if (loggingSwitch_ > 0)
        create_data_log(*document);

    std::vector<DataItem> items =
        ReadMonitorDataItems(definition, document->settings(), document->dataLevel());
    RecordFormula formula(document->variables(), document->tables());
    // The reader thread computes logged items for the viewer; an item that needs the
    // controller's memory or names an unknown variable (its message shows here, once) cannot be
    // computed there and reaches the viewer as missing.
    const LiveFrameBuffer zeros{};
    for (DataItem& item : items) {
        if (item.dashboardSlot >= 0)
            ++dashboardCount_;
        if (item.logged()) {
            ++logCount_;
            item.feedsViewer = formula.Compute(item.formula, zeros).raw != NoValue;
        }
    }
    items_ = std::move(items);
    publish_snapshot();
    set_active_item_counts(dashboardCount_, logCount_);

    receivers_[DashboardReceiver] = std::move(callback);
    if (timer_ != nullptr)
        timer_->stop();
    // A data log is written at the full frame rate, whether or not the controller answers yet.
    const int rate = logCount_ > 0 && loggingSwitch_ > 0 ? LoggingStreamRate : NormalStreamRate;
    monitor_.set_stream_parameters(rate, StreamMode);
    if (!monitor_.connected()) {
        restart_timer(ReconnectPeriodMs);
    } else {
        if (monitor_.nvm_type() > 2)
            monitor_.start_stream(rate, StreamMode);
        restart_timer(LoadedPeriodMs);
    }
    return 1;
}

void LiveSampler::unload_data_items(int receiverIndex) {
    if (receiverIndex >= 0 && receiverIndex < ReceiverCount)
        receivers_[static_cast<std::size_t>(receiverIndex)] = nullptr;
    end_failed_log();
    {
        std::lock_guard lock(logMutex_);
        if (log_.isOpen()) {
            log_.close();
            loggingSwitch_ = 0;
        }
    }
    items_.clear();
    publish_snapshot();
    dashboardCount_ = logCount_ = 0;
    currentItem_ = 0;
    set_active_item_counts(0, 0);
    if (monitor_.nvm_type() > 2)
        monitor_.stop_stream();
}

std::string LiveSampler::log_file_path() const {
    std::lock_guard lock(logMutex_);
    return log_.path();
}

void LiveSampler::set_live_viewer(LiveViewer* viewer) {
    std::lock_guard lock(viewerMutex_);
    liveViewer_ = viewer;
}

void LiveSampler::power_suspend(int event) {
    if (event != 0 && event != 4)
        return;
    restart_timer(SuspendPeriodMs);
    monitor_.end_reader(); // the reader must not read a link that is being closed
    monitor_.link().Close();
    // What the reader would find on the closed link: no frames. The next tick takes the
    // stream as lost; a polled item's read fails by itself.
    if (monitor_.nvm_type() > 2)
        monitor_.set_stream_lost(true);
}

// --- the sampling tick --------------------------------------------------------------------------

void LiveSampler::deliver(int slot, const char* text, const float* value) {
    const DataReceiver& receiver = receivers_[DashboardReceiver];
    if (receiver)
        receiver(slot, text, value);
}

void LiveSampler::reset_polling_state() {
    for (DataItem& item : items_)
        item.tickCounter = item.numTicks;
    currentItem_ = static_cast<int>(items_.size()) - 1;
    monitor_.set_stream_lost(false);
}

void LiveSampler::sampling_tick() {
    end_failed_log();
    if (!monitor_.connected()) {
        reconnect();
        return;
    }
    if (monitor_.nvm_type() > 2 && monitor_.stream_lost()) {
        reset_polling_state();
        monitor_.set_connected(0, monitor_.take_notify_on_stream_loss());
        note_log_stream_loss(); // after the disconnection, so that its text stays in view
        {
            std::lock_guard lock(viewerMutex_);
            if (liveViewer_ != nullptr)
                liveViewer_->LiveStreamGap();
        }
        return;
    }
    if (!receivers_[DashboardReceiver] || items_.empty()) {
        // Identification notices a controller change. A running stream already shows that the
        // controller is there (a change would end it), and commands would cross its frames.
        if (identifier_ != nullptr && !monitor_.stream_reader_running())
            identifier_->IdentifyController();
        return;
    }
    if (withheld_) {
        deliver(ValuesWithheldSlot, nullptr, nullptr);
        if (monitor_.nvm_type() <= 2 && identifier_ != nullptr)
            identifier_->IdentifyController();
        return;
    }
    if (monitor_.nvm_type() > 2)
        streaming_update();
    else
        polling_step();
}

void LiveSampler::reconnect() {
    monitor_.end_reader(); // nothing may read the link while it is reopened
    monitor_.purge();
    std::string ignored;
    monitor_.reopen(ignored, 9600);
    const bool streams = monitor_.nvm_type() > 2;
    if (streams) {
        // A controller that still streams (the link was closed under it, or its frames lost
        // their place) would answer the identification with frames: it is stopped first and
        // the frames under way are dropped with the purge.
        monitor_.link().Write(MonitorWire::StopStream, MonitorWire::StopStreamBytes);
        std::this_thread::sleep_for(StopSettleTime);
    }
    monitor_.purge();
    monitor_.set_stream_lost(false);
    if (identifier_ == nullptr || identifier_->IdentifyController()) {
        // The stream serves the loaded items; without any, the tick goes on identifying.
        if (streams && !items_.empty())
            monitor_.start_stream(monitor_.stream_rate(), monitor_.stream_mode());
    } else if (receivers_[DashboardReceiver] && streams && !items_.empty()) {
        deliver(CommunicationLostSlot, nullptr, nullptr);
    }
}

void LiveSampler::polling_step() {
    const int count = static_cast<int>(items_.size());
    const int start = std::clamp(currentItem_, 0, count - 1);
    int index = start;
    bool due = false;
    for (int visited = 0; visited < count; ++visited) {
        DataItem& item = items_[static_cast<std::size_t>(index)];
        if (++item.tickCounter >= item.numTicks) {
            due = true;
            break;
        }
        index = (index + 1) % count;
    }
    if (!due) {
        currentItem_ = start;
        return;
    }
    currentItem_ = index;
    // A copy: a receiver may change the items.
    const DataItem item = items_[static_cast<std::size_t>(index)];
    items_[static_cast<std::size_t>(index)].tickCounter = 0;
    int slot = item.dashboardSlot;
    std::string formula = item.formula;
    const int raw = liveDocument_->SubstituteReferences(formula, 0.0f, {});
    std::string text;
    double x = 0.0;
    if (raw == NoValue) {
        slot = CommunicationLostSlot;
        reset_polling_state();
    } else {
        x = evaluate(mainParser_, formula, 1.0);
        text = ItemText::Polled(item, raw, x);
    }
    if (slot > NoSlot)
        deliver(slot, text.c_str(), nullptr);
    if (slot == CommunicationLostSlot)
        return;
    if (!item.crosshairMode.empty()) {
        std::string crosshair = item.crosshairFormula;
        if (liveDocument_->SubstituteReferences(crosshair, 0.0f, {}) == NoValue) {
            reset_polling_state();
            deliver(CommunicationLostSlot, text.c_str(), nullptr);
            return;
        }
        const auto v = static_cast<float>(evaluate(mainParser_, crosshair, x));
        if (const int s = crosshairSlot(item.crosshairMode, false); s != 0)
            deliver(s, nullptr, &v);
    }
    if (!items_.empty())
        currentItem_ = (index + 1) % static_cast<int>(items_.size());
}

void LiveSampler::refresh_snapshot() {
    const std::shared_ptr<ReaderSnapshot> now = current_snapshot();
    if (now && liveDocument_ != nullptr &&
        now->shows(liveDocument_->variables(), liveDocument_->tables()))
        return;
    publish_snapshot();
}

void LiveSampler::publish_snapshot() {
    std::shared_ptr<ReaderSnapshot> next;
    if (liveDocument_ != nullptr && !items_.empty()) {
        const VariableTable& variables = liveDocument_->variables();
        const TableStore& tables = liveDocument_->tables();
        std::vector<DataItem> logged;
        for (const DataItem& item : items_)
            if (item.logged())
                logged.push_back(item);
        next = std::make_shared<ReaderSnapshot>(variables, tables, std::move(logged));
    }
    std::lock_guard lock(snapshotMutex_);
    snapshot_ = std::move(next);
}

std::shared_ptr<ReaderSnapshot> LiveSampler::current_snapshot() {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

void LiveSampler::streaming_update() {
    refresh_snapshot(); // the user may have changed what the formulas read
    deliver(CycleMarkerSlot, "F", nullptr);
    // One copy of the buffer for the whole update: no value combines bytes of two frames.
    const LiveFrameBuffer frames = monitor_.live_frames();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        currentItem_ = static_cast<int>(i);
        const DataItem item = items_[i]; // a receiver may change the items
        std::string formula = item.formula;
        const int raw = liveDocument_->SubstituteReferences(formula, 0.0f, frames);
        const double x = evaluate(mainParser_, formula, 1.0);
        const std::string text = ItemText::Streaming(item, raw, x);
        if (item.dashboardSlot > NoSlot)
            deliver(item.dashboardSlot, text.c_str(), nullptr);
        if (!item.crosshairMode.empty()) {
            std::string crosshair = item.crosshairFormula;
            liveDocument_->SubstituteReferences(crosshair, 0.0f, frames);
            const auto v = static_cast<float>(evaluate(mainParser_, crosshair, x));
            if (const int s = crosshairSlot(item.crosshairMode, true); s != 0)
                deliver(s, nullptr, &v);
        }
    }
    if (faultDisplay_ != nullptr)
        faultDisplay_->RefreshFaults(false);
    deliver(CycleMarkerSlot, "T", nullptr);
}

// --- the stream reader's frames ------------------------------------------------------------------

void LiveSampler::process_frame(const LiveFrameBuffer& frames) {
    int sum = viewerTickSum_.load();
    if (sum < ViewerNotFed && !withheld_) {
        std::lock_guard viewerLock(viewerMutex_);
        const int next = sum + monitor_.stream_rate();
        // The viewer may switch the feed off meanwhile: only a sum still unchanged moves on.
        const bool feed = next > ViewerFeedThreshold;
        if (liveViewer_ != nullptr &&
            viewerTickSum_.compare_exchange_strong(sum, feed ? 0 : next) && feed) {
            if (const std::shared_ptr<ReaderSnapshot> snapshot = current_snapshot()) {
                for (const DataItem& item : snapshot->items) {
                    if (!item.feedsViewer) {
                        liveViewer_->SetLiveValue(item.logSlot, 0.0f, true);
                        continue;
                    }
                    const RecordFormula::Value v =
                        snapshot->formula.Compute(item.formula, frames, 1.0, true);
                    liveViewer_->SetLiveValue(item.logSlot, static_cast<float>(v.x),
                                              ItemText::OutOfRange(item, v.raw));
                }
            }
            liveViewer_->LiveSampleDone();
        }
    }
    if (loggingSwitch_ > 0) {
        std::lock_guard lock(logMutex_);
        if (log_.isOpen()) {
            LogFormat::Record record;
            std::copy_n(frames.begin(), record.size(), record.begin());
            // A failed write ends the log; the main thread reports it (end_failed_log).
            if (log_.append(record))
                lastRecordAt_ = std::chrono::steady_clock::now() - logCreated_;
        }
    }
}
