/*
 * Reads the tuning curves that the present option state leaves in force, answers what speed a
 * curve gives at a throttle, and checks curves of one schedule against each other. ReadShiftCurves
 * walks the definition blocks and fills a ShiftCurveSet, whose order later serves as the curve
 * index in events and problems. Each curve holds its ten columns twice: display values feed the
 * interpolation and the texts, native counts feed the comparisons in CheckSchedule. The throttle
 * functions are pure and take the column percentages from the caller.
 */
#include "shift/shiftcurves.h"

#include "base/printable.h"
#include "calibration/assignments.h"
#include "calibration/traceattributes.h"
#include "definition/definitiontext.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string columnLabel(int c) {
    if (c == 0)
        return "Idle";
    if (c == 9)
        return "WOT";
    return std::to_string(c * 10) + "%";
}

std::string valueText(const ShiftCurve& curve, int c) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%s%s", curve.values[static_cast<std::size_t>(c)],
                  curve.speedUnit.empty() ? "" : " ", curve.speedUnit.c_str());
    return text;
}

// Whether two converter clutch curves govern a gear in common (no ShiftGears: every gear).
bool shareGear(const TraceShiftKeys& x, const TraceShiftKeys& y) {
    // An empty list stands for every gear, so it overlaps with whatever the other curve names.
    if (x.gears.empty() || y.gears.empty())
        return true;
    return std::any_of(x.gears.begin(), x.gears.end(), [&](int g) { return y.governsGear(g); });
}

} // namespace

std::string ShiftCurveSet::speedUnit() const {
    // The first pass looks at shown curves only, the second at all of them, so a hidden curve's
    // unit counts only when no shown shift curve has one.
    for (const bool shownOnly : {true, false})
        for (const ShiftCurve& c : curves)
            if ((!shownOnly || c.shown) && c.shift.kind != ShiftKind::None && !c.speedUnit.empty())
                return c.speedUnit;
    return {};
}

const ShiftCurve* ShiftCurveSet::find(const std::string& name) const {
    for (const ShiftCurve& c : curves)
        if (c.logicalName == name)
            return &c;
    // Display names may repeat, so the search runs on after a match and a second one makes the
    // answer null instead of an arbitrary pick.
    const ShiftCurve* found = nullptr;
    for (const ShiftCurve& c : curves) {
        if (c.name != name)
            continue;
        if (found != nullptr)
            return nullptr;
        found = &c;
    }
    return found;
}

ShiftCurveSet ReadShiftCurves(CGDXDoc& doc, const CGraphEngine& engine) {
    ShiftCurveSet set;
    DefinitionText& d = doc.definition();
    set.settings = ReadTuningShiftSettings(d);
    // Reading the settings has moved the reader, so the section is found again before the block
    // walk. Without it the set has no curves but still carries default settings.
    if (!d.FindSection("[GraphicalTuning]"))
        return set;
    std::string kind;
    for (bool more = d.FindBlock("GraphElement", kind, false); more;
         more = d.FindBlock("GraphElement", kind, true)) {
        if (kind != "Trace" || !doc.BlockConditionsMet())
            continue;
        // The default of -1 drops a block without TraceNum, and the range check comes before the
        // number is used to address traces and table cells.
        std::int32_t t = -1;
        d.ReadEntryInt("TraceNum", t, BlockScope, -1);
        if (t < 0 || t >= MaxTraces)
            continue;
        ShiftCurve curve;
        curve.trace = t;
        d.ReadEntryText("LogicalName", curve.logicalName, 50, BlockScope, "");
        d.ReadEntryText("DisplayName", curve.name, 80, BlockScope, "");
        curve.shift = ReadTraceShiftKeys(d);
        curve.speedUnit = curve.shift.speedUnit;
        // The condition is evaluated while the reader still stands in this Trace block; a match
        // overrides the SpeedUnit just copied.
        if (curve.shift.mphConditionPresent &&
            doc.BlockCondition("MphCondition") == CGDXDoc::Condition::Matches)
            curve.speedUnit = "mph";
        if (const GraphTrace* g = engine.GetTrace(t)) {
            curve.shown = g->visible != 0;
            curve.colour = g->colour;
        }
        curve.proxied = doc.traces().at(t).proxy != 0;
        for (int c = 0; c < 10; ++c) {
            const auto i = static_cast<std::size_t>(c);
            curve.values[i] = doc.GraphPointValue(t, c);
            curve.native[i] =
                doc.TraceValueToNative(t, doc.tables().cell(t, c), StoreToIntFormula, 0, 0.0f);
        }
        set.curves.push_back(std::move(curve));
    }
    return set;
}

double CurveSpeedAt(const std::array<double, 10>& values, const std::array<double, 10>& throttle,
                    double x) {
    // Written as a negated comparison so that NaN also ends here and yields the first column's
    // value.
    if (!(x > throttle.front()))
        return values.front();
    if (x >= throttle.back())
        return values.back();
    // Finds the first column at or above x. With columns 0, 10, 20 and so on, x = 25 stops at c =
    // 3, and f = (25 - 20) / 10 = 0.5 gives the midpoint of values 2 and 3.
    std::size_t c = 1;
    while (c < throttle.size() - 1 && x > throttle[c])
        ++c;
    const double span = throttle[c] - throttle[c - 1];
    const double f = span > 0 ? (x - throttle[c - 1]) / span : 0.0;
    return values[c - 1] + f * (values[c] - values[c - 1]);
}

int ThrottleBand(const std::array<double, 10>& columns, double throttle) {
    if (columns.back() < 100.0 && throttle >= columns.back())
        return 9;
    // Stopping at 8 keeps b + 1 within the ten columns. With the default columns 25 falls in band
    // 2, exactly 30 in band 3, and anything below the first column in band 0.
    int b = 0;
    while (b < 8 && throttle >= columns[static_cast<std::size_t>(b + 1)])
        ++b;
    return b;
}

double ThrottleBandEnd(const std::array<double, 10>& columns, int band) {
    // A negative band is treated as band 0, which ends at the second column.
    return band >= 9 ? 100.0 : columns[static_cast<std::size_t>(std::max(0, band) + 1)];
}

std::vector<ScheduleProblem> CheckSchedule(const ShiftCurveSet& set) {
    std::vector<ScheduleProblem> problems;
    const auto& curves = set.curves;
    const double margin = set.settings.margin;
    auto add = [&](ScheduleProblem::Kind kind, std::size_t first, std::size_t second, int c,
                   const std::string& what) {
        ScheduleProblem p;
        p.kind = kind;
        p.first = first;
        p.second = second;
        p.column = c;
        p.text = curves[first].name + " at " + columnLabel(c) + ": " + valueText(curves[first], c) +
                 ", " + what + " " + curves[second].name + " (" + valueText(curves[second], c) +
                 ")";
        problems.push_back(std::move(p));
    };
    char marginText[64];
    std::snprintf(marginText, sizeof marginText, "not %g counts below", margin);
    for (std::size_t a = 0; a < curves.size(); ++a) {
        const ShiftCurve& first = curves[a];
        if (first.proxied)
            continue;
        // Each ordered pair is visited, since the tests below give the two curves different roles.
        // A down and up pair therefore matches only with the downshift as first, and is reported
        // once per column.
        for (std::size_t b = 0; b < curves.size(); ++b) {
            const ShiftCurve& second = curves[b];
            if (a == b || second.proxied || first.shift.schedule != second.shift.schedule)
                continue;
            const TraceShiftKeys& x = first.shift;
            const TraceShiftKeys& y = second.shift;
            for (int c = 0; c < 10; ++c) {
                const auto i = static_cast<std::size_t>(c);
                const int low = first.native[i];
                const int high = second.native[i];
                // With a margin of 2, a 2-1 curve at 40 counts is reported against a 1-2 curve at
                // 41 but passes at 42.
                if (x.kind == ShiftKind::Down && y.kind == ShiftKind::Up && x.from == y.to &&
                    x.to == y.from && high - low < margin)
                    add(ScheduleProblem::Kind::DownNotBelowUp, a, b, c, marginText);
                // Here first is the later upshift, such as 2-3 against 1-2; equal counts pass.
                if (x.kind == ShiftKind::Up && y.kind == ShiftKind::Up && x.from == y.to &&
                    low < high)
                    add(ScheduleProblem::Kind::UpshiftsCross, a, b, c, "below");
                // Equal counts are reported here, unlike for the upshifts: apply must lie strictly
                // above release.
                if (x.kind == ShiftKind::Release && y.kind == ShiftKind::Apply && shareGear(x, y) &&
                    low >= high)
                    add(ScheduleProblem::Kind::ApplyNotAboveRelease, a, b, c, "not below");
            }
        }
    }
    return problems;
}
