#pragma once

#include "comm/bytelink.h"
#include "comm/hiddevice.h"
#include "comm/seriallink.h"
#include "virtualcontroller.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The virtual controller in-process, behind a serial-like link: the same read time-outs as a
// serial port (50 ms between bytes, 100 + 5 x count ms in total), NUL bytes dropped from text
// reads and kept in binary reads like the serial link does. While the controller is unplugged the
// link fails: reads and writes transfer nothing, IsOpen turns false, and Open fails until it is
// back.
class SimLink : public ByteLink {
public:
    explicit SimLink(std::shared_ptr<VirtualController> controller, bool dropNul = true);

    VirtualController& controller() { return *controller_; }

    int Open(std::string& errorText, int baud) override;
    void Close() override { open_ = false; }
    int Purge() override;
    int Read(char* buffer, int count, bool binary) override;
    int ReadChar(char* buffer) override { return Read(buffer, 1, false); }
    int Write(const char* data, int count) override;
    int WriteChar(char c) override { return Write(&c, 1); }
    int IsUsbDirect() const override { return 0; }
    bool IsOpen() const override { return open_; }

    // The sizes of every Write, in order (for checks of how commands are chunked).
    std::vector<int> writeSizes() const;

    static constexpr const char* DevicePath = "virtual-controller";

private:
    bool present();

    std::shared_ptr<VirtualController> controller_;
    bool dropNul_;
    std::atomic<bool> open_{false};
    SerialTimeouts timeouts_;
    mutable std::mutex logMutex_;
    std::vector<int> writeSizes_;
};

// Every output report's payload length, in order, shared with the test that inspects it.
using HidWriteLog = std::shared_ptr<std::vector<std::size_t>>;

// The virtual controller as the USB HID device: 64-byte reports, report id 0. Output
// bytes that are due when a report is read travel together in it (up to 64).
HidDeviceFinder simHidDeviceFinder(std::shared_ptr<VirtualController> controller,
                                   HidWriteLog writes = nullptr);
