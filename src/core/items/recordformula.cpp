/*
 * Computes a formula against the bytes of one record: live references are replaced by numbers read
 * from the record, then the parser evaluates the resulting text. There are two routes to that
 * text. Compute substitutes from the formula string on every call, while Bind splits the formula
 * once so that the second Substitute only fills numbers in between fixed pieces. Both routes also
 * return a raw integer beside the text. The parser, its error text and the scratch string are
 * shared by all calls on one object.
 */
#include "items/recordformula.h"

#include "base/memorynames.h"
#include "base/numeric.h"
#include "calibration/calibrationlimits.h"

#include <charconv>

namespace {

// Stands for a live value in a bound formula's text while it is split.
constexpr char LiveMarker = '\x01';

} // namespace

int RecordLiveValues::ReadMemory(std::string_view) {
    return NoValue;
}

std::int32_t RecordLiveValues::LiveValue(std::string_view name, bool isSigned,
                                         std::span<const std::uint8_t> record) {
    return MemoryNames::liveValueIn(name, isSigned, record);
}

RecordFormula::RecordFormula(VariableTable& variables, TableStore& tables)
    : references_(variables, tables, &live_), parser_(nullptr) {}

std::int32_t RecordFormula::Substitute(const std::string& formula,
                                       std::span<const std::uint8_t> record,
                                       std::string& substituted) {
    substituted = formula;
    return references_.SubstituteReferences(substituted, 0.0f, record);
}

bool RecordFormula::Bind(const std::string& formula, Bound& bound) {
    std::string text = formula;
    std::vector<ReferenceSubstituter::LiveReference> live;
    if (!references_.SubstituteConstants(text, 0.0f, LiveMarker, live))
        return false;
    // Cleared only after the constants resolved, so a failed Bind leaves the caller's earlier
    // binding as it was.
    bound.texts.clear();
    bound.live.clear();
    std::size_t from = 0;
    for (const ReferenceSubstituter::LiveReference& r : live) {
        // The nth marker belongs to the nth entry of the list. Text always gets one piece more
        // than there are references, empty ones included: marker, "*2+", marker gives "", "*2+",
        // "".
        const std::size_t at = text.find(LiveMarker, from);
        bound.texts.push_back(text.substr(from, at - from));
        bound.live.push_back({r.letter, MemoryNames::addressOf(r.name)});
        from = at + 1;
    }
    bound.texts.push_back(text.substr(from));
    return true;
}

// The text and the result of each live reference as SubstituteReferences gives them: D signed,
// U unsigned, L the unsigned value as a float printed by "%f".
std::int32_t RecordFormula::Substitute(const Bound& bound, std::span<const std::uint8_t> record,
                                       std::string& substituted) {
    // Each reference overwrites this, so the last one in the formula decides the raw value; a
    // formula without any returns NoLiveValue.
    std::int32_t result = NoLiveValue;
    substituted = bound.texts.front();
    for (std::size_t i = 0; i < bound.live.size(); ++i) {
        const Bound::Live& r = bound.live[i];
        const bool isSigned = r.letter == 'D' || r.letter == 'd';
        const std::int32_t v = MemoryNames::liveValueAt(r.code, isSigned, record);
        char text[64];
        std::to_chars_result end{};
        if (isSigned) {
            result = v;
            end = std::to_chars(text, text + sizeof text, v);
        } else if (r.letter == 'U' || r.letter == 'u') {
            result = v;
            // Only the text is unsigned: for v = -1 it reads 4294967295 while the result stays -1.
            end = std::to_chars(text, text + sizeof text, static_cast<std::uint32_t>(v));
        } else {
            // A float holds 24 significant bits, so 16777217 becomes 16777216 in both text and
            // result.
            const auto real = static_cast<float>(static_cast<std::uint32_t>(v));
            result = static_cast<std::int32_t>(numeric::truncToInt64(real));
            end = std::to_chars(text, text + sizeof text, static_cast<double>(real),
                                std::chars_format::fixed, 6);
        }
        substituted.append(text, end.ptr);
        substituted += bound.texts[i + 1];
    }
    return result;
}

double RecordFormula::Evaluate(const std::string& substituted, double xValue, bool simplify) {
    int errorPosition = 0;
    return parser_.Evaluate(substituted, xValue, errorPosition, errorText_, simplify);
}

double RecordFormula::Evaluate(const std::string& substituted, double xValue, bool simplify,
                               bool& refused) {
    const double x = Evaluate(substituted, xValue, simplify);
    // Refers to the parser's latest evaluation, so it must be read before another one runs.
    refused = parser_.Refused();
    return x;
}

RecordFormula::Value RecordFormula::Compute(const std::string& formula,
                                            std::span<const std::uint8_t> record, double xValue,
                                            bool simplify) {
    Value v;
    v.raw = Substitute(formula, record, scratch_);
    v.x = Evaluate(scratch_, xValue, simplify);
    v.refused = parser_.Refused();
    return v;
}
