// Cutting the live stream into frames: frames pass whole, a lost or garbled byte costs the frame
// it belonged to and no more, a read that comes back short drops the broken frame.
#include "comm/liveframereader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame of `type` whose bytes 0..62 all hold `fill`.
Bytes frame(std::uint8_t fill, std::uint8_t type = 30) {
    Bytes f(LiveFrameReader::FrameBytes, fill);
    f.back() = type;
    return f;
}

// The line: reads take what is there; a read that finds the line quiet ends at the pause, so
// each chunk is what arrives before the line goes quiet.
struct Line {
    std::deque<Bytes> chunks;
    int read(std::uint8_t* into, int count) {
        int got = 0;
        while (got < count && !chunks.empty()) {
            Bytes& c = chunks.front();
            const int n = std::min<int>(count - got, static_cast<int>(c.size()));
            std::copy_n(c.begin(), n, into + got);
            c.erase(c.begin(), c.begin() + n);
            got += n;
            if (c.empty()) {
                chunks.pop_front();
                break; // the line pauses after a chunk
            }
        }
        return got;
    }
};

// What the reader makes of the chunks: the fill byte of every frame it delivers ('-' for a
// call without a frame), and the bytes it dropped.
std::string frames(std::deque<Bytes> chunks, std::size_t& dropped, int calls = 12) {
    Line line{std::move(chunks)};
    LiveFrameReader reader(
        [&line](std::uint8_t* into, int count) { return line.read(into, count); });
    std::string out;
    dropped = 0;
    for (int i = 0; i < calls; ++i) {
        LiveFrameReader::Frame f{};
        std::size_t skipped = 0;
        const bool got = reader.next(f, skipped);
        dropped += skipped;
        if (!got && skipped == 0 && line.chunks.empty())
            break; // nothing left
        out += got ? static_cast<char>(f[1]) : '-';
    }
    return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(LiveFrameReader, FramesInOneRunOfBytes) {
    Bytes broken = frame('b', 45);
    broken.erase(broken.begin() + 10); // a byte lost on the line
    Bytes garbled = frame('g');
    garbled.back() = 31; // its type byte garbled
    Bytes misleading = broken;
    misleading[20] = 30; // a data byte that looks like a type byte
    // Frames whose byte 22 is always 30 (a constant reading, say).
    auto periodic = [](std::uint8_t fill) {
        Bytes f = frame(fill);
        f[22] = 30;
        return f;
    };
    Bytes periodicBroken = periodic('b');
    periodicBroken.erase(periodicBroken.begin() + 10);
    Bytes typeFirst = frame('c');
    typeFirst[0] = 30; // after a lost byte, a frame's last byte would be this one
    struct Case {
        const char* name;
        Bytes line;
        std::string frames;
        std::size_t dropped;
    } cases[] = {
        {"whole frames", joined({frame('a'), frame('b', 45), frame('c', 60), frame('d', 75)}),
         "abcd", 0},
        {"a lost byte", joined({frame('a'), broken, frame('c'), frame('d', 45), frame('e')}),
         "acde", 63},
        {"a garbled type byte", joined({frame('a'), garbled, frame('c'), frame('d')}), "a-cd", 64},
        {"a lost byte in a frame with a type-looking data byte",
         joined({frame('a'), misleading, frame('c'), frame('d')}), "acd", 63},
        {"a lost byte before a frame whose first byte looks like a type",
         joined({frame('a'), broken, typeFirst, frame('d')}), "acd", 63},
        {"a lost byte where every frame holds a type-looking data byte",
         joined({periodic('a'), periodicBroken, periodic('c'), periodic('d'), periodic('e')}),
         "acde", 63},
        // Bytes before the first frame hide its boundary: it goes with them.
        {"the first frame begins late", joined({Bytes(5, 'x'), frame('a'), frame('b')}), "-b", 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t dropped = 0;
        EXPECT_EQ(frames({c.line}, dropped), c.frames);
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST(LiveFrameReader, AQuietLineEndsABrokenFrame) {
    // The line pauses after 40 bytes of a frame: they are dropped, the next frame is whole.
    Bytes head = frame('b');
    head.resize(40);
    std::size_t dropped = 0;
    EXPECT_EQ(frames({frame('a'), head, frame('c'), frame('d')}, dropped), "a-cd");
    EXPECT_EQ(dropped, 40u);
    // A whole frame without a boundary in it (noise): no frame, one frame's bytes dropped.
    EXPECT_EQ(frames({joined({Bytes(64, 'x'), frame('a'), frame('b')})}, dropped), "-ab");
    EXPECT_EQ(dropped, 64u);
    // Nothing at all.
    EXPECT_EQ(frames({Bytes{}}, dropped), "");
    EXPECT_EQ(dropped, 0u);
}

} // namespace
