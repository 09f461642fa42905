#pragma once

#include "comm/bytelink.h"
#include "formula/formulaparser.h"
#include "live/dataitems.h"
#include "live/liveconsumers.h"
#include "log/logwriter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CGDXDoc;
class MonitorDocument;
class RecordFormula;
class Notifier;
class TimerService;

// The four numbers a controller reports about itself.
struct ControllerIdentity {
    std::uint16_t productMajor = 0;
    std::uint16_t productMinor = 0;
    std::uint16_t firmwareMajor = 0;
    std::uint16_t firmwareMinor = 0;
};

// The PC side of the controller's monitor: byte and block access to the controller's RAM and
// NVM, flash buffer commands, identity, live stream control, and the connection state that
// the rest of the program shows and acts on. All traffic goes through one owned ByteLink.
//
// Command operations return 1 on success and 0 on failure (unless stated otherwise) and
// append their explanation to `errorText`. Hex texts are upper case.
//
// It also runs the live data: the data items of the definition, refreshed on every tick of
// the sampling timer by polling one item (NVM types 0 to 2) or from the live frames the
// controller streams (types 3 and above), delivered as texts to one receiver; the data log;
// the feed of the live data viewer; the reconnection while no controller answers.
//
// Threads: everything runs on the main thread except the stream reader, which reads the link
// while a stream runs, stores the frames, appends log records and feeds the live viewer;
// operations that send commands while a stream may run stop it and wait for the reader first.
// The reader shares only guarded state with the main thread: the live frame buffer, the data
// items it computes for the viewer, the log file and the viewer link, each under a lock of its
// own, and atomic counters.
class CXCU_Monitor {
public:
    static constexpr int NoValue = -1000; // "no value sent" / "no value read"
    static constexpr int LiveFrameBufferBytes = 256;
    static constexpr int LiveFrameBytes = 64;
    static constexpr int ReconnectPeriodMs = 1000;

    static constexpr const char* UndefinedNvmModeText =
        "Undefined NVM Addressing Mode Set in Monitor Module";
    static constexpr const char* UndefinedRamModeText =
        "Undefined RAM Addressing Mode Set in Monitor Module";
    static constexpr const char* DisconnectedText = "Controller Disconnected";

    // Takes the link (opening it at 9600 baud unless it is open already). `timer` and
    // `notifier` may be null. Starts in the not-connected state with the reconnection timer.
    explicit CXCU_Monitor(std::unique_ptr<ByteLink> link, TimerService* timer = nullptr,
                          Notifier* notifier = nullptr);
    virtual ~CXCU_Monitor();
    CXCU_Monitor(const CXCU_Monitor&) = delete;
    CXCU_Monitor& operator=(const CXCU_Monitor&) = delete;

    void attach_document(MonitorDocument* document) { document_ = document; }
    ByteLink& link() { return *link_; }

    // --- character commands -------------------------------------------------------------
    int send_char(char c, std::string& errorText);
    int send_cmd(char letter, const std::string& addressText, std::string& reply,
                 std::string& errorText);
    int send_data(bool confirm, const std::string& valueText, std::string& errorText);
    int read_wrt_cmd(char letter, const std::string& addressText, std::string& valueText,
                     std::string& errorText);
    int test_and_write_NVM(char letter, const std::string& addressText, std::string& valueText,
                           std::string& errorText);
    int read_NVM(char letter, int address, std::uint16_t& value, std::string& errorText);
    // value NoValue: a plain read; anything else is clamped to 0..255 and written.
    int ram_cmd(char letter, int address, int value, std::string& errorText);
    int ram_cmd_value(char letter, int address, int& value, std::string& errorText);
    int nvm_cmd(char letter, int address, int value, std::string& errorText);
    int eeprom_write_enable();
    int eeprom_write_disable();

    // 0 when no valid controller answered; else 1 plus the change bits (0x40/0x80 product
    // major grew/shrank, 0x10/0x20 product minor, 4/8 a firmware number). Each argument, when
    // given, holds the caller's value on entry and the controller's on return.
    int read_identity(std::uint16_t* productMajor, std::uint16_t* productMinor,
                      std::uint16_t* firmwareMajor, std::uint16_t* firmwareMinor);
    const ControllerIdentity& identity() const { return identity_; }
    // Why the last read_identity found no controller (empty after a success).
    const std::string& last_identity_error() const { return identityError_; }

    // --- flash and block commands ---------------------------------------------------------
    int flash_to_buffer(int block, int count, std::string& errorText); // 0 ok, 1 failed
    int buffer_to_flash(int block, int count, std::string& errorText); // 0 ok, 1 or 0xFF
    // 0, or 0x1000 / 0x2000 / 0xF000. Stores destination[first .. first + n]; a destination
    // too small for that range is refused (0x1000) before anything is sent.
    int block_read(std::span<std::uint8_t> destination, int first, int ramAddress, int count,
                   std::string& progressText);
    // 0, or 1 (wrong echo, no final 'c') / 0xFF (time-out, too many bytes, source too small).
    int block_write(std::span<const std::uint8_t> source, int first, int ramAddress, int count,
                    int nvmType, std::string& progressText);

    // --- live stream ------------------------------------------------------------------------
    int start_stream(int rate, int mode);
    // Sends the stop command and waits for the reader, which drains the frames still under
    // way and ends at the first quiet read.
    void stop_stream();
    // Waits up to 1.5 s for the reader to end by itself, then has it end after its current
    // read; no reader runs afterwards.
    void wait_stream_end();
    // The live-data engine installs the reader body: one call reads one frame and returns
    // false when the stream has ended. start_stream runs it on a worker thread.
    void set_stream_reader(std::function<bool()> readFrame);
    bool stream_reader_running() const;
    void set_stream_parameters(int rate, int mode);
    int stream_rate() const { return streamRate_; }
    int stream_mode() const { return streamMode_; }

    // --- RAM names and live values ------------------------------------------------------------
    static int ram_address_of(std::string_view name); // 0: not found
    int read_ram_by_name(std::string_view name);      // low 16 bits; 0xFC18 after a failure
    // A live value by name: from `record` (a log record) when given, else from the live
    // frame buffer. 0 when the value does not lie inside the bytes.
    std::int32_t frame_value(std::string_view name, bool isSigned,
                             std::span<const std::uint8_t> record = {}) const;
    // The same decoding on any bytes (a log record without a monitor): LiveAddress width and
    // offset, little-endian, sign-extended when asked; 0 when the value does not lie inside.
    static std::int32_t live_value_in(std::string_view name, bool isSigned,
                                      std::span<const std::uint8_t> bytes);
    // Stores a received 64-byte frame at the place of its type (byte 63: 30, 45, 60, 75).
    bool store_live_frame(std::span<const std::uint8_t> frame);
    std::array<std::uint8_t, LiveFrameBufferBytes> live_frames() const;

    // --- live data (main thread unless noted) ------------------------------------------------
    // Reads the data items of the document's definition, creates the data log when the logging
    // switch is on, registers `callback` as receiver 1, starts the stream (NVM type above 2) and
    // the timer. 0 without a document or without a [DataItems] section.
    int load_data_items(CGDXDoc* document, DataReceiver callback);
    // Forgets receiver `receiverIndex` and the items, closes the data log (logging switch 0),
    // stops the stream.
    void unload_data_items(int receiverIndex);
    // Power broadcast: on events 0 (query suspend) and 4 (suspend) the timer runs at 2000 ms
    // and the link is closed; the next tick finds the controller gone.
    void power_suspend(int event);
    // The stream reader's body (reader thread): reads one frame; false once the stream is lost.
    bool read_frame();

    // 1 while data logging is wanted; takes effect at the next load_data_items.
    void set_logging_switch(int on) { loggingSwitch_ = on; }
    int logging_switch() const { return loggingSwitch_; }
    // Name of the next data log; empty: the live log name from the document's title.
    void set_log_file_name(std::string name) { logFileName_ = std::move(name); }
    // Path of the open data log, empty when none.
    std::string log_file_path() const;
    // The live viewer (may be null). After the call the reader no longer uses the previous one.
    void set_live_viewer(LiveViewer* viewer);
    // 0xFFFF: the viewer is not fed; 0: feeding starts.
    void set_viewer_tick_sum(int sum) { viewerTickSum_ = sum; }
    int viewer_tick_sum() const { return viewerTickSum_; }
    void set_fault_display(FaultDisplay* display) { faultDisplay_ = display; }

    const std::vector<DataItem>& data_items() const { return items_; }
    int item_count() const { return static_cast<int>(items_.size()); }
    int dashboard_count() const { return dashboardCount_; }
    int log_count() const { return logCount_; }
    int current_item() const { return currentItem_; }
    int missed_frames() const { return missedFrames_; }

    // --- link and connection -------------------------------------------------------------------
    int purge();
    int reopen(std::string& errorText, int baud);
    void set_connected(int state, bool notify);
    int connected() const { return connected_; }
    std::string connected_status_text() const;
    void set_nvm_type(int type);
    int nvm_type() const { return nvmType_; }
    void set_addressing_modes(int lMode, int eiMode, int ramMode);
    int ram_addressing_mode() const { return ramMode_; }

    // --- sampling timer and gate ---------------------------------------------------------------
    void open_sampling_gate() { gateOpen_ = true; }
    void close_sampling_gate() { gateOpen_ = false; }
    bool sampling_gate_open() const { return gateOpen_; }
    // The timer callback: one tick unless the gate is closed or a tick is running.
    void on_sampling_timer();
    void set_notify_on_stream_loss(bool notify) { notifyOnStreamLoss_ = notify; }
    bool notify_on_stream_loss() const { return notifyOnStreamLoss_; }
    int dashboard_update_period() const { return dashboardUpdatePeriod_; }
    void set_dashboard_update_period(int ms) { dashboardUpdatePeriod_ = ms; }
    // Data items shown on the dashboard or logged (kept by the live-data engine).
    void set_active_item_counts(int shown, int logged);

protected:
    virtual void sampling_tick();
    void reconnect();
    void polling_step();
    void streaming_update();
    void reset_polling_state();
    // Delivers one receiver call to receiver 1, when there is one.
    void deliver(int slot, const char* text, const float* value);
    // After an accepted type-30 frame (reader thread): feeds the viewer and the data log from
    // `frames`, the buffer as it stood when the frame was stored.
    void process_frame(const std::array<std::uint8_t, LiveFrameBufferBytes>& frames);
    // Ends the reader at once (it stops after its current read) and waits for it.
    void end_reader();
    void create_data_log(CGDXDoc& document);
    bool has_active_items() const { return shownItems_ > 0 || loggedItems_ > 0; }
    void restart_timer(int periodMs);
    int modeForLetter(char letter) const;
    // One escaped byte of a block: 0..0xFF, 0x1000 nothing arrived, 0x2000 bad escape.
    int read_escaped_byte();
    // Sets the EEPROM page register to `pageValue`, then reads RAM `readAddress` with 'n', which
    // switches the write access; a failure is shown under `caption` and ends the connection.
    int eeprom_write_switch(int pageValue, int readAddress, const char* caption);
    void showProgress(std::string& progressText, int index);

    std::unique_ptr<ByteLink> link_;
    TimerService* timer_ = nullptr;
    Notifier* notifier_ = nullptr;
    MonitorDocument* document_ = nullptr;

    int connected_ = 1;
    int nvmType_ = 0;
    int lMode_ = 1;
    int eiMode_ = 0;
    int ramMode_ = 0;
    ControllerIdentity identity_;
    std::string identityError_;

    std::atomic<int> streamRate_{0};
    int streamMode_ = 0;
    int dashboardUpdatePeriod_ = 200;
    int shownItems_ = 0;
    int loggedItems_ = 0;
    bool notifyOnStreamLoss_ = true;
    std::atomic<bool> gateOpen_{false};
    bool tickRunning_ = false;
    std::atomic<int> missedFrames_{0};

    std::function<bool()> streamReader_;
    std::thread reader_;
    std::atomic<bool> readerDone_{true};
    std::atomic<bool> readerStop_{false};
    std::atomic<bool> streamStopping_{false}; // the stop command was sent

    mutable std::mutex liveMutex_;
    std::array<std::uint8_t, LiveFrameBufferBytes> liveFrames_{};

    // Live data. items_ is written by the main thread under itemsMutex_; the reader reads it
    // (and readerFormula_) under the same lock.
    CGDXDoc* liveDocument_ = nullptr;
    std::vector<DataItem> items_;
    mutable std::mutex itemsMutex_;
    std::unique_ptr<RecordFormula> readerFormula_;
    CFormulaParser mainParser_;
    int dashboardCount_ = 0;
    int logCount_ = 0;
    int currentItem_ = 0;
    std::array<DataReceiver, 4> receivers_;

    std::atomic<int> loggingSwitch_{0};
    std::string logFileName_;
    mutable std::mutex logMutex_;
    LogWriter log_;

    std::mutex viewerMutex_;
    LiveViewer* liveViewer_ = nullptr;
    std::atomic<int> viewerTickSum_{0xFFFF};
    FaultDisplay* faultDisplay_ = nullptr;
};
