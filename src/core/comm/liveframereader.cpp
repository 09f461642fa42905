#include "comm/liveframereader.h"

#include <algorithm>

bool LiveFrameReader::fill(std::size_t count) {
    if (paused_)
        return held_.size() >= count;
    while (held_.size() < count) {
        const std::size_t missing = count - held_.size();
        const std::size_t at = held_.size();
        held_.resize(count);
        const int got = std::clamp(read_(held_.data() + at, static_cast<int>(missing)), 0,
                                   static_cast<int>(missing));
        held_.resize(at + static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < missing) {
            paused_ = true;
            return false;
        }
    }
    return true;
}

bool LiveFrameReader::frameAt(std::size_t start) {
    const std::size_t end = start + FrameBytes;
    if (!fill(end) || !isFrameType(held_[end - 1]))
        return false;
    if (fill(end + FrameBytes))
        return isFrameType(held_[end + FrameBytes - 1]);
    return held_.size() == end; // the line paused right after the frame
}

void LiveFrameReader::drop(std::size_t count, std::size_t& skipped) {
    count = std::min(count, held_.size());
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
    skipped += count;
}

void LiveFrameReader::take(std::size_t start, Frame& frame, std::size_t& skipped) {
    drop(start, skipped);
    std::copy_n(held_.begin(), FrameBytes, frame.begin());
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(FrameBytes));
}

bool LiveFrameReader::next(Frame& frame, std::size_t& skipped) {
    skipped = 0;
    if (held_.empty())
        paused_ = false;
    if (frameAt(0)) {
        take(0, frame, skipped);
        return true;
    }
    // The frame here or the one after it lost bytes. A frame that starts within this frame's
    // length shows that this one broke: its bytes are dropped. The latest start is tried first,
    // as the fewest bytes lost: data bytes that look like types may stand at the same place in
    // every frame, but not in the frame that lost bytes and the frames after it alike.
    for (std::size_t start = std::min(FrameBytes - 1, held_.size()); start > 0; --start) {
        if (isFrameType(held_[start - 1]) && frameAt(start)) {
            take(start, frame, skipped);
            return true;
        }
    }
    // None: when this frame ends in a type byte, it is whole and the next one broke.
    if (held_.size() >= FrameBytes && isFrameType(held_[FrameBytes - 1])) {
        take(0, frame, skipped);
        return true;
    }
    // No frame: the bytes before a pause are a broken frame; without one, a frame's length of
    // bytes is noise.
    drop(paused_ ? held_.size() : FrameBytes, skipped);
    return false;
}
