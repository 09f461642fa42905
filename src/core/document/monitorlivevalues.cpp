#include "document/monitorlivevalues.h"

#include "base/memorynames.h"
#include "calibration/calibrationlimits.h"
#include "comm/xcu_monitor.h"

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
    return MemoryNames::liveValueIn(name, isSigned, record);
}
