/*
 * Keeps the conversion attributes of the traces: puts them at their defaults and fills them from
 * the current block of a definition. The trace number is checked before anything is touched, so a
 * refused call changes nothing. Read carries over some of what a trace held before, so the state
 * left by Reset or an earlier Read matters to it.
 */
#include "calibration/traceattributes.h"

#include "base/scannumber.h"
#include "definition/definitiontext.h"

#include <string_view>

namespace {

// The position of a key is the number of the formula it fills, so the order must follow
// TraceFormula; "PadEnable" at 5 fills the pad rule.
constexpr std::array<std::string_view, 6> FormulaKeys{"StoreToIntFormula", "IntToStoreFormula",
                                                      "DispToIntFormula",  "IntToDispFormula",
                                                      "ProxyFormula",      "PadEnable"};

// Reads "%d %f," pairs into `table` from the start; stops at the first pair that does not give
// both numbers.
void readConvTable(std::string_view text, std::array<ConvPair, ConvTablePairs>& table) {
    // Pairs not reached keep their contents: "0 1.5,10 2.5" sets pairs 0 and 1 and leaves the
    // rest. A pair is stored only once both its numbers are read.
    for (int i = 0; i < ConvTablePairs && !text.empty(); ++i) {
        std::int32_t native = 0;
        float display = 0.0f;
        std::size_t used = 0;
        if (scan::scanDecimal(text, native, &used) != 1)
            return;
        text.remove_prefix(used);
        if (scan::scanFloat(text, display, &used) != 1)
            return;
        text.remove_prefix(used);
        table[static_cast<std::size_t>(i)] = {native, display};
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            return;
        text.remove_prefix(comma + 1);
    }
}

} // namespace

const std::string& TraceAttributeSet::formula(int t, int k) const {
    // Static, so that the returned reference stays valid after the call.
    static const std::string empty;
    if (!validTrace(t) || k < 0 || k >= TraceFormulaCount)
        return empty;
    return traces_[static_cast<std::size_t>(t)].formulas[static_cast<std::size_t>(k)];
}

bool TraceAttributeSet::Reset(int t) {
    if (!validTrace(t))
        return false;
    ClearFormulas(t);
    TraceAttributes& a = at(t);
    a.mode = TraceModeDirect;
    a.proxy = 0;
    a.convTable.fill({});
    return true;
}

bool TraceAttributeSet::ClearFormulas(int t) {
    if (!validTrace(t))
        return false;
    TraceAttributes& a = at(t);
    // Ends at ProxyFormula because the next slot is the pad rule, which must survive.
    for (int k = StoreToIntFormula; k <= ProxyFormula; ++k)
        a.formulas[static_cast<std::size_t>(k)].clear();
    a.maxNativeFormula = "255";
    a.minNativeFormula = "0";
    return true;
}

std::optional<int> TraceAttributeSet::Read(int t, const DefinitionText& definition) {
    if (!validTrace(t))
        return std::nullopt;
    TraceAttributes& a = at(t);
    definition.ReadEntryInt("TraceMode", a.mode, BlockScope);
    a.proxy = 0;
    // Preset to the trace's own number, so a block without a Link key links the trace to itself.
    std::int32_t link = t;
    definition.ReadEntryInt("Link", link, BlockScope, t);
    for (std::size_t k = 0; k < FormulaKeys.size(); ++k) {
        // Cleared first, so a key missing from this block does not leave the text of an earlier
        // one.
        a.formulas[k].clear();
        definition.ReadEntry(FormulaKeys[k], a.formulas[k], BlockScope);
    }
    a.maxNativeFormula = "255";
    a.minNativeFormula = "0";
    definition.ReadEntry("MaxNativeValueFormula", a.maxNativeFormula, BlockScope);
    definition.ReadEntry("MinNativeValueFormula", a.minNativeFormula, BlockScope);
    std::string conv;
    definition.ReadEntryText("ConvTable", conv, MaxConvTableText, BlockScope);
    // Without ConvTable text the earlier pairs stay, as the mode does without TraceMode; Reset is
    // what returns both to their defaults.
    if (!conv.empty())
        readConvTable(conv, a.convTable);
    return link;
}
