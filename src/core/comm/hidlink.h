#pragma once

#include "comm/bytelink.h"
#include "comm/hiddevice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

// The USB Direct byte stream: the monitor's bytes packed into HID output reports and taken
// out of input reports.
//
// A read is served from at most two reports: what is left of the held one and one new one
// (read with a 100 ms time-out). Text reads take the payload as a zero-terminated text;
// binary reads take `count` bytes when the payload byte at count - 1 is not zero. A write is
// one output report: report id 0, the bytes, a terminating zero. A report with another report
// id, or a failed read or write, closes the device; `IsOpen` then turns false. One thread may
// read while another writes. Open fails without a text when no device is present, and says why
// when one is present but may not be opened.
class HidLink : public ByteLink {
public:
    explicit HidLink(HidDeviceFinder finder);

    int Open(std::string& errorText, int baud) override;
    void Close() override;
    int Purge() override;
    int Read(char* buffer, int count, bool binary) override;
    int ReadChar(char* buffer) override;
    int Write(const char* data, int count) override;
    int WriteChar(char c) override;
    int IsUsbDirect() const override { return 1; }
    bool IsOpen() const override { return device() != nullptr; }

    static constexpr int ReportTimeoutMs = 100;
    static constexpr int MaxPurgedReports = 64;

private:
    // One step of the report stream: returns whether the device is still usable, and the
    // number of bytes delivered in `counter`.
    bool hidRead(char* buffer, int count, bool binary, int& counter);
    bool hidWrite(const char* data, int count, int& counter);
    bool readReport();
    void copyPayload(char* to, std::size_t from, int n, bool binary);
    std::size_t payloadCapacity() const;
    std::shared_ptr<HidDevice> device() const;

    HidDeviceFinder finder_;
    // The stream reader reads while the main thread writes the stop command; a failure on
    // one side closes the device without pulling it from under the other.
    mutable std::mutex deviceMutex_;
    std::shared_ptr<HidDevice> device_;
    std::array<std::uint8_t, MaxHidReportBytes + 1> rx_{}; // +1: payload texts stay terminated
    std::array<std::uint8_t, MaxHidReportBytes> tx_{};
    int rxLength_ = 0;   // payload bytes held
    int rxPosition_ = 0; // payload bytes already handed out
};
