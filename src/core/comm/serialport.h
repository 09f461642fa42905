#pragma once

#include "comm/bytelink.h"
#include "comm/hiddevice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class SettingsStore;

// How CSerialPort reaches the two kinds of link. The defaults are the real ones: hidapi for
// the USB device and SerialLink for the configured port; tests and the demo put the virtual
// controller behind either.
struct LinkOpeners {
    HidDeviceFinder findUsbDevice;
    std::function<std::unique_ptr<ByteLink>(const std::string& path)> makePortLink;
};
LinkOpeners defaultLinkOpeners();

// The one byte-stream link to the controller. Every open first looks for the controller's
// USB device and uses it when present; only without one does it open the serial port chosen
// in the settings (`Communication Settings` / `COMPortNumber`, a device path). A USB device
// that is present but may not be opened is passed over like an absent one; its reason is the
// error when no port is chosen. The link is opened at construction.
//
// After the USB device fails, the link stays closed: reads and writes transfer 0 bytes until
// the next Open, which searches for the device again.
class CSerialPort : public ByteLink {
public:
    explicit CSerialPort(const SettingsStore* settings, LinkOpeners openers = defaultLinkOpeners());
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    int Open(std::string& errorText, int baud) override;
    void Close() override;
    int Purge() override;
    int Read(char* buffer, int count, bool binary) override;
    int ReadChar(char* buffer) override;
    int Write(const char* data, int count) override;
    int WriteChar(char c) override;
    int IsUsbDirect() const override { return usbDirect_ ? 1 : 0; }
    bool IsOpen() const override;

    // The path of the open serial port; empty over USB or when closed.
    std::string portPath() const;
    // Why the last Open failed (also the one at construction); empty after a success.
    const std::string& openError() const { return openError_; }

    static constexpr const char* NoPortSelectedText =
        "No COM port has been selected, so no port could be opened.  Choose Communication Setup "
        "from the View menu to select a communication port.";

private:
    int openLink(std::string& errorText, int baud);
    // After a USB transfer: a failed device ends USB Direct mode.
    void checkUsb();

    const SettingsStore* settings_;
    LinkOpeners openers_;
    std::unique_ptr<ByteLink> usb_;
    std::unique_ptr<ByteLink> port_;
    std::string portPath_;
    std::string openError_;
    std::atomic<bool> usbDirect_{false}; // cleared by whichever thread sees the device fail
};
