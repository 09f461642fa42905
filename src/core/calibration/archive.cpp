/*
 * Writes and reads a little-endian binary format with length-prefixed strings. The writer appends
 * to out_; the reader moves pos_ through bytes_, with take as the bounds check beneath its reads,
 * and take refuses further reads once failed_ is set. Values carry no type tags, so they must be
 * read in the order and widths they were written. Strings are written with one byte per character,
 * but the reader also accepts 16-bit characters and reduces them to Windows-1252.
 */
#include "calibration/archive.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// After a length byte of 0xFF a 16-bit word follows; 0xFFFF there announces a 32-bit length, and
// 0xFFFFFFFF there a 64-bit one. 0xFFFE in the word marks 16-bit characters instead.
constexpr std::uint8_t LongLength = 0xFF;
constexpr std::uint16_t WideMarker = 0xFFFE;
constexpr std::uint16_t LongerLength = 0xFFFF;
constexpr std::uint32_t LongestLength = 0xFFFFFFFF;

// Windows-1252 characters at 0x80..0x9F (0 where the code page has none).
constexpr std::array<std::uint16_t, 32> Cp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

char singleByteOf(std::uint16_t wide) {
    // In these ranges Windows-1252 and Unicode use the same numbers.
    if (wide < 0x80 || (wide >= 0xA0 && wide <= 0xFF))
        return static_cast<char>(wide);
    // The position in the table gives the byte: 0x2019 stands at index 18 and becomes 0x92.
    // Characters without an entry end as '?'.
    for (std::size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == wide)
            return static_cast<char>(0x80 + i);
    return '?';
}

// --- writer ------------------------------------------------------------------------------------

void ArchiveWriter::u16(std::uint16_t v) {
    // Shifts fix the byte order whatever the host's: 0x1234 is written as 34 12.
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out_.append(b, sizeof b);
}

void ArchiveWriter::u32(std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    out_.append(b, sizeof b);
}

void ArchiveWriter::f32(float v) {
    u32(std::bit_cast<std::uint32_t>(v));
}

// No length is written, so the reader must already know the size.
void ArchiveWriter::bytes(std::span<const std::uint8_t> b) {
    out_.append(reinterpret_cast<const char*>(b.data()), b.size());
}

void ArchiveWriter::string(std::string_view text) {
    const std::uint64_t n = text.size();
    // Takes the shortest form that fits: length 254 is the single byte FE, length 255 is FF FF 00.
    if (n < LongLength) {
        u8(static_cast<std::uint8_t>(n));
    } else if (n < WideMarker) {
        // Length 0xFFFE must not take this form, since it would read back as the wide marker; it
        // goes out as FF FF FF FE FF 00 00.
        u8(LongLength);
        u16(static_cast<std::uint16_t>(n));
    } else if (n < LongestLength) {
        u8(LongLength);
        u16(LongerLength);
        u32(static_cast<std::uint32_t>(n));
    } else {
        u8(LongLength);
        u16(LongerLength);
        u32(LongestLength);
        // Low half first, as the reader's u64 expects.
        u32(static_cast<std::uint32_t>(n & 0xFFFFFFFF));
        u32(static_cast<std::uint32_t>(n >> 32));
    }
    out_.append(text);
}

// --- reader ------------------------------------------------------------------------------------

bool ArchiveReader::take(std::size_t n, const char*& at) {
    // Comparing with the bytes left avoids the overflow that pos_ + n could have for a huge n.
    if (failed_ || n > bytes_.size() - pos_)
        return fail();
    at = bytes_.data() + pos_;
    pos_ += n;
    return true;
}

bool ArchiveReader::u8(std::uint8_t& v) {
    const char* at = nullptr;
    if (!take(1, at))
        return false;
    v = static_cast<std::uint8_t>(*at);
    return true;
}

bool ArchiveReader::u16(std::uint16_t& v) {
    const char* at = nullptr;
    if (!take(2, at))
        return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(at);
    v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ArchiveReader::u32(std::uint32_t& v) {
    const char* at = nullptr;
    if (!take(4, at))
        return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(at);
    v = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
        (std::uint32_t{b[3]} << 24);
    return true;
}

bool ArchiveReader::u64(std::uint64_t& v) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // Checking all eight bytes first keeps a truncated value from being half consumed.
    if (remaining() < 8 || !u32(low) || !u32(high))
        return fail();
    v = (std::uint64_t{high} << 32) | low;
    return true;
}

bool ArchiveReader::i16(std::int16_t& v) {
    std::uint16_t u = 0;
    if (!u16(u))
        return false;
    v = static_cast<std::int16_t>(u);
    return true;
}

bool ArchiveReader::i32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!u32(u))
        return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

bool ArchiveReader::f32(float& v) {
    std::uint32_t u = 0;
    if (!u32(u))
        return false;
    v = std::bit_cast<float>(u);
    return true;
}

bool ArchiveReader::bytes(std::span<std::uint8_t> out) {
    const char* at = nullptr;
    if (!take(out.size(), at))
        return false;
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!out.empty())
        std::memcpy(out.data(), at, out.size());
    return true;
}

// Reads the prefix only and leaves pos_ at the first character. FF FE FF 03 gives `wide` and
// length 3, counted in characters, not bytes.
bool ArchiveReader::stringLength(std::uint64_t& length, bool& wide) {
    wide = false;
    std::uint8_t b = 0;
    if (!u8(b))
        return false;
    if (b < LongLength) {
        length = b;
        return true;
    }
    std::uint16_t w = 0;
    if (!u16(w))
        return false;
    if (w == WideMarker) {
        // 16-bit characters: the length prefix starts over (this time 0xFFFE is a length).
        wide = true;
        if (!u8(b))
            return false;
        if (b < LongLength) {
            length = b;
            return true;
        }
        if (!u16(w))
            return false;
    }
    if (w < LongerLength) {
        length = w;
        return true;
    }
    std::uint32_t d = 0;
    if (!u32(d))
        return false;
    if (d < LongestLength) {
        length = d;
        return true;
    }
    return u64(length);
}

bool ArchiveReader::string(std::string& out) {
    std::uint64_t length = 0;
    bool wide = false;
    if (!stringLength(length, wide))
        return false;
    // A string cannot be longer than the bytes that remain.
    const std::uint64_t available = remaining();
    // Halving `available` avoids the overflow that doubling `length` could cause: 10 bytes left
    // allow 5 wide characters. Checking before the allocation keeps a damaged prefix from
    // requesting huge memory.
    if (length > (wide ? available / 2 : available))
        return fail();
    const auto n = static_cast<std::size_t>(length);
    const char* at = nullptr;
    if (!wide) {
        if (!take(n, at))
            return false;
        out.assign(at, n);
        return true;
    }
    if (!take(n * 2, at))
        return false;
    std::string text(n, '\0');
    const auto* b = reinterpret_cast<const std::uint8_t*>(at);
    for (std::size_t i = 0; i < n; ++i)
        text[i] = singleByteOf(static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
    // `out` changes only once the whole string has been decoded.
    out = std::move(text);
    return true;
}

// Decodes and discards, so a skipped string passes the same checks as one that is kept.
bool ArchiveReader::skipString() {
    std::string dropped;
    return string(dropped);
}
