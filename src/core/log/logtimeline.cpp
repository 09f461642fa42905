/*
 * Turns raw controller timestamps into seconds that keep rising across controller restarts.
 * Records enter in file order through add, directly or by way of scan, and each restart opens a
 * segment; later lookups find the segment by record index and measure from its base.
 */
#include "log/logtimeline.h"

#include "log/logfile.h"
#include "log/logformat.h"

#include <algorithm>

bool LogTimeline::stepsBack(std::uint32_t previous, std::uint32_t timestamp) {
    // The wrapped difference is read as signed: 0xFFFFFFF0 to 0x10 is +32 and goes forward, while
    // 5000 to 100 is negative and counts as a restart.
    return static_cast<std::int32_t>(timestamp - previous) < 0;
}

std::uint32_t LogTimeline::forwardTicks(std::uint32_t previous, std::uint32_t timestamp) {
    return stepsBack(previous, timestamp) ? 0 : timestamp - previous;
}

bool LogTimeline::add(std::uint32_t timestamp) {
    const bool restart = count_ > 0 && stepsBack(previous_, timestamp);
    if (count_ == 0 || restart)
        segments_.push_back({count_, timestamp, last_});
    const Segment& s = segments_.back();
    // A new segment starts at the old last_, so its first record gets the same time as the record
    // before it.
    last_ = s.startSeconds + LogFormat::elapsedSeconds(s.base, timestamp);
    previous_ = timestamp;
    ++count_;
    return restart;
}

bool LogTimeline::scan(const std::string& path, std::uint64_t maxRecords) {
    *this = LogTimeline();
    LogRecordReader reader;
    if (!reader.open(path))
        return false;
    while (count_ < maxRecords)
        if (const std::uint8_t* record = reader.next())
            add(LogFormat::timestampOf(record));
        else
            break;
    return true;
}

const LogTimeline::Segment* LogTimeline::segmentOf(std::uint64_t index) const {
    auto after =
        std::upper_bound(segments_.begin(), segments_.end(), index,
                         [](std::uint64_t i, const Segment& s) { return i < s.firstRecord; });
    // Segments are sorted by firstRecord, so the one before the first that starts later holds the
    // index.
    return after == segments_.begin() ? nullptr : &*(after - 1);
}

double LogTimeline::seconds(std::uint64_t index, std::uint32_t timestamp) const {
    const Segment* s = segmentOf(index);
    return s == nullptr ? 0.0 : s->startSeconds + LogFormat::elapsedSeconds(s->base, timestamp);
}

std::size_t LogTimeline::segmentIndex(std::uint64_t index) const {
    const Segment* s = segmentOf(index);
    return s == nullptr ? 0 : static_cast<std::size_t>(s - segments_.data());
}
