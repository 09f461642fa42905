#include "log/logfilter.h"

#include "base/atomicfile.h"
#include "base/workprogress.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace LogFilter {

namespace {

constexpr std::uint64_t MaxWindow = 100;

// Little-endian value of `width` bytes at `offset`; bytes beyond the record read as 0.
std::uint32_t bytesAt(const LogFormat::Record& r, std::size_t offset, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        if (offset + i < r.size())
            v |= static_cast<std::uint32_t>(r[offset + i]) << (8 * i);
    return v;
}

bool slotFails(const Slot& s, const LogFormat::Record& r) {
    // Indexed by ValueType, so the order must match that enum; the remainder keeps the index
    // inside the table.
    static constexpr std::size_t Widths[] = {1, 2, 4, 1, 2, 4};
    const std::size_t width = Widths[s.type % 6];
    const std::uint32_t raw = bytesAt(r, s.offset, width);
    bool below = false;
    bool above = false;
    if (s.type >= S8) {
        // Moves the value's sign bit to bit 31 so that shifting back extends it: an S8 byte 0xFE
        // goes 24 bits up and down again and becomes -2.
        const int shift = static_cast<int>(32 - 8 * width);
        const auto value = static_cast<std::int32_t>(raw << shift) >> shift;
        below = value < s.lower;
        above = value > s.upper;
    } else {
        below = raw < static_cast<std::uint32_t>(s.lower);
        above = raw > static_cast<std::uint32_t>(s.upper);
    }
    // A bit test fails only when no mask bit is set, so one matching bit is enough.
    return ((s.tests & LowerBound) && below) || ((s.tests & UpperBound) && above) ||
           ((s.tests & BitTest) && (raw & s.mask) == 0);
}

// Reads records of a log through a block of 512 (64 KiB) and writes the kept ones through a
// block of the same size, so that filtering makes a system call per block, not per record.
class BlockedRecords {
public:
    static constexpr std::uint64_t Block = 512;
    explicit BlockedRecords(const LogFile& source) : source_(source) {
        in_.resize(Block * LogFormat::RecordSize);
        out_.reserve(Block * LogFormat::RecordSize);
    }
    // Record `index` of the source, or null past its end or on a read error. A step back (at
    // most a window) rereads from there.
    const std::uint8_t* at(std::uint64_t index) {
        if (index < first_ || index >= first_ + count_) {
            first_ = index;
            count_ = source_.readRecords(index, Block, in_.data());
            if (count_ == 0)
                return nullptr;
        }
        return in_.data() + (index - first_) * LogFormat::RecordSize;
    }
    bool write(AtomicFile& out, const std::uint8_t* record) {
        out_.insert(out_.end(), record, record + LogFormat::RecordSize);
        return out_.size() < out_.capacity() || flush(out);
    }
    bool flush(AtomicFile& out) {
        const bool ok = out_.empty() || out.write(out_.data(), out_.size());
        out_.clear();
        return ok;
    }

private:
    const LogFile& source_;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    std::uint64_t first_ = 0;
    std::uint64_t count_ = 0;
};

// Copies the preamble, the first record and the windows around passing records.
bool copyFiltered(const LogFile& source, AtomicFile& out, const Slots& slots,
                  WorkProgress* progress) {
    std::vector<std::uint8_t> preamble(LogFormat::DataOffset);
    LogFormat::Record record;
    if (!source.readPreamble(preamble.data()) ||
        !LogFormat::hasMagic(preamble.data(), preamble.size()) ||
        !out.write(preamble.data(), preamble.size()))
        return false;
    if (source.recordCount() == 0)
        return true;
    if (!source.readRecord(0, record) || !out.write(record.data(), record.size()))
        return false;
    std::uint64_t after = 0;   // records still to copy behind the last passing one
    std::uint64_t skipped = 0; // records not copied since the last copied one
    ProgressTicker ticker(progress);
    BlockedRecords records(source);
    for (std::uint64_t i = 1; i < source.recordCount(); ++i) {
        if (ticker.step())
            return false;
        const std::uint8_t* bytes = records.at(i);
        if (bytes == nullptr)
            return false;
        std::copy(bytes, bytes + LogFormat::RecordSize, record.begin());
        if (!passes(slots, record)) {
            after -= after > 0 ? 1 : 0;
        } else if (after == 0) {
            // Resume up to 99 records before this one; they are tested again in order.
            const std::uint64_t back = std::min(skipped, MaxWindow);
            i -= back > 0 ? back - 1 : 0;
            bytes = records.at(i);
            if (bytes == nullptr)
                return false;
            after = MaxWindow;
            skipped = 0;
        } else {
            after = MaxWindow;
            skipped = 0;
        }
        if (after > 0) {
            if (!records.write(out, bytes))
                return false;
        } else {
            ++skipped;
        }
    }
    return records.flush(out) && !ticker.flush();
}

} // namespace

Slots slotsFor(const Options& o) {
    Slots slots{};
    // With both options on the mask is 3 and either bit lets a record pass; with neither the slot
    // is off.
    const std::uint32_t shiftMask = (o.upshifts ? 1u : 0u) | (o.downshifts ? 2u : 0u);
    slots[0] = {0, 0, shiftMask, 4, static_cast<std::uint16_t>(shiftMask ? BitTest : 0), U16};
    slots[1] = {0, 0, 0xFE, 37, static_cast<std::uint16_t>(o.tcc ? BitTest : 0), U8};
    slots[2] = {o.minGear - 1, o.maxGear - 1, 0, 35, LowerBound | UpperBound, S8};
    // A limit of 50 percent becomes 100. A maximum of 100 becomes 255, the largest byte, so it
    // excludes nothing.
    slots[3] = {
        2 * o.minTps, o.maxTps == 100 ? 255 : 2 * o.maxTps, 0, 41, LowerBound | UpperBound, U8};
    // slots[4] keeps tests at 0, so passes ignores it.
    slots[5] = {0, 0, 0xFFFFFFFFu, 64, static_cast<std::uint16_t>(o.faults ? BitTest : 0), U32};
    return slots;
}

bool passes(const Slots& slots, const LogFormat::Record& record) {
    return std::none_of(slots.begin(), slots.end(), [&](const Slot& s) {
        return s.tests != 0 && s.offset <= 255 && slotFails(s, record);
    });
}

bool writeFilteredLog(const LogFile& source, const std::string& target, const Slots& slots,
                      WorkProgress* progress) {
    // Writing over the log being read would destroy it before it is read.
    if (!source.isOpen() || source.isSameFile(target))
        return false;
    if (progress != nullptr)
        progress->start(source.recordCount());
    AtomicFile out;
    return out.open(target) && copyFiltered(source, out, slots, progress) && out.commit();
}

std::string createTemporaryLogPath() {
    std::string pattern = (std::filesystem::temp_directory_path() / "~QMDLogXXXXXX").string();
    // mkstemp creates the file and replaces the X characters in pattern itself. The file stays on
    // disk after the close, and removing it is up to the caller.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

} // namespace LogFilter
