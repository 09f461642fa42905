#pragma once

#include "drivingcycle.h"
#include "simfault.h"
#include "simprofile.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The controller's side of the monitor protocol, byte for byte: echoes, replies, 'c'
// confirmations, EEPROM tables behind the page register, flash tables behind the RAM buffer
// with 'r'/'b' blocks, escaped and summed 'd'/'u' blocks, identity, the live stream of
// frames 30/45/60/75 from a driving cycle, and armed faults. The controller acts on its running
// calibration table: the frames carry its checksum, and the product's settings in it (drive,
// injected fault, shift firmness, ...) shape the driving cycle from the next frame on. A
// product with adaptive learning keeps plausible learned values in its RAM and flash.
//
// It has no I/O of its own: a transport feeds it the PC's bytes with their arrival time and
// takes the bytes that are due. With a byte time set (pacing), every byte in either direction
// takes that long on the wire. All members are safe to call from several threads.
class VirtualController {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto PacedByteTime = std::chrono::nanoseconds(1041667); // 9600 baud, 10 bits

    explicit VirtualController(SimProfile profile, Clock::time_point powerUp = Clock::now());

    const SimProfile& profile() const { return profile_; }
    void setByteTime(Clock::duration byteTime);
    // Runs the driving cycle and the live stream `factor` times faster than the wall clock
    // (1: real time), so that a minute of driving can be recorded in seconds. Frame contents
    // and timestamps follow the fast clock.
    void setTimeScale(int factor);

    // PC -> controller.
    void receive(std::span<const std::uint8_t> bytes, Clock::time_point now);
    // Runs the live stream up to `now`.
    void advance(Clock::time_point now);
    // Controller -> PC: up to `max` bytes that are due at `now`.
    std::size_t take(std::uint8_t* out, std::size_t max, Clock::time_point now);
    // As take, for one USB input report: a live frame always begins a report of its own.
    std::size_t takeReport(std::uint8_t* out, std::size_t max, Clock::time_point now);
    // When the next byte falls due (or a stream frame is next made); nothing when idle.
    std::optional<Clock::time_point> nextEvent() const;

    // Faults.
    void arm(const SimFault& fault);
    void clearFaults();
    std::size_t armedFaults() const;
    bool unplugged(Clock::time_point now);
    void replug();

    // Memories (tests and the command line load and inspect them).
    std::uint8_t ram(int address) const;
    void setRam(int address, std::uint8_t value);
    std::vector<std::uint8_t> table(int table) const; // one NVM table's image bytes
    bool setTable(int table, std::span<const std::uint8_t> image);
    std::uint8_t flash(int address) const;
    void setNvmWriteProtected(bool on);

    bool streaming() const;
    int closingCommands() const; // 't' commands seen
    // Everything the PC sent and the controller answered since the last clear (capped).
    std::string pcTranscript() const;
    std::string controllerTranscript() const;
    void clearTranscripts();

private:
    enum class State { Idle, Header, Value, BlockData };

    struct Pending {
        std::uint8_t byte;
        Clock::time_point due;
        bool frameStart;
    };
    std::size_t takeBytes(std::uint8_t* out, std::size_t max, Clock::time_point now, bool reports);

    void onByte(std::uint8_t byte, Clock::time_point at);
    void startCommand(char letter, Clock::time_point at);
    void headerComplete(Clock::time_point at);
    void valueComplete(Clock::time_point at);
    void blockByte(std::uint8_t byte, Clock::time_point at);
    void emit(std::uint8_t byte, SimPhase phase, Clock::time_point at);
    void emitHex2(int value, SimPhase phase, Clock::time_point at);
    void emitEscaped(std::uint8_t value, SimPhase phase, Clock::time_point at);
    void doUnplug(int ms, Clock::time_point at);
    void resetParser();
    bool silentStreamCommand() const;
    int headerLength(char letter) const;
    int ramDigits() const;

    std::uint8_t readRam(int address) const;
    void writeRam(int address, std::uint8_t value);
    int eepromIndex(int address, bool linear) const;
    void mirrorRunningTable();
    // StoreCorrupt: a flash program of [start, start + length) flips the armed table offset
    // when it lies inside; an EEPROM byte stored at the armed offset of its page flips at the
    // next page register write (after the byte's own readback, when the write is disabled).
    void corruptFlashProgram(int start, int length);
    void corruptEepromStore(int index);
    void applyEepromDisturb();
    std::vector<std::uint8_t> tableImage(int table) const;
    // The table the controller runs from (0-based): RAM 0x45 chooses it on an EEPROM product,
    // a flash product runs from table 1.
    int runningTableIndex() const;
    // Follows a change of the NVM: the running table's checksum, and its drive from `ms` on.
    void syncRunningTable(std::int64_t ms);
    // The driving cycle, scanned when first driven (not while the program starts up).
    DrivingCycle& drivingCycle();
    bool flashRange(int block, int count, int& start, int& length) const;
    void emitFrames(Clock::time_point now);
    // The driving cycle's clock for a wall-clock time, and back.
    Clock::time_point cycleTime(Clock::time_point wall) const;
    Clock::time_point wallTime(Clock::time_point cycle) const;
    std::vector<std::uint8_t> buildFrame(int type, std::int64_t ms);
    void refreshRam(std::int64_t ms);

    mutable std::mutex mutex_;
    SimProfile profile_;
    std::optional<DrivingCycle> cycle_; // the profile's own drive until the NVM gives another
    Clock::time_point powerUp_;
    Clock::duration byteTime_{0};
    int timeScale_ = 1;
    Clock::time_point lastIn_{};
    Clock::time_point lastOut_{};

    std::vector<std::uint8_t> ram_;
    std::vector<std::uint8_t> eeprom_;
    std::vector<std::uint8_t> flash_;
    bool writeProtected_ = false;
    std::uint64_t nvmWrites_ = 0; // counts changes of the NVM and of the running table's choice
    std::uint64_t syncedWrites_ = ~std::uint64_t{0};
    std::uint32_t runningChecksum_ = 0;
    int closingCommands_ = 0;

    // Command parser.
    State state_ = State::Idle;
    char letter_ = 0;
    std::string header_;
    std::string value_;
    int phaseIndex_[7] = {};
    // 'u' block being received.
    std::vector<std::uint8_t> block_;
    bool escapePending_ = false;
    bool flashFailed_ = false; // the last 'r'/'b' answered 'e': a raw 'w' abandons it
    int blockExpected_ = 0;
    int blockAddress_ = 0;
    std::uint16_t blockSum_ = 0;
    bool blockBad_ = false;

    // Live stream; the next frame times are on the cycle clock.
    bool streaming_ = false;
    int streamRate_ = 10;
    Clock::time_point next30_{}, next45_{}, next60_{}, next75_{};
    std::uint32_t frameCounter_ = 0;
    bool nextIsFrameStart_ = false;

    std::vector<SimFault> faults_;
    bool flashVerifyFault_ = false;
    int storeCorruptAt_ = -1;  // StoreCorrupt: the table offset armed, -1 none
    int eepromDisturbed_ = -1; // EEPROM byte to flip at the next page register write
    bool unplugged_ = false;
    std::optional<Clock::time_point> replugAt_;

    std::deque<Pending> out_;
    std::string pcLog_, controllerLog_;
};
