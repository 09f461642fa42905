#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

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

// Finds and opens the controller's HID device; nullptr when none is present.
using HidDeviceFinder = std::function<std::unique_ptr<HidDevice>()>;

// The finder for real devices: hidapi (hidraw), vendor ControllerVendorId, product 0x0001.
HidDeviceFinder hidapiDeviceFinder();
