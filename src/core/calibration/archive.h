#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The binary encoding of calibration files: little-endian numbers and length-prefixed strings
// of single-byte characters. A string's length prefix is one byte below 255; otherwise the
// byte 0xFF and a 16-bit length below 0xFFFE; otherwise 0xFF, the 16-bit 0xFFFF and a 32-bit
// length (0xFFFFFFFF announcing a 64-bit one). A 16-bit prefix of 0xFFFE marks a string of
// 16-bit characters whose own prefix follows.

// Appends the encoded form of values to a byte string.
class ArchiveWriter {
public:
    explicit ArchiveWriter(std::string& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v);
    void bytes(std::span<const std::uint8_t> b);
    void raw(std::string_view text) { out_.append(text); }
    // A length-prefixed string.
    void string(std::string_view text);

private:
    std::string& out_;
};

// Reads encoded values from a byte string. Every read checks that enough bytes remain; the
// first one that does not finds the reader failed, and every later read fails too, leaving
// its output unchanged. No length read from the bytes is trusted before it was compared with
// the bytes that remain.
class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }
    std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }
    std::size_t position() const { return pos_; }

    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool u64(std::uint64_t& v);
    bool i16(std::int16_t& v);
    bool i32(std::int32_t& v);
    bool f32(float& v);
    bool bytes(std::span<std::uint8_t> out);
    // A length-prefixed string; 16-bit characters are converted to single bytes (Windows-1252;
    // '?' for characters it lacks).
    bool string(std::string& out);
    // Reads a string and drops it.
    bool skipString();

private:
    // The length prefix; `wide` tells whether 16-bit characters follow.
    bool stringLength(std::uint64_t& length, bool& wide);
    bool take(std::size_t n, const char*& at);
    bool fail() {
        failed_ = true;
        return false;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// The single byte standing for a 16-bit character: itself up to 0x7F and from 0xA0 to 0xFF,
// the Windows-1252 byte of the characters that code page places at 0x80..0x9F, else '?'.
char singleByteOf(std::uint16_t wide);
