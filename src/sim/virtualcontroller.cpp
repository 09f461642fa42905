/*
 * Plays the controller end of the serial monitor line over in-memory RAM, EEPROM and flash. PC
 * bytes enter through receive and run through a small state machine (letter, hex header, then a
 * value or block data); the completed command acts on the memories and answers through emit. emit
 * applies armed line faults, stamps a due time on the byte and queues it, and take hands it out
 * once that time has come; advance puts stream frames into the same queue. The entry points lock
 * mutex_, while the helpers behind them expect it to be held. Writes that can change the running
 * table raise nvmWrites_, and syncRunningTable compares that count before live values are
 * computed.
 */
#include "virtualcontroller.h"

#include "calibration/calibrationimage.h"
#include "comm/monitorwire.h"
#include "simlearn.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t MaxTranscript = 1 << 20;
// Ceiling of 4,194,304 bytes on the flash allocation, whatever sizes a profile asks for.
constexpr int MaxFlashBytes = 1 << 22;
// Five frames of 64 bytes. The test comes before a frame is queued, so the queue can still grow
// from 319 to 383 bytes.
constexpr std::size_t StreamBacklogLimit = 320; // frames wait while the line is this busy

// strchr also finds the terminating zero of the list, so '\0' is excluded by hand; otherwise a
// zero byte would start a command.
bool isCommandLetter(char c) {
    return std::strchr("eilfnstvwrbdu", c) != nullptr && c != '\0';
}

// Lower case is refused on purpose of the protocol's alphabet: 'b', 'd', 'e' and 'f' are command
// letters, so accepting them as digits would make a header ambiguous.
bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int hexValue(const std::string& text, std::size_t from, std::size_t length) {
    return static_cast<int>(std::strtol(text.substr(from, length).c_str(), nullptr, 16));
}

// The log keeps the first 1,048,576 bytes and ignores later ones; the traffic itself is not
// affected.
void appendCapped(std::string& log, std::uint8_t byte) {
    if (log.size() < MaxTranscript)
        log.push_back(static_cast<char>(byte));
}

} // namespace

// Reads "kind:command:phase:index:ms", where fields after the kind may be empty or left off and
// then keep what the kind set. "stall:d:data:4:200" delays the fifth data byte of a 'd' answer by
// 200 ms. The result is meaningful only when true is returned, since fault is overwritten before
// the later fields are checked.
bool parseSimFault(const std::string& text, SimFault& fault) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        // For the last part colon is npos, and substr cuts the huge length down to the end of the
        // text. The list therefore has at least one part, even for empty text.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    const std::string& kind = parts[0];
    fault = SimFault{};
    if (kind == "drop")
        fault.kind = SimFaultKind::DropByte;
    else if (kind == "echo" || kind == "corrupt")
        fault.kind = SimFaultKind::CorruptByte;
    else if (kind == "noc")
        fault = SimFault::missingConfirm(0);
    else if (kind == "badsum")
        fault = SimFault::badBlockSum();
    else if (kind == "stall")
        fault.kind = SimFaultKind::Stall;
    else if (kind == "unplug")
        fault.kind = SimFaultKind::Unplug;
    else if (kind == "verify")
        fault = SimFault::flashVerifyFailure();
    else if (kind == "store")
        fault = SimFault::storeCorrupt();
    else
        return false;
    // "echo" is "corrupt" narrowed to the echoed command head. The phase field is read afterwards
    // and can still replace this.
    if (kind == "echo")
        fault.phase = SimPhase::Head;
    if (parts.size() > 1 && !parts[1].empty() && parts[1] != "*") {
        if (parts[1].size() != 1)
            return false;
        fault.command = parts[1][0];
    }
    if (parts.size() > 2 && !parts[2].empty()) {
        static const std::pair<const char*, SimPhase> phases[] = {
            {"any", SimPhase::Any},         {"head", SimPhase::Head},
            {"reply", SimPhase::Reply},     {"value", SimPhase::Value},
            {"confirm", SimPhase::Confirm}, {"data", SimPhase::Data},
            {"trailer", SimPhase::Trailer}};
        bool found = false;
        for (const auto& [name, phase] : phases)
            if (parts[2] == name) {
                fault.phase = phase;
                found = true;
            }
        if (!found)
            return false;
    }
    // strtol leaves end at the first character it did not use, so "5x" is refused. A negative
    // index passes and matches every position in emit.
    char* end = nullptr;
    if (parts.size() > 3 && !parts[3].empty()) {
        fault.index = static_cast<int>(std::strtol(parts[3].c_str(), &end, 10));
        if (*end != '\0')
            return false;
    }
    if (parts.size() > 4 && !parts[4].empty()) {
        const int ms = static_cast<int>(std::strtol(parts[4].c_str(), &end, 10));
        if (*end != '\0' || ms < 0)
            return false;
        // One number serves both kinds; emit reads the stall time or the unplug time according to
        // the kind that fires.
        fault.stallMs = fault.unplugMs = ms;
    }
    return parts.size() <= 5;
}

VirtualController::VirtualController(SimProfile profile, Clock::time_point powerUp)
    : profile_(std::move(profile)), powerUp_(powerUp) {
    // The limits come first because the memory sizes below are computed from them. At least 256
    // bytes of RAM keeps the page and table select registers inside the array.
    profile_.tableCount = std::clamp(profile_.tableCount, 1, 16);
    profile_.ramSize = std::clamp(profile_.ramSize, 256, 0x10000);
    // An EEPROM table has a 256-byte slot, so a larger image would run into the next table.
    if (profile_.nvmType == 0)
        profile_.tableSize = std::clamp(profile_.tableSize, 1, 256);
    ram_.assign(static_cast<std::size_t>(profile_.ramSize), 0);
    for (const auto& [address, bytes] : profile_.ramInit)
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (address >= 0 && address + static_cast<int>(i) < profile_.ramSize)
                ram_[static_cast<std::size_t>(address) + i] = bytes[i];
    // Set after ramInit, so the controller starts on table 1 even if the initial bytes cover this
    // register.
    ram_[MonitorWire::TableSelectRegister] = 1;
    eeprom_.assign(static_cast<std::size_t>(profile_.tableCount) * 256, 0xFF);
    // Flash holds every table of the profile, however many it has.
    int flashBytes = std::clamp(profile_.flashSize, 0, MaxFlashBytes);
    if (profile_.nvmType >= 1 && profile_.tableStride >= 0 && profile_.flashStart >= 0) {
        // The end of the last table, in long long so that large profile values do not overflow an
        // int. With a start of 16384, two tables, and stride and size of 4096 it is 24576. The
        // clamp below can enlarge the declared flash size but not shrink it.
        const long long end =
            static_cast<long long>(profile_.flashStart) +
            static_cast<long long>(profile_.tableCount - 1) * profile_.tableStride +
            std::max(profile_.tableSize, 0);
        flashBytes = static_cast<int>(std::clamp<long long>(end, flashBytes, MaxFlashBytes));
    }
    flash_.assign(static_cast<std::size_t>(flashBytes), 0xFF);
    // Runs once both memories have their final size, and before the sync that may read the running
    // table from them.
    SimLearn::fillMemory(profile_, ram_, flash_);
    syncRunningTable(0);
    lastIn_ = lastOut_ = powerUp_;
}

void VirtualController::setByteTime(Clock::duration byteTime) {
    std::lock_guard lock(mutex_);
    byteTime_ = byteTime;
}

// Speeds up the driving cycle and the frame schedule, not the line: byte times stay in wall time.
void VirtualController::setTimeScale(int factor) {
    std::lock_guard lock(mutex_);
    timeScale_ = std::clamp(factor, 1, 1000);
}

// Scales the time elapsed since power-up: at a factor of 60, 10 s of wall time are 600 s of
// driving.
VirtualController::Clock::time_point VirtualController::cycleTime(Clock::time_point wall) const {
    return powerUp_ + (wall - powerUp_) * timeScale_;
}

// Inverse of cycleTime, used to place frames scheduled in cycle time on the line. The division
// drops fractions of a clock tick.
VirtualController::Clock::time_point VirtualController::wallTime(Clock::time_point cycle) const {
    return powerUp_ + (cycle - powerUp_) / timeScale_;
}

// --- transport side ---------------------------------------------------------------------------

void VirtualController::receive(std::span<const std::uint8_t> bytes, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (std::uint8_t byte : bytes) {
        // Checked per byte, because an unplug fault can fire while an earlier byte of the same
        // span is handled. The remaining bytes are then lost and do not reach the transcript.
        if (unplugged_ && replugAt_ && now >= *replugAt_)
            unplugged_ = false;
        if (unplugged_)
            return;
        // Spreads a span over the line as a serial port would. With a byte time of 1 ms, three
        // bytes handed in at 100 ms arrive at 101, 102 and 103 ms, or later if earlier bytes are
        // still coming in.
        const Clock::time_point at = std::max(now, lastIn_) + byteTime_;
        lastIn_ = at;
        appendCapped(pcLog_, byte);
        onByte(byte, at);
    }
}

void VirtualController::advance(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!unplugged_ && streaming_)
        emitFrames(now);
}

std::size_t VirtualController::take(std::uint8_t* out, std::size_t max, Clock::time_point now) {
    return takeBytes(out, max, now, false);
}

// Like take, but stops before the next frame start, so one report does not hold the end of one
// frame and the beginning of another.
std::size_t VirtualController::takeReport(std::uint8_t* out, std::size_t max,
                                          Clock::time_point now) {
    return takeBytes(out, max, now, true);
}

std::size_t VirtualController::takeBytes(std::uint8_t* out, std::size_t max, Clock::time_point now,
                                         bool reports) {
    std::lock_guard lock(mutex_);
    if (unplugged_)
        return 0;
    std::size_t n = 0;
    // Looking at the front is enough: emit gives out due times that do not decrease.
    while (n < max && !out_.empty() && out_.front().due <= now) {
        // With n at 0 a frame start is let through, or the queue would stay stuck at it.
        if (reports && n > 0 && out_.front().frameStart)
            break;
        out[n++] = out_.front().byte;
        out_.pop_front();
    }
    return n;
}

// Tells the caller when to look again: the earlier of the next queued byte and the next frame.
// Empty means that nothing is scheduled, which includes an unplugged controller without a replug
// time.
std::optional<VirtualController::Clock::time_point> VirtualController::nextEvent() const {
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> next;
    if (unplugged_)
        return replugAt_;
    if (!out_.empty())
        next = out_.front().due;
    if (streaming_) {
        // The frame times are kept in cycle time and must be converted before they are compared
        // with a byte's due time.
        const Clock::time_point frame = wallTime(std::min({next30_, next45_, next60_, next75_}));
        next = next ? std::min(*next, frame) : frame;
    }
    return next;
}

// --- faults -------------------------------------------------------------------------------------

void VirtualController::arm(const SimFault& fault) {
    // Flash verify and store faults act on memory operations, so they are held apart from faults_,
    // which emit matches against line bytes. Each has a single slot: arming a second store fault
    // replaces the first, and a negative index becomes offset 0.
    std::lock_guard lock(mutex_);
    if (fault.kind == SimFaultKind::FlashVerify)
        flashVerifyFault_ = true;
    else if (fault.kind == SimFaultKind::StoreCorrupt)
        storeCorruptAt_ = std::max(fault.index, 0);
    else
        faults_.push_back(fault);
}

// storeCorruptAt_ is an offset within a table, so the tables are searched for one whose byte at
// that offset was just programmed. With flash start 0x4000, stride 0x1000 and offset 5,
// programming 128 bytes at 0x5000 hits the second table at 0x5005. The fault then disarms itself;
// writes that miss leave it armed.
void VirtualController::corruptFlashProgram(int start, int length) {
    if (storeCorruptAt_ < 0)
        return;
    for (int t = 0; t < profile_.tableCount; ++t) {
        const int at = profile_.flashStart + t * profile_.tableStride + storeCorruptAt_;
        if (at >= start && at < start + length && at < static_cast<int>(flash_.size())) {
            flash_[static_cast<std::size_t>(at)] ^= 0x01;
            storeCorruptAt_ = -1;
            return;
        }
    }
}

// Only notes the cell; the bit flips at the next write to the page register. Reading the byte back
// straight after the store therefore still shows the right value. Index 261 is offset 5 of the
// second table.
void VirtualController::corruptEepromStore(int index) {
    if (storeCorruptAt_ >= 0 && index % 256 == storeCorruptAt_) {
        eepromDisturbed_ = index;
        storeCorruptAt_ = -1;
    }
}

void VirtualController::applyEepromDisturb() {
    if (eepromDisturbed_ < 0)
        return;
    eeprom_[static_cast<std::size_t>(eepromDisturbed_)] ^= 0x01;
    eepromDisturbed_ = -1;
}

// Disarms what is pending. Bits that have already been flipped in flash or EEPROM stay flipped.
void VirtualController::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    flashVerifyFault_ = false;
    storeCorruptAt_ = -1;
    eepromDisturbed_ = -1;
}

// Counts armed entries, not firings: a fault set to fire several times counts once.
std::size_t VirtualController::armedFaults() const {
    std::lock_guard lock(mutex_);
    return faults_.size() + (flashVerifyFault_ ? 1 : 0) + (storeCorruptAt_ >= 0 ? 1 : 0);
}

// Not a plain query: it also completes a timed replug once its moment has passed.
bool VirtualController::unplugged(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (unplugged_ && replugAt_ && now >= *replugAt_) {
        unplugged_ = false;
        replugAt_.reset();
    }
    return unplugged_;
}

void VirtualController::replug() {
    std::lock_guard lock(mutex_);
    unplugged_ = false;
    replugAt_.reset();
    out_.clear();
    resetParser();
}

// With ms of 0 or less the controller stays away until replug() is called. Queued answers are lost
// and streaming ends, so the PC has to send 's' again after a reconnect.
void VirtualController::doUnplug(int ms, Clock::time_point at) {
    unplugged_ = true;
    replugAt_.reset();
    if (ms > 0)
        replugAt_ = at + std::chrono::milliseconds(ms);
    out_.clear();
    streaming_ = false;
    resetParser();
}

// --- memories -----------------------------------------------------------------------------------

std::uint8_t VirtualController::ram(int address) const {
    // Returns the stored byte without refreshing live values; polled cells change when a PC
    // command runs refreshRam.
    std::lock_guard lock(mutex_);
    return readRam(address);
}

void VirtualController::setRam(int address, std::uint8_t value) {
    // Goes through writeRam, so setting the page or table select register has the same side
    // effects as a write by the PC.
    std::lock_guard lock(mutex_);
    writeRam(address, value);
}

std::vector<std::uint8_t> VirtualController::table(int table) const {
    std::lock_guard lock(mutex_);
    return tableImage(table);
}

// Copies a table out, or returns an empty image for a number outside the profile or a flash table
// that does not fit entirely. It does not lock, so syncRunningTable can use it while the mutex is
// held.
std::vector<std::uint8_t> VirtualController::tableImage(int table) const {
    if (table < 0 || table >= profile_.tableCount)
        return {};
    const std::size_t size = static_cast<std::size_t>(std::max(profile_.tableSize, 0));
    if (profile_.nvmType == 0) {
        const auto first = eeprom_.begin() + table * 256;
        return {first, first + static_cast<long>(size)};
    }
    const std::size_t start = static_cast<std::size_t>(profile_.flashStart) +
                              static_cast<std::size_t>(table) * profile_.tableStride;
    if (start + size > flash_.size())
        return {};
    return {flash_.begin() + static_cast<long>(start),
            flash_.begin() + static_cast<long>(start + size)};
}

// Loads an image directly, bypassing the wire protocol and the write protection. An image shorter
// than the table leaves the remaining bytes as they were.
bool VirtualController::setTable(int table, std::span<const std::uint8_t> image) {
    std::lock_guard lock(mutex_);
    if (table < 0 || table >= profile_.tableCount ||
        image.size() > static_cast<std::size_t>(profile_.tableSize))
        return false;
    ++nvmWrites_;
    if (profile_.nvmType == 0) {
        std::copy(image.begin(), image.end(), eeprom_.begin() + table * 256);
        if (ram_[MonitorWire::TableSelectRegister] == (table == 0 ? 1 : 0))
            mirrorRunningTable();
        return true;
    }
    const std::size_t start = static_cast<std::size_t>(profile_.flashStart) +
                              static_cast<std::size_t>(table) * profile_.tableStride;
    if (start + image.size() > flash_.size())
        return false;
    std::copy(image.begin(), image.end(), flash_.begin() + static_cast<long>(start));
    return true;
}

std::uint8_t VirtualController::flash(int address) const {
    std::lock_guard lock(mutex_);
    if (address < 0 || static_cast<std::size_t>(address) >= flash_.size())
        return 0xFF;
    return flash_[static_cast<std::size_t>(address)];
}

void VirtualController::setNvmWriteProtected(bool on) {
    std::lock_guard lock(mutex_);
    writeProtected_ = on;
}

// Zero-based. Flash products run from the first table; for EEPROM, register value 1 gives index 0
// and other values give 1, limited so that a one-table profile stays at 0.
int VirtualController::runningTableIndex() const {
    if (profile_.nvmType != 0)
        return 0;
    return std::min(ram_[MonitorWire::TableSelectRegister] == 1 ? 0 : 1, profile_.tableCount - 1);
}

// Brings checksum and driving cycle in line with the running table. The write count makes this
// cheap enough to call before each frame or polled read.
void VirtualController::syncRunningTable(std::int64_t ms) {
    if (syncedWrites_ == nvmWrites_)
        return;
    syncedWrites_ = nvmWrites_;
    const std::vector<std::uint8_t> image = tableImage(runningTableIndex());
    runningChecksum_ = CalibrationImage::ImageChecksum32(
        image, static_cast<std::size_t>(std::max(profile_.checksumLength(), 0)));
    const SimDrive drive = profile_.driveFor(image);
    // Before a cycle exists the profile's default drive stands in, as that is what drivingCycle()
    // would build one from.
    const SimDrive& current = cycle_ ? cycle_->drive() : profile_.drive;
    // The cycle is replaced only when the drive really differs, so writes that do not affect it
    // leave the simulation undisturbed. carryAt is taken from the old cycle before the assignment,
    // to hand its state at ms to the new one.
    if (!(drive == current))
        cycle_ = DrivingCycle(profile_, drive, drivingCycle().carryAt(ms), ms);
}

DrivingCycle& VirtualController::drivingCycle() {
    if (!cycle_)
        cycle_.emplace(profile_, profile_.drive);
    return *cycle_;
}

bool VirtualController::streaming() const {
    std::lock_guard lock(mutex_);
    return streaming_;
}

int VirtualController::closingCommands() const {
    std::lock_guard lock(mutex_);
    return closingCommands_;
}

std::string VirtualController::pcTranscript() const {
    std::lock_guard lock(mutex_);
    return pcLog_;
}

std::string VirtualController::controllerTranscript() const {
    std::lock_guard lock(mutex_);
    return controllerLog_;
}

void VirtualController::clearTranscripts() {
    std::lock_guard lock(mutex_);
    pcLog_.clear();
    controllerLog_.clear();
}

// Addresses outside RAM read as 0xFF, and writeRam ignores them, so block commands may run past
// the end.
std::uint8_t VirtualController::readRam(int address) const {
    if (address < 0 || address >= profile_.ramSize)
        return 0xFF;
    return ram_[static_cast<std::size_t>(address)];
}

void VirtualController::writeRam(int address, std::uint8_t value) {
    if (address < 0 || address >= profile_.ramSize)
        return;
    ram_[static_cast<std::size_t>(address)] = value;
    if (address == MonitorWire::PageRegister)
        applyEepromDisturb();
    // Another table may now be running, so the change counts as a table write; without it
    // syncRunningTable would keep the old drive.
    if (profile_.nvmType == 0 && address == MonitorWire::TableSelectRegister) {
        ++nvmWrites_;
        mirrorRunningTable();
    }
}

// EEPROM byte behind an 'e'/'i' address (in the page of RAM 0x44) or an 'l' address (all
// tables in a row); -1 outside the tables.
int VirtualController::eepromIndex(int address, bool linear) const {
    if (profile_.nvmType != 0)
        return -1;
    if (linear)
        return address >= 0 && address < profile_.tableCount * 256 ? address : -1;
    // The low two bits choose the page. Page 1 with address 0x10 gives index 272, the same byte
    // that 'l' reaches with address 110 hex.
    const int page = ram_[MonitorWire::PageRegister] & 0x03;
    if (page >= profile_.tableCount || address < 0 || address > 0xFF)
        return -1;
    return page * 256 + address;
}

// The controller runs from table 1 when RAM 0x45 holds 1, else from table 2, and keeps a copy
// of part of that table in RAM.
void VirtualController::mirrorRunningTable() {
    if (profile_.mirrorLength <= 0)
        return;
    const int table = runningTableIndex();
    for (int i = 0; i < profile_.mirrorLength; ++i) {
        const int from = table * 256 + profile_.mirrorImageStart + i;
        const int to = profile_.mirrorRamStart + i;
        if (from < static_cast<int>(eeprom_.size()) && to < profile_.ramSize)
            ram_[static_cast<std::size_t>(to)] = eeprom_[static_cast<std::size_t>(from)];
    }
}

// start and length are filled in even when the result is false, because a failed 'b' reports
// start. With 128-byte blocks, block 16 and count 4 give start 2048 and length 512; the range must
// fit the flash, the buffer size and RAM.
bool VirtualController::flashRange(int block, int count, int& start, int& length) const {
    start = block * profile_.flashBlockSize;
    length = count * profile_.flashBlockSize;
    return profile_.nvmType >= 1 && profile_.flashBlockSize > 0 && length <= profile_.bufferSize &&
           start + length <= static_cast<int>(flash_.size()) &&
           profile_.bufferStart + length <= profile_.ramSize;
}

// Updates the polled cells (frame type 0) to cycle time ms, overwriting what the PC wrote there.
// Profiles without such cells skip the simulation altogether.
void VirtualController::refreshRam(std::int64_t ms) {
    const bool any = std::any_of(profile_.fields.begin(), profile_.fields.end(),
                                 [](const SimField& f) { return f.frameType == 0; });
    if (!any)
        return;
    syncRunningTable(ms);
    const SimValues values = drivingCycle().values(ms);
    for (const SimField& field : profile_.fields) {
        if (field.frameType != 0)
            continue;
        std::int64_t value = values[static_cast<std::size_t>(field.signal)];
        // Low byte first: 3000 (0x0BB8) in two bytes is stored as B8, 0B.
        for (int i = 0; i < field.width; ++i, value >>= 8)
            if (field.offset + i < profile_.ramSize)
                ram_[static_cast<std::size_t>(field.offset + i)] =
                    static_cast<std::uint8_t>(value & 0xFF);
    }
}

// --- command parser -----------------------------------------------------------------------------

void VirtualController::resetParser() {
    // Clearing phaseIndex_ along with the rest makes a fault's index count from the start of the
    // current command.
    state_ = State::Idle;
    letter_ = 0;
    header_.clear();
    value_.clear();
    block_.clear();
    escapePending_ = false;
    blockBad_ = false;
    flashFailed_ = false;
    std::fill(std::begin(phaseIndex_), std::end(phaseIndex_), 0);
}

int VirtualController::ramDigits() const {
    return MonitorWire::addressDigits(MonitorWire::ramAddressingModeFor(profile_.nvmType));
}

// Number of hex digits after the letter. 'r' and 'b' take three for the block and two for the
// count; 'd' and 'u' take a RAM address and two for the count.
int VirtualController::headerLength(char letter) const {
    switch (letter) {
    case 'l':
        return 3;
    case 'f':
    case 'n':
        return ramDigits();
    case 'r':
    case 'b':
        return 5;
    case 'd':
    case 'u':
        return MonitorWire::blockAddressDigits(
                   MonitorWire::ramAddressingModeFor(profile_.nvmType)) +
               2;
    default:
        return 2;
    }
}

void VirtualController::onByte(std::uint8_t byte, Clock::time_point at) {
    // Comes first because block data may contain values that equal command letters.
    if (state_ == State::BlockData) {
        blockByte(byte, at);
        return;
    }
    const char c = static_cast<char>(byte);
    // A raw 'w' after a flash command that failed or did not finish abandons it; otherwise
    // 'w' is the firmware identity command.
    if (byte == MonitorWire::Abandon && (letter_ == 'r' || letter_ == 'b') &&
        (state_ != State::Idle || flashFailed_)) {
        // A successful 'r' or 'b' leaves the state Idle and flashFailed_ false, so a 'w' after it
        // falls through to the identity command.
        resetParser();
        return;
    }
    // A letter restarts the parser in whatever state it is, which lets the PC drop a half-sent
    // command.
    if (isCommandLetter(c)) {
        startCommand(c, at);
        return;
    }
    if (state_ == State::Header && isUpperHex(c)) {
        header_ += c;
        // The echo is queued before headerComplete runs, so it precedes the reply.
        emit(byte, SimPhase::Head, at);
        if (static_cast<int>(header_.size()) == headerLength(letter_))
            headerComplete(at);
    } else if (state_ == State::Value && isUpperHex(c)) {
        value_ += c;
        emit(byte, SimPhase::Value, at);
        if (value_.size() == 2)
            valueComplete(at);
    }
    // Anything else is line noise to the monitor and is ignored.
}

void VirtualController::startCommand(char letter, Clock::time_point at) {
    resetParser();
    // Set before the emit below, which uses letter_ to match faults and to silence 's' while
    // streaming.
    letter_ = letter;
    state_ = State::Header;
    emit(static_cast<std::uint8_t>(letter), SimPhase::Head, at);
}

// While frames stream out, the controller takes the stop command without echoing it.
bool VirtualController::silentStreamCommand() const {
    return streaming_ && letter_ == 's';
}

void VirtualController::emitHex2(int value, SimPhase phase, Clock::time_point at) {
    static const char digits[] = "0123456789ABCDEF";
    emit(static_cast<std::uint8_t>(digits[(value >> 4) & 0xF]), phase, at);
    emit(static_cast<std::uint8_t>(digits[value & 0xF]), phase, at);
}

// One value may take more than one line byte. Each passes through emit on its own, so a fault
// index counts line bytes rather than values.
void VirtualController::emitEscaped(std::uint8_t value, SimPhase phase, Clock::time_point at) {
    std::vector<std::uint8_t> bytes;
    MonitorWire::appendEscaped(bytes, value);
    for (std::uint8_t b : bytes)
        emit(b, phase, at);
}

void VirtualController::headerComplete(Clock::time_point at) {
    const std::int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(cycleTime(at) - powerUp_).count();
    const int addressDigits = static_cast<int>(header_.size()) - 2;
    switch (letter_) {
    case 'e':
    case 'i':
    case 'l': {
        const int index = eepromIndex(hexValue(header_, 0, header_.size()), letter_ == 'l');
        // The same command reads and writes: the PC may stop after this reply and send another
        // letter, or add two digits to store a new value. An address outside the tables answers
        // FF.
        emitHex2(index < 0 ? 0xFF : eeprom_[static_cast<std::size_t>(index)], SimPhase::Reply, at);
        state_ = State::Value;
        return;
    }
    case 'f':
    case 'n':
        // Polled cells are brought up to the arrival time of the last header digit before the
        // read.
        refreshRam(ms);
        emitHex2(readRam(hexValue(header_, 0, header_.size())), SimPhase::Reply, at);
        state_ = letter_ == 'f' ? State::Value : State::Idle;
        return;
    case 's':
    case 't':
        state_ = State::Value;
        return;
    case 'v':
    case 'w': {
        const bool product = letter_ == 'v';
        emit(static_cast<std::uint8_t>(0x30 +
                                       (product ? profile_.productMajor : profile_.firmwareMajor)),
             SimPhase::Reply, at);
        emit(static_cast<std::uint8_t>(0x30 +
                                       (product ? profile_.productMinor : profile_.firmwareMinor)),
             SimPhase::Reply, at);
        state_ = State::Idle;
        return;
    }
    case 'r':
    case 'b': {
        int start = 0, length = 0;
        // The count digits hold one less than the number of blocks: "01003" means block 0x010 and
        // four blocks.
        const bool ok =
            flashRange(hexValue(header_, 0, 3), hexValue(header_, 3, 2) + 1, start, length);
        const auto buffer = ram_.begin() + profile_.bufferStart;
        // The armed verify fault waits for a 'b' whose range is valid; reads and bad ranges do not
        // use it up.
        const bool verifyFails = ok && letter_ == 'b' && flashVerifyFault_;
        if (ok && !verifyFails) {
            if (letter_ == 'r') {
                std::copy_n(flash_.begin() + start, length, buffer);
            } else {
                std::copy_n(buffer, length, flash_.begin() + start);
                // Must follow the copy, which would otherwise overwrite the flipped bit.
                corruptFlashProgram(start, length);
                ++nvmWrites_;
            }
            emit(MonitorWire::Confirm, SimPhase::Confirm, at);
        } else {
            // Failure: a marker instead of 'c'; 'b' adds the flash address that failed.
            flashVerifyFault_ = flashVerifyFault_ && !verifyFails;
            // Remembered past the end of the command, so that onByte takes a following 'w' as
            // giving up instead of as a new command.
            flashFailed_ = true;
            emit('e', SimPhase::Confirm, at);
            if (letter_ == 'b') {
                char where[8];
                // Six hex digits hold 24 bits; a start of 2048 is sent as "000800".
                std::snprintf(where, sizeof where, "%.6X", std::max(start, 0) & 0xFFFFFF);
                for (int i = 0; i < 6; ++i)
                    emit(static_cast<std::uint8_t>(where[i]), SimPhase::Trailer, at);
            }
        }
        state_ = State::Idle;
        return;
    }
    case 'd': {
        refreshRam(ms);
        const int address = hexValue(header_, 0, static_cast<std::size_t>(addressDigits));
        const int n = hexValue(header_, static_cast<std::size_t>(addressDigits), 2);
        // The checksum covers the header, the unescaped data and the trailer mark, modulo 65536.
        // It goes out low byte first: 0x1234 is sent as 34, 12, escaped where needed.
        std::uint16_t sum = MonitorWire::blockHeaderSum('d', address, n);
        for (int i = 0; i <= n; ++i) {
            const std::uint8_t value = readRam(address + i);
            sum = static_cast<std::uint16_t>(sum + value);
            emitEscaped(value, SimPhase::Data, at);
        }
        sum = static_cast<std::uint16_t>(sum + MonitorWire::BlockTrailer);
        emit(MonitorWire::BlockTrailer, SimPhase::Trailer, at);
        emitEscaped(static_cast<std::uint8_t>(sum & 0xFF), SimPhase::Trailer, at);
        emitEscaped(static_cast<std::uint8_t>(sum >> 8), SimPhase::Trailer, at);
        emit(MonitorWire::Confirm, SimPhase::Confirm, at);
        state_ = State::Idle;
        return;
    }
    case 'u': {
        blockAddress_ = hexValue(header_, 0, static_cast<std::size_t>(addressDigits));
        const int n = hexValue(header_, static_cast<std::size_t>(addressDigits), 2);
        // The count on the wire is one less than the bytes that follow, so 00 announces one byte
        // and FF announces 256.
        blockExpected_ = n + 1;
        blockSum_ = MonitorWire::blockHeaderSum('u', blockAddress_, n);
        block_.clear();
        state_ = State::BlockData;
        return;
    }
    default:
        state_ = State::Idle;
        return;
    }
}

void VirtualController::valueComplete(Clock::time_point at) {
    const int value = hexValue(value_, 0, 2);
    switch (letter_) {
    case 'e':
    case 'i':
    case 'l': {
        const int index = eepromIndex(hexValue(header_, 0, header_.size()), letter_ == 'l');
        // A write that is refused is still confirmed below, so the PC finds out only by reading
        // the cell back.
        if (index >= 0 && !writeProtected_) {
            eeprom_[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
            corruptEepromStore(index);
            ++nvmWrites_;
        }
        emit(MonitorWire::Confirm, SimPhase::Confirm, at);
        break;
    }
    case 'f':
        writeRam(hexValue(header_, 0, header_.size()), static_cast<std::uint8_t>(value));
        break;
    case 's': {
        const int rate = hexValue(header_, 0, 2);
        streaming_ = rate != 0;
        streamRate_ = rate;
        // Makes the four frame types due at once; emitFrames then keeps their separate periods.
        next30_ = next45_ = next60_ = next75_ = cycleTime(at);
        break;
    }
    case 't':
        ++closingCommands_;
        break;
    default:
        break;
    }
    state_ = State::Idle;
}

void VirtualController::blockByte(std::uint8_t byte, Clock::time_point at) {
    // Decided before the byte is stored, so both bytes of an escape pair count towards the same
    // phase.
    const bool inData = static_cast<int>(block_.size()) < blockExpected_;
    emit(byte, inData ? SimPhase::Data : SimPhase::Trailer, at);
    if (!escapePending_ && byte == MonitorWire::Abandon) {
        resetParser(); // a raw 0x77 never belongs to a block: the PC gave up
        return;
    }
    int value = byte;
    if (escapePending_) {
        escapePending_ = false;
        value = MonitorWire::unescapeCode(byte);
        if (value < 0) {
            // A bad escape code still takes a place in the block. The length stays right, and the
            // block is refused at its end instead of leaving the parser out of step.
            blockBad_ = true;
            value = 0;
        }
    } else if (byte == MonitorWire::EscapeLead) {
        escapePending_ = true;
        return;
    }
    block_.push_back(static_cast<std::uint8_t>(value));
    // After the data come three more values: the trailer mark, then the sum's low and high bytes.
    if (static_cast<int>(block_.size()) < blockExpected_ + 3)
        return;
    std::uint16_t sum = blockSum_;
    for (int i = 0; i < blockExpected_; ++i)
        sum = static_cast<std::uint16_t>(sum + block_[static_cast<std::size_t>(i)]);
    sum = static_cast<std::uint16_t>(sum + MonitorWire::BlockTrailer);
    const std::size_t n = static_cast<std::size_t>(blockExpected_);
    const bool ok = !blockBad_ && block_[n] == MonitorWire::BlockTrailer &&
                    block_[n + 1] == (sum & 0xFF) && block_[n + 2] == (sum >> 8);
    // RAM is touched only after the whole block has passed, so a damaged one changes nothing.
    if (ok)
        for (std::size_t i = 0; i < n; ++i)
            writeRam(blockAddress_ + static_cast<int>(i), block_[i]);
    emit(ok ? MonitorWire::Confirm : 'e', SimPhase::Confirm, at);
    // After the confirm, because emit still needs letter_ and the phase counters of this command.
    resetParser();
}

// The single way onto the line. The phase and the byte's position within it are compared with the
// armed faults; several may hit the same byte, and their delays add up.
void VirtualController::emit(std::uint8_t byte, SimPhase phase, Clock::time_point at) {
    if (unplugged_)
        return; // nothing more leaves a controller that is gone
    // Stream frames also carry the letter 's' but are sent in the Data phase, so only the echoes
    // of an 's' command are held back.
    if (phase != SimPhase::Data && silentStreamCommand())
        return;
    const int index = phaseIndex_[static_cast<int>(phase)]++;
    bool drop = false;
    Clock::duration delay{0};
    for (auto it = faults_.begin(); it != faults_.end();) {
        SimFault& f = *it;
        const bool matches = (f.command == 0 || f.command == letter_) &&
                             (f.phase == SimPhase::Any || f.phase == phase) &&
                             (f.index < 0 || f.index == index);
        if (!matches) {
            ++it;
            continue;
        }
        // Lets the first matches pass before the fault takes effect.
        if (f.skip > 0) {
            --f.skip;
            ++it;
            continue;
        }
        // Copied because f refers to the list element, which the erase below may remove.
        const SimFault fired = f;
        if (--f.times <= 0)
            it = faults_.erase(it);
        else
            ++it;
        switch (fired.kind) {
        case SimFaultKind::DropByte:
            drop = true;
            break;
        case SimFaultKind::CorruptByte:
            byte ^= 0x01;
            break;
        case SimFaultKind::Stall:
            delay += std::chrono::milliseconds(fired.stallMs);
            break;
        case SimFaultKind::Unplug:
            doUnplug(fired.unplugMs, at);
            return;
        case SimFaultKind::FlashVerify:
        case SimFaultKind::StoreCorrupt:
            break;
        }
    }
    // A dropped byte takes no line time. The frame start mark stays set and moves to the next byte
    // that is queued.
    if (drop)
        return;
    // Bytes leave one after another: with lastOut_ at 103 ms, a byte time of 1 ms and a byte
    // produced at 100 ms, it is due at 104 ms. A stall also moves lastOut_, so what follows waits
    // too.
    const Clock::time_point due = std::max(at, lastOut_) + byteTime_ + delay;
    lastOut_ = due;
    out_.push_back({byte, due, nextIsFrameStart_});
    nextIsFrameStart_ = false;
    appendCapped(controllerLog_, byte);
}

// --- live stream --------------------------------------------------------------------------------

std::vector<std::uint8_t> VirtualController::buildFrame(int type, std::int64_t ms) {
    syncRunningTable(ms);
    SimValues values = drivingCycle().values(ms);
    // These three signals belong to the controller, not the driving cycle, and replace whatever
    // the cycle supplied. The frame counter wraps from 255 to 0.
    values[static_cast<std::size_t>(SimSignal::FrameCounter)] = frameCounter_ & 0xFF;
    values[static_cast<std::size_t>(SimSignal::RunningChecksum)] = runningChecksum_;
    values[static_cast<std::size_t>(SimSignal::RunningTable)] = runningTableIndex() + 1;
    std::vector<std::uint8_t> frame(64, 0);
    for (const SimField& field : profile_.fields) {
        if (field.frameType != type)
            continue;
        std::int64_t value = values[static_cast<std::size_t>(field.signal)];
        // Byte 63 is reserved for the frame type, so a field reaching that far is cut off.
        for (int i = 0; i < field.width && field.offset + i < 63; ++i, value >>= 8)
            frame[static_cast<std::size_t>(field.offset + i)] =
                static_cast<std::uint8_t>(value & 0xFF);
    }
    frame[63] = static_cast<std::uint8_t>(type);
    return frame;
}

void VirtualController::emitFrames(Clock::time_point now) {
    // The rate counts steps of 10 ms. Rate 5 sends type 30 every 50 ms and type 45 every 100 ms;
    // at rate 20 both take 200 ms, in cycle time.
    const auto period30 = std::chrono::milliseconds(10 * std::max(streamRate_, 1));
    const auto period45 = std::max<Clock::duration>(period30, std::chrono::milliseconds(100));
    const auto period1s = std::chrono::milliseconds(1000);
    struct Kind {
        int type;
        Clock::time_point* next;
        Clock::duration period;
    };
    const Kind kinds[] = {{30, &next30_, period30},
                          {45, &next45_, period45},
                          {60, &next60_, period1s},
                          {75, &next75_, period1s}};
    // Frames borrow the letter 's' for fault matching. A PC command may be half received at this
    // point, so its letter is put back at the end.
    const char savedLetter = letter_;
    const Clock::time_point cycleNow = cycleTime(now);
    for (const Kind& kind : kinds) {
        // Catches up on frames missed since the last call, giving each its own scheduled time
        // rather than now.
        while (*kind.next <= cycleNow) {
            const Clock::time_point cycleAt = *kind.next;
            const Clock::time_point at = wallTime(cycleAt);
            *kind.next += kind.period;
            // The schedule has already moved on, so the loop still ends. A skipped type-30 frame
            // does not advance frameCounter_, so the numbers on the line show no gap.
            if (out_.size() >= StreamBacklogLimit)
                continue; // the line is busy: this frame is skipped
            const std::int64_t ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(cycleAt - powerUp_).count();
            letter_ = 's';
            nextIsFrameStart_ = true;
            for (std::uint8_t byte : buildFrame(kind.type, ms))
                emit(byte, SimPhase::Data, at);
            if (kind.type == 30)
                ++frameCounter_;
        }
    }
    letter_ = savedLetter;
}
