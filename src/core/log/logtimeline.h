#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The time line of a data log. Record timestamps count controller ticks from the controller's
// power-up, so a log that spans a restart steps backwards: each such step begins a new
// segment, which goes on from where the one before ended. A step forward across the 32-bit
// wrap stays within its segment.
class LogTimeline {
public:
    struct Segment {
        std::uint64_t firstRecord = 0;
        std::uint32_t base = 0;  // timestamp of its first record
        double startSeconds = 0; // seconds of its first record on the log's time line
    };

    // Whether `timestamp` steps back from `previous` (a restart, not the wrap).
    static bool stepsBack(std::uint32_t previous, std::uint32_t timestamp);
    // Ticks from `previous` to `timestamp`; 0 when it steps back.
    static std::uint32_t forwardTicks(std::uint32_t previous, std::uint32_t timestamp);

    // Takes the next record's timestamp; true when it begins a new segment (never the first).
    bool add(std::uint32_t timestamp);
    // Reads the records of the log at `path`, all of them or at most `maxRecords` (so that a
    // log of any size opens quickly; later records then keep to the last segment found);
    // false when it cannot be read.
    bool scan(const std::string& path, std::uint64_t maxRecords = AllRecords);
    static constexpr std::uint64_t AllRecords = ~std::uint64_t{0};
    // 128 MiB of records: hours of logging, read in well under a second.
    static constexpr std::uint64_t ScanLimit = 1u << 20;

    // Seconds of record `index` (with its `timestamp`) on the time line.
    double seconds(std::uint64_t index, std::uint32_t timestamp) const;
    // The segment of record `index`, counted from 0.
    std::size_t segmentIndex(std::uint64_t index) const;
    // Seconds of the last record taken; 0 without records.
    double duration() const { return last_; }
    std::uint64_t recordCount() const { return count_; }
    const std::vector<Segment>& segments() const { return segments_; }

private:
    const Segment* segmentOf(std::uint64_t index) const;

    std::vector<Segment> segments_;
    std::uint64_t count_ = 0;
    std::uint32_t previous_ = 0;
    double last_ = 0;
};
