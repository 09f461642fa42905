#include "items/recordformula.h"

#include "base/memorynames.h"
#include "calibration/calibrationlimits.h"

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

double RecordFormula::Evaluate(const std::string& substituted, double xValue, bool simplify) {
    int errorPosition = 0;
    return parser_.Evaluate(substituted, xValue, errorPosition, errorText_, simplify);
}

double RecordFormula::Evaluate(const std::string& substituted, double xValue, bool simplify,
                               bool& refused) {
    const double x = Evaluate(substituted, xValue, simplify);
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
