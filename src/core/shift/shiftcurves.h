#pragma once

#include "shift/shiftkeys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CGDXDoc;
class CGraphEngine;

// One curve of the tuning view as the shift analysis and the schedule check see it.
struct ShiftCurve {
    int trace = -1;
    std::string logicalName;
    std::string name;         // DisplayName
    bool shown = false;       // the tuning view shows it now
    bool proxied = false;     // edited through its ProxyFormula (its table is not what governs)
    std::uint32_t colour = 0; // 0x00BBGGRR
    std::array<double, 10> values{}; // in the units the tuning view shows
    std::array<int, 10> native{};    // the controller's native counts
    TraceShiftKeys shift;
    std::string speedUnit; // SpeedUnit, or "mph" while its MphCondition matches
};

// The curves of the calibration's present option state (the Trace elements whose conditions
// hold, in definition order) with the section's shift settings.
struct ShiftCurveSet {
    std::vector<ShiftCurve> curves;
    TuningShiftSettings settings;

    // The unit of the shown shift curves (the first shown curve with one, else the first
    // curve with one); "" when none says.
    std::string speedUnit() const;
    // The curve with this logical name, else the only one with this display name; null when
    // none or several.
    const ShiftCurve* find(const std::string& name) const;
};

// Reads the curves after GraphControls::Build has set up `engine` for the document (trace
// attributes, visibility); values as the tuning view shows them. Moves the definition reader.
ShiftCurveSet ReadShiftCurves(CGDXDoc& doc, const CGraphEngine& engine);

// The speed of a curve at `throttle` percent: linear between the two columns around it, the
// end columns' values beyond them.
double CurveSpeedAt(const std::array<double, 10>& values, const std::array<double, 10>& throttle,
                    double throttle_percent);

// The columns of a throttle value: the band [columns[b], columns[b+1]) it falls in, 0..8;
// band 9 from the last column to wide open when that column lies below 100 % (the controller
// holds the last column's value there), else 100 % and above in band 8.
int ThrottleBand(const std::array<double, 10>& columns, double throttle);
// The throttle where band `band` ends: the next column, 100 for band 9.
double ThrottleBandEnd(const std::array<double, 10>& columns, int band);

// One problem of the schedule check.
struct ScheduleProblem {
    enum class Kind { DownNotBelowUp, UpshiftsCross, ApplyNotAboveRelease };
    Kind kind = Kind::DownNotBelowUp;
    int column = 0;
    std::size_t first = 0;  // index in the set: the downshift, the later upshift, the release
    std::size_t second = 0; // its upshift, the earlier upshift, the apply curve
    std::string text;       // one line naming both curves and the column
};

// The schedule check over the curves the definition relates (same ShiftSchedule): every
// downshift g+1 -> g at least ScheduleMargin counts below its upshift g -> g+1 at every
// column, each upshift g+1 -> g+2 not below g -> g+1, each converter clutch apply above the
// release curve of a gear they share. Proxied curves are left out.
std::vector<ScheduleProblem> CheckSchedule(const ShiftCurveSet& set);
