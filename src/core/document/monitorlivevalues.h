#pragma once

#include "calibration/livevalues.h"

class CXCU_Monitor;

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
