#pragma once

#include "comm/xcu_monitor.h"
#include "live/liveconsumers.h"
#include "live/livelimits.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ItemSource;
class LiveSampler;

// One FaultBits block of [FaultCodes]: a byte or 16-bit word of the live frame buffer whose
// set bits are faults.
struct FaultGroup {
    std::uint16_t value = 0;     // the bits last read
    std::uint16_t address = 255; // offset in the live frame buffer
    int width = 16;              // 8 or 16 bits
    bool history = false;        // stored (history) faults rather than current ones
    std::array<std::string, LiveLimits::MaxFaultBits> labels;
};

// The controller fault display without its window: the fault groups of the definition, their
// values from the live frame buffer and the two lists the window shows. While it
// exists the live engine's streaming update refreshes it (main thread).
class CFaultModel : public FaultDisplay {
public:
    static constexpr const char* NoCurrentFaultsText = "********** NO CURRENT FAULTS **********";
    static constexpr const char* NoFaultHistoryText = "********** NO FAULT HISTORY **********";
    static constexpr const char* UndefinedErrorText = "Undefined Error";

    // Reads the fault codes of `document`'s definition; registers with the live engine (when
    // given) as its fault display.
    CFaultModel(ItemSource* document, LiveSampler* sampler);
    ~CFaultModel() override;
    CFaultModel(const CFaultModel&) = delete;
    CFaultModel& operator=(const CFaultModel&) = delete;

    // Reads [FaultCodes] (at most 50 groups) and refreshes with a forced rebuild. False
    // without a document or without the section.
    bool LoadFaultCodes();
    // Reads every group's value from the live frame buffer; rebuilds the lists when a value
    // changed or `force` is set.
    void RefreshFaults(bool force) override;

    const std::vector<FaultGroup>& groups() const { return groups_; }
    const std::vector<std::string>& currentFaults() const { return current_; }
    const std::vector<std::string>& faultHistory() const { return history_; }
    // Called after the lists were rebuilt (the window fills its list boxes then).
    void setListsChanged(std::function<void()> callback) { listsChanged_ = std::move(callback); }

    // The width and history of a FaultBits kind word (Word, Byte, HistoryWord, HistoryByte, in
    // any letter case); false for another word, whose block is left out.
    static bool GroupKind(const std::string& word, int& width, bool& history);

    // The value of a group in a live frame buffer: the little-endian word at its address, or
    // its byte for an 8-bit group; bytes outside the buffer read as 0.
    static std::uint16_t ValueIn(const FaultGroup& group, const LiveFrameBuffer& frames);

private:
    void rebuild();

    ItemSource* document_;
    LiveSampler* sampler_;
    std::vector<FaultGroup> groups_;
    std::vector<std::string> current_;
    std::vector<std::string> history_;
    std::function<void()> listsChanged_;
};
