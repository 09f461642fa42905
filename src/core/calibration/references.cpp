/*
 * Turns the references in a formula text into numbers by repeatedly replacing the leftmost one
 * until no colon is left. SubstituteReferences and SubstituteConstants share that loop and differ
 * only in the handler they give it for live references: one puts in the value read now, the other
 * a marker character. Names go through the three resolve methods, which try the index of an open
 * LookupCache first and fall back to the variable table. The index belongs to the substituter but
 * lives only as long as the cache object that built it.
 */
#include "calibration/references.h"

#include "base/memorynames.h"
#include "base/numeric.h"
#include "base/scannumber.h"
#include "calibration/calibrationlimits.h"
#include "calibration/livevalues.h"
#include "definition/tablestore.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

// Cell index of a cell position, or -1 when it has none (the table store then gives 0).
int cellIndex(double position) {
    // Written as a negated range so that NaN fails it too. The test has to come before the cast,
    // because converting a double outside int's range is undefined. Positions between -1 and 0
    // pass and truncate to cell 0.
    if (!(position > -1.0 && position < 1.0e6))
        return -1;
    return static_cast<int>(position);
}

std::string formatted(const char* format, auto value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// First row of each name by kind group, built over the rows in use.
struct ReferenceSubstituter::NameIndex {
    // Row numbers, with -1 for a kind group that has no row of this name. One name may have a row
    // in each group, so the letter of the reference decides which is used.
    struct Rows {
        int integer = -1;
        int real = -1;
        int table = -1;
    };
    // The keys are views of the names held in the rows, not copies, which is why no row may be
    // renamed or moved while the index exists.
    std::unordered_map<std::string_view, Rows> byName;

    explicit NameIndex(VariableTable& variables) {
        const auto rows = variables.rows();
        byName.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const VariableEntry& row = rows[i];
            Rows& r = byName[row.name];
            const int index = static_cast<int>(i);
            // The "< 0" tests keep the first row of each group: with integer rows of one name at 4
            // and 9, row 4 stays, and a table row of that name at 7 is kept beside it.
            if (isIntegerKind(row.kind) && r.integer < 0)
                r.integer = index;
            else if (row.kind == VariableKind::F32 && r.real < 0)
                r.real = index;
            else if (isTableKind(row.kind) && r.table < 0)
                r.table = index;
        }
    }
    // Null for an unknown name. A result that is not null may still lack the wanted kind, so
    // callers also test the row number.
    const Rows* find(std::string_view name) const {
        const auto it = byName.find(name);
        return it == byName.end() ? nullptr : &it->second;
    }
};

ReferenceSubstituter::ReferenceSubstituter(VariableTable& variables, TableStore& tables,
                                           LiveValueSource* live)
    : variables_(variables), tables_(tables), live_(live) {}

ReferenceSubstituter::~ReferenceSubstituter() = default;

ReferenceSubstituter::LookupCache::LookupCache(ReferenceSubstituter& owner) : owner_(owner) {
    owner_.index_ = std::make_unique<NameIndex>(owner_.variables_);
}

// Drops the index whichever scope built it. The end of an inner scope would therefore take it from
// an outer one, whose lookups would then go to the variable table again.
ReferenceSubstituter::LookupCache::~LookupCache() {
    owner_.index_.reset();
}

// With an index, a name found there is the variable table's first row of that name and kind;
// any other name goes to the table's resolver, which also gives its message.
IntegerRef ReferenceSubstituter::resolveInteger(std::string_view name) {
    // The index gives a row number, not a value, so a value changed while the scope is open is
    // seen by the next lookup.
    if (index_) {
        if (const NameIndex::Rows* r = index_->find(name); r != nullptr && r->integer >= 0)
            return IntegerRef(&variables_.row(static_cast<std::size_t>(r->integer)).value);
    }
    return variables_.ResolveInteger(name);
}

FloatRef ReferenceSubstituter::resolveFloat(std::string_view name) {
    if (index_) {
        if (const NameIndex::Rows* r = index_->find(name); r != nullptr && r->real >= 0)
            return FloatRef(&variables_.row(static_cast<std::size_t>(r->real)));
    }
    return variables_.ResolveFloat(name);
}

int ReferenceSubstituter::resolveTable(std::string_view name) {
    if (index_) {
        if (const NameIndex::Rows* r = index_->find(name); r != nullptr && r->table >= 0) {
            // The address is read from the row at each lookup and checked. One that is no valid
            // table falls through to the resolver instead of being returned.
            const int address = variables_.row(static_cast<std::size_t>(r->table)).address;
            if (TableStore::validTable(address))
                return address;
        }
    }
    return variables_.ResolveTable(name);
}

namespace {

// The loop of SubstituteReferences with the live references (M, D, U, L) handed to `live`:
// live(letter, name, value, result) sets the value's text and the result, or is false when the
// reference cannot be served.
template <class Live>
int substituteEach(ReferenceSubstituter& s, std::string& formula, float cellPosition, Live&& live) {
    // Stays at this value unless a live handler sets it, so S, I, T and F references never change
    // the result.
    int result = NoLiveValue;
    for (;;) {
        // Each pass removes the leftmost colon and the numbers put in hold none, so the loop ends.
        // Text before that colon is already finished.
        const std::size_t colon = formula.find(':');
        if (colon == std::string::npos)
            return result;
        if (colon == 0)
            return NoValue; // a colon with no letter before it
        std::string_view word;
        scan::scanWord(std::string_view(formula).substr(colon + 1), MaxReferenceName, word);
        // The scanned word may run on past the closing colon, as in "Rpm:+1", so it is cut there.
        // Without a closing colon the whole word is the name.
        std::string name(word.substr(0, word.find(':')));

        std::string value;
        const char letter = formula[colon - 1];
        switch (letter) {
        case 'S':
        case 's':
        case 'I':
        case 'i': {
            const IntegerRef ref = s.resolveInteger(name);
            if (!ref)
                return NoValue;
            const bool isSigned = letter == 'S' || letter == 's';
            value = isSigned ? std::to_string(static_cast<std::int32_t>(ref.get()))
                             : std::to_string(ref.get());
            break;
        }
        case 'T':
        case 't': {
            const int table = s.resolveTable(name);
            if (table < 0)
                return NoValue;
            // Averages the cells at the position and half a cell further on. Position 3.25 reads
            // cell 3 twice, while 3.5 reads cells 3 and 4; contents of 10 and 15 then give 12, as
            // the division drops the fraction.
            const int low = s.tables().cell(table, cellIndex(cellPosition));
            const int high =
                s.tables().cell(table, cellIndex(static_cast<double>(cellPosition) + 0.5));
            value = std::to_string((low + high) / 2);
            break;
        }
        case 'F':
        case 'f': {
            const FloatRef ref = s.resolveFloat(name);
            if (!ref)
                return NoValue;
            value = formatted("%g", static_cast<double>(ref.get()));
            break;
        }
        case 'M':
        case 'm':
        case 'D':
        case 'd':
        case 'U':
        case 'u':
        case 'L':
        case 'l':
            if (!live(letter, name, value, result))
                return NoValue;
            break;
        default:
            return NoValue;
        }
        const std::size_t start = colon - 1;
        // The 3 covers the letter and the two colons: in "2*I:Rpm:+1" six characters from position
        // 2 go, and a value of 30 leaves "2*30+1". The limit keeps the count inside the text when
        // it ends without a closing colon.
        formula.replace(start, std::min(name.size() + 3, formula.size() - start), value);
    }
}

} // namespace

bool ReferenceSubstituter::liveText(char letter, const std::string& name,
                                    std::span<const std::uint8_t> liveRecord, std::string& value,
                                    int& result) {
    switch (letter) {
    case 'M':
    case 'm': {
        // Memory can only be read through a live source, so without one the reference fails. D, U
        // and L can still be taken from the record.
        const int v = live_ != nullptr ? live_->ReadMemory(name) : NoValue;
        if (v == NoValue)
            return false;
        result = v;
        value = std::to_string(v);
        return true;
    }
    case 'D':
    case 'd': {
        const std::int32_t v = live_ != nullptr ? live_->LiveValue(name, true, liveRecord)
                                                : MemoryNames::liveValueIn(name, true, liveRecord);
        result = v;
        value = std::to_string(v);
        return true;
    }
    default: {
        const auto v = static_cast<std::uint32_t>(
            live_ != nullptr ? live_->LiveValue(name, false, liveRecord)
                             : MemoryNames::liveValueIn(name, false, liveRecord));
        // The text keeps the unsigned value while the result holds the same 32 bits as signed:
        // 4294967295 is written in full but returned as -1.
        if (letter == 'U' || letter == 'u') {
            result = static_cast<std::int32_t>(v);
            value = std::to_string(v);
        } else {
            // The result is taken from the float, so it agrees with the text even where the float
            // has rounded: 16777217 gives 16777216 in both.
            const auto real = static_cast<float>(v);
            result = static_cast<std::int32_t>(numeric::truncToInt64(real));
            value = formatted("%f", static_cast<double>(real));
        }
        return true;
    }
    }
}

int ReferenceSubstituter::SubstituteReferences(std::string& formula, float cellPosition,
                                               std::span<const std::uint8_t> liveRecord) {
    return substituteEach(
        *this, formula, cellPosition,
        [&](char letter, const std::string& name, std::string& value, int& result) {
            return liveText(letter, name, liveRecord, value, result);
        });
}

bool ReferenceSubstituter::SubstituteConstants(std::string& formula, float cellPosition,
                                               char marker, std::vector<LiveReference>& live) {
    // A marker already in the text could not be told from one put in for a live reference. This
    // return leaves both the formula and `live` as they were.
    if (formula.find(marker) != std::string::npos)
        return false;
    live.clear();
    // With marker "#" and b at 4, "D:a:+I:b:*U:c:" becomes "#+4*#" and `live` holds D a, then U c.
    // The handler never touches the result, so NoValue here can only mean a reference that was not
    // served.
    const int result =
        substituteEach(*this, formula, cellPosition,
                       [&](char letter, const std::string& name, std::string& value, int&) {
                           if (letter == 'M' || letter == 'm')
                               return false;
                           live.push_back({letter, name});
                           value.assign(1, marker);
                           return true;
                       });
    return result != NoValue;
}
