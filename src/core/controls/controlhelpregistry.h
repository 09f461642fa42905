#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Ids and texts of the controls created at run time from the definition file (dashboard
// displays, graph controls, legend buttons, settings controls). A control takes an id when it
// is constructed, registers its tool tip, status-bar prompt and F1 help text under it, and
// releases it when destroyed; the window's tool-tip, status and help look-ups answer from
// here. The lowest free id is handed out first, so rebuilt controls reuse ids.
//
// User-interface thread only. The program uses the one process-wide table of instance();
// separate tables exist only for tests.
class ControlHelpRegistry {
public:
    static constexpr int FirstId = 1064;
    static constexpr int Capacity = 300;
    static constexpr int LastId = FirstId + Capacity - 1; // 1363
    static constexpr std::size_t ToolTipLength = 79;
    static constexpr std::size_t StatusTextLength = 119;

    // The program's table.
    static ControlHelpRegistry& instance();

    // Marks the first free entry at or after `startIndex` in use, without texts, and returns
    // its id; 0 when every entry is in use.
    int AllocateControlId(int startIndex = 0);
    // Frees the entry of `id` and drops its texts. Ids outside FirstId..LastId (the 0 of a
    // failed allocation among them) and free entries are ignored.
    void ReleaseControlId(int id);

    // The setters act only on entries in use. Tool tip and status text keep the first
    // ToolTipLength and StatusTextLength characters; the help text is kept from the first call
    // only (a second call does not replace it).
    void SetControlToolTip(int id, std::string_view text);
    void SetControlStatusText(int id, std::string_view text);
    void SetControlHelpText(int id, std::string_view text);

    // The texts of an entry in use, or null when it has none (or the id is free or foreign).
    // A pointer stays valid until the entry's text is set or the id is released.
    const std::string* GetControlToolTip(int id) const;
    const std::string* GetControlStatusText(int id) const;
    const std::string* GetControlHelpText(int id) const;

    bool InUse(int id) const { return entry(id) != nullptr; }
    static constexpr bool IsControlId(int id) { return id >= FirstId && id <= LastId; }

private:
    struct Entry {
        bool inUse = false;
        std::optional<std::string> toolTip;
        std::optional<std::string> statusText;
        std::optional<std::string> helpText;
    };

    Entry* entry(int id);
    const Entry* entry(int id) const;
    static const std::string* text(const std::optional<std::string>& t) {
        return t ? &*t : nullptr;
    }

    std::array<Entry, Capacity> entries_{};
};
