/*
 * Supplies live controller values by name, either read through the monitor or decoded from a
 * recorded frame. Without a monitor, direct reads give NoValue and frames are decoded here.
 */
#include "calibration/livevalues.h"

#include "calibration/calibrationlimits.h"
#include "comm/xcu_monitor.h"

std::int32_t liveValueFromRecord(std::string_view name, bool isSigned,
                                 std::span<const std::uint8_t> record) {
    const int code = CXCU_Monitor::ram_address_of(name);
    // The top two of the 16 bits select the width and the rest the offset: 0x4010 means two bytes
    // at offset 0x10.
    const int widthBits = code & 0xC000;
    const std::size_t width = widthBits == 0x4000 ? 2 : widthBits == 0x8000 ? 4 : 1;
    const std::size_t offset = static_cast<std::size_t>(code & 0x3FFF);
    if (offset + width > record.size() ||
        offset + width > static_cast<std::size_t>(CXCU_Monitor::LiveFrameBufferBytes))
        return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
    // Copies the sign bit upward, so a single byte 0xFE becomes -2. Four-byte values need none,
    // and shifting by 32 would be undefined.
    if (isSigned && width < 4 && (value & (1u << (8 * width - 1))) != 0)
        value |= ~((1u << (8 * width)) - 1);
    return static_cast<std::int32_t>(value);
}

int MonitorLiveValues::ReadMemory(std::string_view name) {
    if (monitor_ == nullptr)
        return NoValue;
    // The monitor answers the low 16 bits; a failed read is -1000 as a 16-bit value.
    return static_cast<std::int16_t>(monitor_->read_ram_by_name(name) & 0xFFFF);
}

std::int32_t MonitorLiveValues::LiveValue(std::string_view name, bool isSigned,
                                          std::span<const std::uint8_t> record) {
    if (monitor_ != nullptr)
        return monitor_->frame_value(name, isSigned, record);
    return liveValueFromRecord(name, isSigned, record);
}
