#pragma once

#include "comm/bytelink.h"
#include "comm/liveframereader.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

class MonitorDocument;
class Notifier;

// The four numbers a controller reports about itself.
struct ControllerIdentity {
    std::uint16_t productMajor = 0;
    std::uint16_t productMinor = 0;
    std::uint16_t firmwareMajor = 0;
    std::uint16_t firmwareMinor = 0;
};

// The live frame buffer: the latest live frames of the types 30, 45, 60 and 75 at the offsets
// 0, 64, 128 and 192.
using LiveFrameBuffer = std::array<std::uint8_t, 256>;

// Receives every accepted type-30 live frame on the stream reader's thread, with the live frame
// buffer as it stood when the frame was stored (the live engine logs and plots it).
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void process_frame(const LiveFrameBuffer& frames) = 0;
};

// Told on the main thread when the connection state changes, before the status text shows it
// (the live engine sets its sampling timer's period from it).
class ConnectionListener {
public:
    virtual ~ConnectionListener() = default;
    virtual void connection_changed(int connected) = 0;
};

// The PC side of the controller's monitor: byte and block access to the controller's RAM and
// NVM, flash buffer commands, identity, live stream control with the stream reader, the live
// frame buffer, and the connection state that the rest of the program shows and acts on. All
// traffic goes through one owned ByteLink. The live engine (LiveSampler) drives it.
//
// Command operations return 1 on success and 0 on failure (unless stated otherwise) and
// append their explanation to `errorText`. Hex texts are upper case.
//
// Threads: everything runs on the main thread except the stream reader, a worker thread that
// exists while a stream runs. It reads frames from the link (ByteLink allows one thread to read
// while another writes: the stop command is written while the reader reads), stores them in
// the live frame buffer under the buffer's own lock and hands each accepted type-30 frame to
// the FrameSink with no lock of the monitor held. A command sequence that may meet a running
// stream takes a LinkHold first, which stops the stream and waits for the reader.
class CXCU_Monitor {
public:
    static constexpr int NoValue = -1000; // "no value sent" / "no value read"
    static constexpr int LiveFrameBufferBytes = static_cast<int>(LiveFrameBuffer{}.size());
    static constexpr int LiveFrameBytes = 64;
    // Consecutive reads without a frame after which the stream counts as lost.
    static constexpr int MaxMissedFrames = 2;

    static constexpr const char* UndefinedNvmModeText =
        "Undefined NVM Addressing Mode Set in Monitor Module";
    static constexpr const char* UndefinedRamModeText =
        "Undefined RAM Addressing Mode Set in Monitor Module";
    static constexpr const char* DisconnectedText = "Controller Disconnected";

    // Takes the link (opening it at 9600 baud unless it is open already). `notifier` may be
    // null. Starts in the not-connected state.
    explicit CXCU_Monitor(std::unique_ptr<ByteLink> link, Notifier* notifier = nullptr);
    virtual ~CXCU_Monitor();
    CXCU_Monitor(const CXCU_Monitor&) = delete;
    CXCU_Monitor& operator=(const CXCU_Monitor&) = delete;

    void attach_document(MonitorDocument* document) { document_ = document; }
    // At most one listener; null detaches it.
    void set_connection_listener(ConnectionListener* listener) { listener_ = listener; }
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
    // Starts the stream (a rate of 0 never streams: nothing is sent) and its reader. While a
    // LinkHold exists nothing is sent: the stream starts when the last hold goes.
    int start_stream(int rate, int mode);
    // Sends the stop command and waits for the reader, which drains the frames still under
    // way and ends at the first quiet read; with no reader running, reads the command's echo
    // and purges the line. While a LinkHold exists nothing is sent: the
    // stream just stays stopped when the last hold goes.
    void stop_stream();
    // Waits up to 1.5 s for the reader to end by itself, then has it end after its current
    // read; no reader runs afterwards.
    void wait_stream_end();
    // Has the reader end after its current read and waits for it.
    void end_reader();
    // The reader body: one call reads one frame and returns false when the stream has ended.
    // By default read_frame; tests install their own. start_stream runs it on a worker thread.
    void set_stream_reader(std::function<bool()> readFrame);
    bool stream_reader_running() const;
    // The stream reader's frame read (reader thread): reads one frame, stores it, hands an
    // accepted type-30 frame to the frame sink; false once the stream is lost.
    bool read_frame();
    // The receiver of accepted type-30 frames (null: none). Set only while no reader runs.
    void set_frame_sink(FrameSink* sink) { frameSink_ = sink; }
    void set_stream_parameters(int rate, int mode);
    int stream_rate() const { return streamRate_; }
    int stream_mode() const { return streamMode_; }
    // More than MaxMissedFrames reads in a row brought no frame.
    bool stream_lost() const { return missedFrames_ > MaxMissedFrames; }
    // Times the reader dropped the bytes of broken frames (bytes lost or garbled on the line)
    // inside a running stream, since the monitor was made.
    int stream_breaks() const { return streamBreaks_; }
    // Counts the stream as lost (the link was closed under it) or, with false, as fine.
    void set_stream_lost(bool lost) { missedFrames_ = lost ? MaxMissedFrames + 1 : 0; }
    void set_notify_on_stream_loss(bool notify) { notifyOnStreamLoss_ = notify; }
    // Whether the next stream loss is announced; reading it re-arms the announcement.
    bool take_notify_on_stream_loss() { return notifyOnStreamLoss_.exchange(true); }

    // --- RAM names and live values ------------------------------------------------------------
    // Reads the RAM location `name` (MemoryNames) under a LinkHold: its low 16 bits, 0xFC18
    // after a failure, 0 for an unknown name.
    int read_ram_by_name(std::string_view name);
    // A live value by name: from `record` (a log record) when given, else from the live
    // frame buffer. 0 when the value does not lie inside the bytes.
    std::int32_t frame_value(std::string_view name, bool isSigned,
                             std::span<const std::uint8_t> record = {}) const;
    // Stores a received 64-byte frame at the place of its type (byte 63: 30, 45, 60, 75).
    bool store_live_frame(std::span<const std::uint8_t> frame);
    LiveFrameBuffer live_frames() const;

    // --- link and connection -------------------------------------------------------------------
    int purge();
    int reopen(std::string& errorText, int baud);
    // Puts `link` (another port, the USB device, a virtual controller) in place of the current
    // one while the program runs, under a LinkHold: a running stream is stopped on the old link
    // and its reader ended before the old link is closed. The
    // connection then counts as lost, so that the next sampling tick identifies whatever
    // answers on the new link. The new link is opened at 9600 baud unless it is open already:
    // 1 when it is open, else 0 with the reason in errorText. Main thread only.
    int replace_link(std::unique_ptr<ByteLink> link, std::string& errorText);
    // Changes the connection state; a change tells the listener, then shows the status text
    // (connected, or "Controller Disconnected" when `notify`).
    void set_connected(int state, bool notify);
    int connected() const { return connected_; }
    std::string connected_status_text() const;
    void set_nvm_type(int type);
    int nvm_type() const { return nvmType_; }
    void set_addressing_modes(int lMode, int eiMode, int ramMode);
    int ram_addressing_mode() const { return ramMode_; }

    // --- the conversation's owner ------------------------------------------------------------
    // One command sequence at a time talks to the controller: a calibration transfer, the
    // diagnostic report's reads, a RAM read by name, an identification and the rebuild that
    // follows it, a link replacement. Each holds a LinkHold for as long as it needs the line.
    //
    // The first hold stops the stream (NVM types above 2: the stop command, then up to 1.5 s for
    // the reader to end, then the stop command's echo when no reader took it) and drops what is
    // left on the line; while any hold exists the sampling gate is closed, so the live engine's
    // tick leaves the controller alone, and start_stream / stop_stream only record whether the
    // stream is to run afterwards. When the last hold goes, a streaming controller is sent the
    // start command with the current rate and mode (none for a
    // rate of 0, or after stop_stream under the hold); then the gate is open again. Holds nest
    // and may be moved; main thread only.
    //
    // A hold taken with StreamStop::IfReading (identification, which the sampling tick runs
    // only with no reader and after its own stop) sends the stop command only when a reader
    // runs, and starts the stream again only when it stopped one.
    enum class StreamStop { Always, IfReading };
    class LinkHold {
    public:
        LinkHold() = default;
        LinkHold(CXCU_Monitor& monitor, StreamStop stop);
        ~LinkHold() { release(); }
        LinkHold(LinkHold&& other) noexcept : monitor_(other.monitor_) { other.monitor_ = nullptr; }
        LinkHold& operator=(LinkHold&& other) noexcept;
        LinkHold(const LinkHold&) = delete;
        LinkHold& operator=(const LinkHold&) = delete;

        // Gives the hold back now (the destructor then does nothing).
        void release();
        bool holds() const { return monitor_ != nullptr; }

    private:
        CXCU_Monitor* monitor_ = nullptr;
    };
    [[nodiscard]] LinkHold hold_link(StreamStop stop = StreamStop::Always) {
        return LinkHold(*this, stop);
    }
    bool held() const { return holds_ > 0; }
    int hold_count() const { return holds_; }

    // --- sampling gate ---------------------------------------------------------------------------
    // The live engine's tick talks to the controller only while the gate is open: from the
    // moment the document is whole (arm_sampling) until it goes, and never while a LinkHold
    // exists.
    void arm_sampling(bool armed) { armed_ = armed; }
    bool sampling_gate_open() const { return armed_ && holds_ == 0; }

protected:
    int modeForLetter(char letter) const;
    // One escaped byte of a block: 0..0xFF, 0x1000 nothing arrived, 0x2000 bad escape.
    int read_escaped_byte();
    // Sets the EEPROM page register to `pageValue`, then reads RAM `readAddress` with 'n', which
    // switches the write access; a failure is shown under `caption` and ends the connection.
    int eeprom_write_switch(int pageValue, int readAddress, const char* caption);
    void showProgress(std::string& progressText, int index);
    void acquire_hold(StreamStop stop);
    void release_hold();
    // The stream commands without regard to holds.
    int send_stream_start(int rate, int mode);
    void send_stream_stop();
    // The stream reader's next frame from the link (reader thread); counts a break of a running
    // stream.
    bool take_frame(LiveFrameReader::Frame& frame);

    std::unique_ptr<ByteLink> link_;
    Notifier* notifier_ = nullptr;
    MonitorDocument* document_ = nullptr;
    ConnectionListener* listener_ = nullptr;

    int connected_ = 0;
    int nvmType_ = 0;
    int lMode_ = 1;
    int eiMode_ = 0;
    int ramMode_ = 0;
    ControllerIdentity identity_;
    std::string identityError_;

    std::atomic<int> streamRate_{0};
    int streamMode_ = 0;
    std::atomic<bool> notifyOnStreamLoss_{true};
    bool armed_ = false;
    int holds_ = 0;
    // The stream runs again when the last hold goes.
    bool resumeStream_ = false;
    std::atomic<int> missedFrames_{0};

    // The reader thread. readerDone_ is set under readerMutex_ and signalled by readerEnded_.
    std::function<bool()> streamReader_;
    std::thread reader_;
    mutable std::mutex readerMutex_;
    std::condition_variable readerEnded_;
    bool readerDone_ = true;
    std::atomic<bool> readerStop_{false};
    std::atomic<bool> streamStopping_{false}; // the stop command was sent
    std::atomic<FrameSink*> frameSink_{nullptr};
    // The reader thread's frames; reset while no reader runs.
    LiveFrameReader frameReader_{[this](std::uint8_t* into, int count) {
        return link_->Read(reinterpret_cast<char*>(into), count, true);
    }};
    bool streamFramed_ = false; // the running stream delivered a frame (reader thread)
    std::atomic<int> streamBreaks_{0};

    // The live frame buffer; the lock is held only while bytes are copied in or out.
    mutable std::mutex liveMutex_;
    LiveFrameBuffer liveFrames_{};
};

static_assert(LiveFrameReader::FrameBytes == CXCU_Monitor::LiveFrameBytes);
