#pragma once

#include <ctime>

// The clock of the report tests: Dec 14, 2026 15:40:12, so report names and run times are
// known ("DiagnosticReport_Dec14,2026_15.40.12").
inline std::tm fixedTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 15;
    t.tm_min = 40;
    t.tm_sec = 12;
    return t;
}
