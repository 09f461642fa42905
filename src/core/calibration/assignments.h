#pragma once

#include "definition/definitiontext.h"

#include <bit>
#include <cstdint>
#include <string_view>

class VariableTable;

// The caller's value of the "V" items of an assignment list: its 4 bytes, read as a 32-bit
// integer by "I:V" and as a float by "F:V".
struct AssignmentValue {
    std::uint32_t bits = 0;

    static AssignmentValue fromInt(std::int32_t v) { return {static_cast<std::uint32_t>(v)}; }
    static AssignmentValue fromFloat(float v) { return {std::bit_cast<std::uint32_t>(v)}; }
};

// Result of ApplyAssignments when the key is missing.
inline constexpr int AssignmentKeyMissing = -1000;

// Assignment lists: entries such as "@TCCMode I:2 @Options M:0x0C I:0x04 @LineRate F:1.5"
// that set or compare integer and float variables.
class AssignmentLists {
public:
    AssignmentLists(DefinitionText& definition, VariableTable& variables)
        : definition_(definition), variables_(variables) {}

    // Applies (or, in compare-only mode, compares) the list of entry `key` in `scope`. Without
    // `match`: write mode. With `match`: write mode when it holds 1, else compare-only; it is
    // set to 1 first and, when the whole list was read, to 1 if every target already held its
    // value, else 0. `changed` (optional) tells whether a value was written. Returns -1000
    // when the key is missing, 0 at the first item that fits no form (earlier items keep
    // their effect), 1 otherwise.
    int ApplyAssignments(std::string_view key, EntryScope scope, const AssignmentValue* v,
                         int* match, bool* changed = nullptr);

    // The state whose list (key = `pattern` with the state number for its one "%d") already
    // holds: the given state first, then 0, 1, ... until a number has no key. False when none
    // matches, or the pattern has anything but one "%d".
    bool FindMatchingState(std::string_view pattern, EntryScope scope, int& state);

private:
    DefinitionText& definition_;
    VariableTable& variables_;
};
