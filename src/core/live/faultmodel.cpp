/*
 * Turns bits of the live frame buffer into two lists of fault texts, current and stored. Loading
 * reads groups of labels from the definition; each refresh then compares every group's bits with
 * those last read and rebuilds both lists on a change or when forced. The sampler calls the
 * refresh through the pointer registered at construction, and until groups are loaded it has no
 * bits to look at.
 */
#include "live/faultmodel.h"

#include "definition/definitiontext.h"
#include "items/itemsource.h"
#include "live/livesampler.h"

#include <cstdio>
#include <strings.h>

bool CFaultModel::GroupKind(const std::string& word, int& width, bool& history) {
    static constexpr struct {
        const char* word;
        int width;
        bool history;
    } Kinds[] = {{"Word", 16, false},
                 {"Byte", 8, false},
                 {"HistoryWord", 16, true},
                 {"HistoryByte", 8, true}};
    for (const auto& k : Kinds)
        if (strcasecmp(word.c_str(), k.word) == 0) {
            width = k.width;
            history = k.history;
            return true;
        }
    return false;
}

CFaultModel::CFaultModel(ItemSource* document, LiveSampler* sampler)
    : document_(document), sampler_(sampler) {
    if (sampler_ != nullptr)
        sampler_->set_fault_display(this);
}

// The sampler keeps a raw pointer, so it is reset before this object goes.
CFaultModel::~CFaultModel() {
    if (sampler_ != nullptr)
        sampler_->set_fault_display(nullptr);
}

bool CFaultModel::LoadFaultCodes() {
    if (document_ == nullptr)
        return false;
    DefinitionText& d = document_->definition();
    if (!d.FindSection("[FaultCodes]"))
        return false;
    // Cleared only once the section is found, so a failed load keeps the earlier groups and lists.
    groups_.clear();
    current_.clear();
    history_.clear();
    std::string head;
    for (bool more = d.FindBlock("FaultBits", head, false);
         more && groups_.size() < LiveLimits::MaxFaultGroups;
         more = d.FindBlock("FaultBits", head, true)) {
        FaultGroup group;
        // A block of another kind has no width: it is left out.
        if (!GroupKind(head, group.width, group.history))
            continue;
        std::int16_t address = 255;
        d.ReadEntryShort("DataAddress", address, BlockScope, 255);
        group.address = static_cast<std::uint16_t>(address);
        char key[24];
        for (int bit = 0; bit < group.width; ++bit) {
            std::snprintf(key, sizeof key, "ErrorLabel%d", bit);
            d.ReadEntry(key, group.labels[static_cast<std::size_t>(bit)], BlockScope,
                        UndefinedErrorText);
        }
        groups_.push_back(std::move(group));
    }
    // Forced because new groups hold 0: with no bit set nothing would count as changed, and the
    // lists would stay empty without their placeholder texts.
    RefreshFaults(true);
    return true;
}

std::uint16_t CFaultModel::ValueIn(const FaultGroup& group, const LiveFrameBuffer& frames) {
    auto byteAt = [&](std::size_t offset) -> std::uint16_t {
        return offset < frames.size() ? frames[offset] : 0;
    };
    const std::size_t address = group.address;
    std::uint16_t value = byteAt(address);
    // Bytes 0x34 and 0x12 give 0x1234; a word whose second byte lies past the buffer keeps just
    // its low byte.
    if (group.width == 16)
        value = static_cast<std::uint16_t>(value | byteAt(address + 1) << 8);
    return value;
}

void CFaultModel::RefreshFaults(bool force) {
    if (sampler_ == nullptr || document_ == nullptr)
        return;
    // One copy serves all groups, so a frame arriving meanwhile cannot mix into the values.
    const LiveFrameBuffer frames = sampler_->monitor().live_frames();
    bool changed = false;
    for (FaultGroup& group : groups_) {
        const std::uint16_t value = ValueIn(group, frames);
        if (value != group.value) {
            group.value = value;
            changed = true;
        }
    }
    if (changed || force)
        rebuild();
}

void CFaultModel::rebuild() {
    current_.clear();
    history_.clear();
    // Labels follow group order, then bit order: value 0x0005 lists labels 0 and 2.
    for (const FaultGroup& group : groups_)
        for (int bit = 0; bit < group.width; ++bit)
            if ((group.value >> bit) & 1u)
                (group.history ? history_ : current_)
                    .push_back(group.labels[static_cast<std::size_t>(bit)]);
    if (current_.empty())
        current_.push_back(NoCurrentFaultsText);
    if (history_.empty())
        history_.push_back(NoFaultHistoryText);
    if (listsChanged_)
        listsChanged_();
}
