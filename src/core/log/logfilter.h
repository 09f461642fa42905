#pragma once

#include "log/logfile.h"

#include <array>
#include <cstdint>
#include <string>

class WorkProgress;

// Conditions on the bytes of a log record, and the filtered copy of a log that keeps the
// windows of records around those that pass.
namespace LogFilter {

enum Test : std::uint16_t { LowerBound = 1, UpperBound = 2, BitTest = 4 };

// Value types of a slot, little-endian.
enum ValueType : std::uint8_t { U8, U16, U32, S8, S16, S32 };

struct Slot {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    std::uint32_t mask = 0;
    std::uint16_t offset = 0; // byte offset in the record; above 255 the slot is skipped
    std::uint16_t tests = 0;  // Test flags; 0 = off
    std::uint8_t type = U8;
};

using Slots = std::array<Slot, 6>;

// What the filter dialog asks for, with its defaults.
struct Options {
    bool upshifts = false;
    bool downshifts = false;
    bool tcc = false;
    bool faults = false;
    int minGear = 1;
    int maxGear = 10;
    int minTps = 0;
    int maxTps = 100;
};

// The slots as the filter dialog sets them: shift word at 4, converter clutch at 37, gear - 1
// at 35, throttle in half percent at 41, fault word at 64.
Slots slotsFor(const Options& options);

// True when no active slot fails for this record (the conditions combine with AND).
bool passes(const Slots& slots, const LogFormat::Record& record);

// Writes `target` with the header, the reserved block and the first record of `source` (when
// it has one), then every passing record with up to 99 records before it and 99 after its run.
// The target is replaced only when the whole copy was written (see AtomicFile): on failure it
// stays as it was. A target that is the source itself is refused untouched.
// `progress` (may be null) counts the source's records and can cancel: then the target stays
// as it was.
bool writeFilteredLog(const LogFile& source, const std::string& target, const Slots& slots,
                      WorkProgress* progress = nullptr);

// A new empty file in the temporary directory whose name begins with "~QMDLog"; empty on
// failure.
std::string createTemporaryLogPath();

} // namespace LogFilter
