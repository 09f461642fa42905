#pragma once

#include "log/logfile.h"
#include "log/logformat.h"

#include <gtest/gtest.h>

#include <cstdint>

// Ticks between two type-30 frames of a stream that sends every frame (10 ms).
constexpr std::uint32_t EveryFrameTicks = 20;

// Whether every record of a recorded log holds a type-30 frame of its own: type 30 at byte 63,
// the frame counter (byte 60) one up from the record before, the timestamp a whole number of
// `periodTicks` later (frames the controller skipped leave gaps, never a repeat), and from the
// first record with a type-45 frame (byte 127) on, one in every record.
inline ::testing::AssertionResult oneRecordPerFrame(const LogFile& log, std::uint32_t periodTicks) {
    LogFormat::Record r;
    std::uint8_t counter = 0;
    std::uint32_t timestamp = 0;
    bool have45 = false;
    for (std::uint64_t i = 0; i < log.recordCount(); ++i) {
        if (!log.readRecord(i, r))
            return ::testing::AssertionFailure() << "record " << i << " cannot be read";
        if (r[63] != 30)
            return ::testing::AssertionFailure()
                   << "record " << i << " holds frame type " << int{r[63]} << " at byte 63";
        const std::uint32_t ts = LogFormat::timestampOf(r.data());
        if (i > 0 && r[60] != static_cast<std::uint8_t>(counter + 1))
            return ::testing::AssertionFailure() << "record " << i << ": frame counter "
                                                 << int{r[60]} << " after " << int{counter};
        if (i > 0 && (ts <= timestamp || (ts - timestamp) % periodTicks != 0))
            return ::testing::AssertionFailure()
                   << "record " << i << ": timestamp " << ts << " after " << timestamp;
        counter = r[60];
        timestamp = ts;
        have45 = have45 || r[127] == 45;
        if (have45 && r[127] != 45)
            return ::testing::AssertionFailure()
                   << "record " << i << " lost its type-45 frame (byte 127 is " << int{r[127]}
                   << ")";
    }
    return ::testing::AssertionSuccess();
}
