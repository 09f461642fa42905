#pragma once

#include <string>

// One byte stream to the controller. Every link (a serial device, the USB HID report stream,
// the in-process virtual controller) offers the same operations with the same results, so
// nothing above it knows how the bytes travel.
//
// Counts are byte counts; results are plain integers. `Write` with a count of 0 sends the
// NUL-terminated text in `data` without its terminator. Reads never store more than `count`
// bytes into the buffer.
//
// Threads: one thread may read while another writes (the monitor writes the stream's stop
// command while its stream reader reads); every link allows that. Open, Close and Purge run
// only while no other thread uses the link.
class ByteLink {
public:
    virtual ~ByteLink() = default;

    // 1 when the link is open, 0 otherwise with a message in errorText (cleared first).
    virtual int Open(std::string& errorText, int baud) = 0;
    virtual void Close() = 0;
    // Drops whatever is waiting in either direction; 1 on success.
    virtual int Purge() = 0;
    // Bytes read, at most count. A text read (`binary` false) drops NUL bytes on a serial line
    // and stops at a zero byte of a USB report; a binary read (live frames) keeps every byte.
    virtual int Read(char* buffer, int count, bool binary) = 0;
    virtual int ReadChar(char* buffer) = 0;
    virtual int Write(const char* data, int count) = 0;
    virtual int WriteChar(char c) = 0;
    virtual int IsUsbDirect() const = 0;
    // False once the link was closed or its device failed.
    virtual bool IsOpen() const = 0;
};

// The count a Write of `count` bytes means (0: the length of the NUL-terminated text).
int effectiveWriteCount(const char* data, int count);
