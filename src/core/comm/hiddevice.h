#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// USB identity of the controller's HID interface ("USB Direct").
inline constexpr std::uint16_t ControllerVendorId = TORQUILL_CONTROLLER_VENDOR_ID;
inline constexpr std::uint16_t ControllerProductId = 0x0001;

// Largest report the transport handles, report id byte included.
inline constexpr std::size_t MaxHidReportBytes = 256;
// The controller's reports: the report id, then 64 bytes.
inline constexpr std::size_t ControllerReportBytes = 65;

// Raw report I/O of one opened HID device. Byte 0 of every report is the report id.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Report lengths in bytes, report id included.
    virtual std::size_t inputReportLength() const = 0;
    virtual std::size_t outputReportLength() const = 0;
    // Waits at most timeoutMs for one input report and stores it in `report` (at most `size`
    // bytes). Returns the bytes stored, 0 on a time-out, -1 when the device failed or is gone.
    virtual int readReport(std::uint8_t* report, std::size_t size, int timeoutMs) = 0;
    // Sends one output report. Returns the bytes written, or -1 on failure.
    virtual int writeReport(const std::uint8_t* report, std::size_t size) = 0;
};

// What a search for the controller's HID device found: the device, opened; or a device that
// is present but could not be opened (its node, e.g. /dev/hidraw3, and the errno of the open:
// EACCES without a udev rule that lets the user at it); or nothing.
struct HidSearch {
    HidSearch(std::unique_ptr<HidDevice> opened = nullptr) : device(std::move(opened)) {}
    static HidSearch unopened(std::string node, int error);

    bool present() const { return device != nullptr || !unopenedNode.empty(); }
    // Why the present device could not be opened, and how to allow it; empty otherwise.
    std::string openError() const;

    std::unique_ptr<HidDevice> device;
    std::string unopenedNode;
    int unopenedError = 0;
};

// Finds and opens the controller's HID device. A finder that returns a bare device pointer
// (null: none present) converts.
using HidDeviceFinder = std::function<HidSearch()>;

// The finder for real devices: hidapi (hidraw), vendor ControllerVendorId, product 0x0001.
HidDeviceFinder hidapiDeviceFinder();
