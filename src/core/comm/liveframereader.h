#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Cuts the controller's live stream into frames. Frames follow one another on the line, 64
// bytes each, the last byte the frame type (30, 45, 60 or 75); the controller sends each frame
// whole, so the line pauses only between frames.
//
// A frame is taken when its last byte is a type and the frame after it ends in a type too, or
// the line pauses right after it: one type byte alone could be the first byte of the next
// frame after a byte was lost. So a frame is delivered once the next one has arrived (or the
// line paused).
//
// When that check fails, a byte was lost or garbled on the line, in this frame or the next.
// A type byte followed by a frame taken as above, within this frame's length, shows that this
// frame broke: the bytes before that frame are dropped (the latest such place is taken: the
// fewest bytes lost). Without one, this frame is taken when it ends in a type byte (the next
// one broke). So one lost byte costs the frame it belonged to.
// Bytes that end in a pause without making a frame are dropped: the next byte on the line
// starts a frame.
//
// Used by one thread (the stream reader).
class LiveFrameReader {
public:
    static constexpr std::size_t FrameBytes = 64;
    using Frame = std::array<std::uint8_t, FrameBytes>;
    // Reads up to `count` bytes into `into` and returns how many arrived (binary: every byte
    // counts); fewer than asked means the line paused.
    using ReadBytes = std::function<int(std::uint8_t* into, int count)>;

    static bool isFrameType(std::uint8_t type) {
        return type == 30 || type == 45 || type == 60 || type == 75;
    }

    explicit LiveFrameReader(ReadBytes read) : read_(std::move(read)) {}

    // The next frame. False when none came: the line paused without a whole frame, or the
    // bytes of a whole frame held no boundary. `skipped` tells how many bytes were dropped on
    // the way (bytes of a broken frame, or before a boundary found again).
    bool next(Frame& frame, std::size_t& skipped);
    // Forgets the bytes held back (a new stream starts).
    void reset() {
        held_.clear();
        paused_ = false;
    }
    // The line paused after the bytes held (after a frame the pause confirmed: after it).
    bool paused() const { return paused_; }

private:
    // Reads until `count` bytes are held; false when the line paused first (what arrived stays
    // held). Nothing is read past a pause: the bytes after it start a new frame.
    bool fill(std::size_t count);
    // Whether a frame starts at held byte `start`: it ends in a type byte and the next frame
    // does too, or the line paused right after it.
    bool frameAt(std::size_t start);
    void take(std::size_t start, Frame& frame, std::size_t& skipped);
    void drop(std::size_t count, std::size_t& skipped);

    ReadBytes read_;
    std::vector<std::uint8_t> held_;
    bool paused_ = false; // the held bytes end where the line paused
};
