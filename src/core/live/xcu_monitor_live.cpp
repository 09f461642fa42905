// The live data of the controller monitor: data items, the sampling tick with its polling and
// streaming methods and the reconnection, the stream reader's frames, the data log and the
// feed of the live viewer.

#include "comm/xcu_monitor.h"

#include "app/gdxdoc.h"
#include "comm/monitordocument.h"
#include "comm/monitorwire.h"
#include "live/itemtext.h"
#include "live/livelimits.h"
#include "live/recordformula.h"
#include "live/timerservice.h"
#include "log/logformat.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

using namespace LiveLimits;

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

// --- loading and unloading ------------------------------------------------------------------

void CXCU_Monitor::create_data_log(CGDXDoc& document) {
    const std::string name = logFileName_.empty()
                                 ? LogFormat::liveLogName(document.GetTitle(), localNow())
                                 : logFileName_;
    std::lock_guard lock(logMutex_);
    if (!log_.create(name, document.identity().definitionFileName))
        loggingSwitch_ = 0; // no message: logging stays off until the next load
}

int CXCU_Monitor::load_data_items(CGDXDoc* document, DataReceiver callback) {
    {
        std::lock_guard lock(itemsMutex_);
        items_.clear();
    }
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
    auto formula = std::make_unique<RecordFormula>(document->variables(), document->tables());
    // The reader thread computes logged items for the viewer; an item that needs the
    // controller's memory or names an unknown variable (its message shows here, once) cannot be
    // computed there and reaches the viewer as missing.
    const std::array<std::uint8_t, LiveFrameBufferBytes> zeros{};
    for (DataItem& item : items) {
        if (item.dashboardSlot >= 0)
            ++dashboardCount_;
        if (item.logged()) {
            ++logCount_;
            item.feedsViewer = formula->Compute(item.formula, zeros).raw != NoValue;
        }
    }
    {
        std::lock_guard lock(itemsMutex_);
        items_ = std::move(items);
        readerFormula_ = std::move(formula);
    }
    set_active_item_counts(dashboardCount_, logCount_);

    receivers_[DashboardReceiver] = std::move(callback);
    if (timer_ != nullptr)
        timer_->stop();
    // A data log is written at the full frame rate, whether or not the controller answers yet.
    const int rate = logCount_ > 0 && loggingSwitch_ > 0 ? LoggingStreamRate : NormalStreamRate;
    set_stream_parameters(rate, StreamMode);
    if (!connected_) {
        restart_timer(ReconnectPeriodMs);
    } else {
        if (nvmType_ > 2)
            start_stream(rate, StreamMode);
        restart_timer(LoadedPeriodMs);
    }
    return 1;
}

void CXCU_Monitor::unload_data_items(int receiverIndex) {
    if (receiverIndex >= 0 && receiverIndex < ReceiverCount)
        receivers_[static_cast<std::size_t>(receiverIndex)] = nullptr;
    {
        std::lock_guard lock(logMutex_);
        if (log_.isOpen()) {
            log_.close();
            loggingSwitch_ = 0;
        }
    }
    {
        std::lock_guard lock(itemsMutex_);
        items_.clear();
    }
    dashboardCount_ = logCount_ = 0;
    currentItem_ = 0;
    set_active_item_counts(0, 0);
    if (nvmType_ > 2)
        stop_stream();
}

std::string CXCU_Monitor::log_file_path() const {
    std::lock_guard lock(logMutex_);
    return log_.path();
}

void CXCU_Monitor::set_live_viewer(LiveViewer* viewer) {
    std::lock_guard lock(viewerMutex_);
    liveViewer_ = viewer;
}

void CXCU_Monitor::power_suspend(int event) {
    if (event != 0 && event != 4)
        return;
    restart_timer(SuspendPeriodMs);
    end_reader(); // the reader must not read a link that is being closed
    link_->Close();
    // What the reader would find on the closed link: no frames. The next tick takes the
    // stream as lost; a polled item's read fails by itself.
    if (nvmType_ > 2)
        missedFrames_ = MaxMissedFrames + 1;
}

void CXCU_Monitor::end_reader() {
    readerStop_ = true;
    if (reader_.joinable())
        reader_.join();
    readerDone_ = true;
}

// --- the sampling tick --------------------------------------------------------------------------

void CXCU_Monitor::deliver(int slot, const char* text, const float* value) {
    const DataReceiver& receiver = receivers_[DashboardReceiver];
    if (receiver)
        receiver(slot, text, value);
}

void CXCU_Monitor::reset_polling_state() {
    for (DataItem& item : items_)
        item.tickCounter = item.numTicks;
    currentItem_ = static_cast<int>(items_.size()) - 1;
    missedFrames_ = 0;
}

void CXCU_Monitor::sampling_tick() {
    if (!connected_) {
        reconnect();
        return;
    }
    if (nvmType_ > 2 && missedFrames_ > MaxMissedFrames) {
        // The stream is lost.
        reset_polling_state();
        set_connected(0, notifyOnStreamLoss_);
        notifyOnStreamLoss_ = true;
        return;
    }
    if (!receivers_[DashboardReceiver] || items_.empty()) {
        // Identification notices a controller change. A running stream already shows that the
        // controller is there (a change would end it), and commands would cross its frames.
        if (document_ != nullptr && !stream_reader_running())
            document_->IdentifyController();
        return;
    }
    if (nvmType_ > 2)
        streaming_update();
    else
        polling_step();
}

void CXCU_Monitor::reconnect() {
    end_reader(); // nothing may read the link while it is reopened
    purge();
    std::string ignored;
    reopen(ignored, 9600);
    if (nvmType_ > 2) {
        // A controller that still streams (the link was closed under it, or its frames lost
        // their place) would answer the identification with frames: it is stopped first and
        // the frames under way are dropped with the purge.
        link_->Write(MonitorWire::StopStream, 5);
        std::this_thread::sleep_for(StopSettleTime);
    }
    purge();
    missedFrames_ = 0;
    if (document_ == nullptr || document_->IdentifyController()) {
        if (nvmType_ > 2)
            start_stream(streamRate_, streamMode_);
    } else if (receivers_[DashboardReceiver] && nvmType_ > 2 && !items_.empty()) {
        deliver(CommunicationLostSlot, nullptr, nullptr);
    }
}

void CXCU_Monitor::polling_step() {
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
    const int raw = liveDocument_->SubstituteReferences(formula, 0.0f);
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
        if (liveDocument_->SubstituteReferences(crosshair, 0.0f) == NoValue) {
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

void CXCU_Monitor::streaming_update() {
    deliver(CycleMarkerSlot, "F", nullptr);
    // One copy of the buffer for the whole update: no value combines bytes of two frames.
    const std::array<std::uint8_t, LiveFrameBufferBytes> frames = live_frames();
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

// --- the stream reader --------------------------------------------------------------------------

bool CXCU_Monitor::read_frame() {
    std::array<std::uint8_t, LiveFrameBytes> frame{};
    auto readOne = [this](std::array<std::uint8_t, LiveFrameBytes>& into) {
        return link_->Read(reinterpret_cast<char*>(into.data()), LiveFrameBytes, true) ==
               LiveFrameBytes;
    };
    bool accepted = false;
    if (readOne(frame)) {
        const std::uint8_t type = frame[LiveFrameBytes - 1];
        if (type == 30) {
            bool repeated = false;
            {
                std::lock_guard lock(liveMutex_);
                repeated = std::memcmp(frame.data(), liveFrames_.data(), 4) == 0;
            }
            if (repeated) {
                // The controller sent this sample twice: take the frame after it instead, if
                // that is a new type-30 frame.
                std::array<std::uint8_t, LiveFrameBytes> next{};
                if (readOne(next) && next[LiveFrameBytes - 1] == 30) {
                    frame = next;
                    accepted = true;
                }
            } else {
                accepted = true;
            }
            if (accepted) {
                std::array<std::uint8_t, LiveFrameBufferBytes> snapshot;
                {
                    std::lock_guard lock(liveMutex_);
                    std::copy(frame.begin(), frame.end(), liveFrames_.begin());
                    snapshot = liveFrames_;
                }
                process_frame(snapshot);
            }
        } else {
            accepted = store_live_frame(frame);
        }
    }
    if (accepted) {
        missedFrames_ = 0;
        return true;
    }
    // After the stop command the first quiet read ends the reader; otherwise three do.
    return ++missedFrames_ <= MaxMissedFrames && !streamStopping_;
}

void CXCU_Monitor::process_frame(const std::array<std::uint8_t, LiveFrameBufferBytes>& frames) {
    int sum = viewerTickSum_.load();
    if (sum < ViewerNotFed) {
        std::lock_guard viewerLock(viewerMutex_);
        const int next = sum + streamRate_.load();
        // The viewer may switch the feed off meanwhile: only a sum still unchanged moves on.
        const bool feed = next > ViewerFeedThreshold;
        if (liveViewer_ != nullptr &&
            viewerTickSum_.compare_exchange_strong(sum, feed ? 0 : next) && feed) {
            {
                std::lock_guard itemsLock(itemsMutex_);
                for (const DataItem& item : items_) {
                    if (!item.logged())
                        continue;
                    if (!item.feedsViewer || !readerFormula_) {
                        liveViewer_->SetLiveValue(item.logSlot, 0.0f, true);
                        continue;
                    }
                    const RecordFormula::Value v =
                        readerFormula_->Compute(item.formula, frames, 1.0, true);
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
            log_.append(record);
        }
    }
}
