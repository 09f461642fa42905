/*
 * Hands out control ids from a fixed array of slots and keeps the tool tip, status text and help
 * text of each id in its slot. An id is FirstId plus the slot index, so lookup is plain
 * arithmetic. Setters and getters go through entry(), which yields null for an id out of range or
 * not allocated; setters then do nothing and getters return null.
 */
#include "controls/controlhelpregistry.h"

ControlHelpRegistry& ControlHelpRegistry::instance() {
    static ControlHelpRegistry registry;
    return registry;
}

ControlHelpRegistry::Entry* ControlHelpRegistry::entry(int id) {
    return const_cast<Entry*>(static_cast<const ControlHelpRegistry*>(this)->entry(id));
}

const ControlHelpRegistry::Entry* ControlHelpRegistry::entry(int id) const {
    if (!IsControlId(id))
        return nullptr;
    const Entry& e = entries_[static_cast<std::size_t>(id - FirstId)];
    return e.inUse ? &e : nullptr;
}

// `startIndex` is a slot index, not an id, and lower slots are not tried: from 5, with 5 and 6
// taken, the result is FirstId + 7. Returns 0 when no slot from there on is free.
int ControlHelpRegistry::AllocateControlId(int startIndex) {
    for (int i = startIndex < 0 ? 0 : startIndex; i < Capacity; ++i) {
        Entry& e = entries_[static_cast<std::size_t>(i)];
        if (!e.inUse) {
            e = Entry{};
            e.inUse = true;
            return FirstId + i;
        }
    }
    return 0;
}

// Clears the texts with the slot, so the id can be allocated again.
void ControlHelpRegistry::ReleaseControlId(int id) {
    if (IsControlId(id))
        entries_[static_cast<std::size_t>(id - FirstId)] = Entry{};
}

void ControlHelpRegistry::SetControlToolTip(int id, std::string_view text) {
    if (Entry* e = entry(id))
        e->toolTip = std::string(text.substr(0, ToolTipLength));
}

void ControlHelpRegistry::SetControlStatusText(int id, std::string_view text) {
    if (Entry* e = entry(id))
        e->statusText = std::string(text.substr(0, StatusTextLength));
}

// The first help text stays until the id is released; later calls are ignored, unlike the other
// two setters, which overwrite.
void ControlHelpRegistry::SetControlHelpText(int id, std::string_view text) {
    if (Entry* e = entry(id); e != nullptr && !e->helpText)
        e->helpText = std::string(text);
}

const std::string* ControlHelpRegistry::GetControlToolTip(int id) const {
    const Entry* e = entry(id);
    return e != nullptr ? text(e->toolTip) : nullptr;
}

const std::string* ControlHelpRegistry::GetControlStatusText(int id) const {
    const Entry* e = entry(id);
    return e != nullptr ? text(e->statusText) : nullptr;
}

const std::string* ControlHelpRegistry::GetControlHelpText(int id) const {
    const Entry* e = entry(id);
    return e != nullptr ? text(e->helpText) : nullptr;
}
