#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class CXCU_Monitor;

// Where the live references of a formula (M:, D:, U:, L:) get their values: the controller
// monitor, or a fake in tests.
class LiveValueSource {
public:
    virtual ~LiveValueSource() = default;

    // The controller memory location `name` read now: its signed 16-bit value, or -1000 when
    // the read failed.
    virtual int ReadMemory(std::string_view name) = 0;
    // The live value `name` (8, 16 or 32 bits, signed or zero-extended) from `record` when
    // given, else from the current live record.
    virtual std::int32_t LiveValue(std::string_view name, bool isSigned,
                                   std::span<const std::uint8_t> record) = 0;
};

// A live value by name from a record of live frames (a LiveAddress: bits 0..13 offset, bit 14
// 16 bits, bit 15 32 bits, little-endian); 0 when it does not lie inside the record.
std::int32_t liveValueFromRecord(std::string_view name, bool isSigned,
                                 std::span<const std::uint8_t> record);

// Live values from the controller monitor. Without a monitor, memory reads fail and live
// values come only from a given record.
class MonitorLiveValues : public LiveValueSource {
public:
    explicit MonitorLiveValues(CXCU_Monitor* monitor = nullptr) : monitor_(monitor) {}
    void setMonitor(CXCU_Monitor* monitor) { monitor_ = monitor; }

    int ReadMemory(std::string_view name) override;
    std::int32_t LiveValue(std::string_view name, bool isSigned,
                           std::span<const std::uint8_t> record) override;

private:
    CXCU_Monitor* monitor_ = nullptr;
};
