#pragma once

#include "definition/variabletable.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class LiveValueSource;
class TableStore;

// Replaces the references of a definition formula (letter, ":", name, ":") by numbers:
// S / I integer variables ("%d" / "%u"), T table cells at a cell position, F float
// variables ("%g"), M controller memory read now, D / U / L live values (signed, unsigned,
// unsigned as a real number).
//
// Name lookups go to the variable table each time, except inside a LookupCache scope, where
// each name is looked up once. A scope may only be open while no row is renamed, added or
// given another kind or address (the calibration image passes change values only).
class ReferenceSubstituter {
public:
    ReferenceSubstituter(VariableTable& variables, TableStore& tables,
                         LiveValueSource* live = nullptr);
    ~ReferenceSubstituter();
    ReferenceSubstituter(const ReferenceSubstituter&) = delete;
    ReferenceSubstituter& operator=(const ReferenceSubstituter&) = delete;

    void setLiveSource(LiveValueSource* live) { live_ = live; }
    LiveValueSource* liveSource() const { return live_; }

    // Substitutes every reference of `formula`, rescanning from its start after each one.
    // Returns -1000 at the first reference that cannot be served (an unresolved name, after
    // the resolver's message; a failed memory read; an unknown letter; a ":" with no letter
    // before it), leaving the text partly substituted; otherwise 1000 when no live value was
    // used, else the value of the last live reference. D, U and L read `liveRecord` when
    // given, else the current live record.
    int SubstituteReferences(std::string& formula, float cellPosition,
                             std::span<const std::uint8_t> liveRecord = {});

    // A live reference (D, U or L, in either case) left in a formula by SubstituteConstants.
    struct LiveReference {
        char letter;
        std::string name;
    };
    // Substitutes `formula` as SubstituteReferences does, except that each D, U or L reference
    // becomes the single character `marker` and is appended to `live`, in the order of the
    // text: putting the text of each live value in place of its marker then gives
    // SubstituteReferences' text (live values have no ":", and a marker stands for their last
    // digit, which is no reference letter either). False, the text unusable, when a reference
    // cannot be served, one reads memory (M) or the formula already holds `marker`.
    bool SubstituteConstants(std::string& formula, float cellPosition, char marker,
                             std::vector<LiveReference>& live);

    // The lookups by name (messages as the variable table's resolvers).
    IntegerRef resolveInteger(std::string_view name);
    FloatRef resolveFloat(std::string_view name);
    int resolveTable(std::string_view name);

    VariableTable& variables() { return variables_; }
    TableStore& tables() { return tables_; }

    // Looks every name up once while it exists. Scopes do not nest.
    class LookupCache {
    public:
        explicit LookupCache(ReferenceSubstituter& owner);
        ~LookupCache();
        LookupCache(const LookupCache&) = delete;
        LookupCache& operator=(const LookupCache&) = delete;

    private:
        ReferenceSubstituter& owner_;
    };

private:
    struct NameIndex;

    // The text and the result of an M, D, U or L reference; false when it cannot be served.
    bool liveText(char letter, const std::string& name, std::span<const std::uint8_t> liveRecord,
                  std::string& value, int& result);

    VariableTable& variables_;
    TableStore& tables_;
    LiveValueSource* live_ = nullptr;
    std::unique_ptr<NameIndex> index_; // while a LookupCache exists
};
