#include "calibration/references.h"

#include "calibration/calibrationlimits.h"
#include "calibration/livevalues.h"

struct ReferenceSubstituter::NameIndex {};

ReferenceSubstituter::ReferenceSubstituter(VariableTable& variables, TableStore& tables,
                                           LiveValueSource* live)
    : variables_(variables), tables_(tables), live_(live) {}

ReferenceSubstituter::~ReferenceSubstituter() = default;

int ReferenceSubstituter::SubstituteReferences(std::string&, float, std::span<const std::uint8_t>) {
    return NoValue;
}

IntegerRef ReferenceSubstituter::resolveInteger(std::string_view name) {
    return variables_.ResolveInteger(name);
}
FloatRef ReferenceSubstituter::resolveFloat(std::string_view name) {
    return variables_.ResolveFloat(name);
}
int ReferenceSubstituter::resolveTable(std::string_view name) {
    return variables_.ResolveTable(name);
}

ReferenceSubstituter::LookupCache::LookupCache(ReferenceSubstituter& owner) : owner_(owner) {}
ReferenceSubstituter::LookupCache::~LookupCache() = default;
