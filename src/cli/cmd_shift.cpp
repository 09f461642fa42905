// cal curves | set-curve | check, log shifts: the shift curves of a calibration and the shifts
// of a data log measured against them.
#include "base/inifile.h"
#include "calibration/calibrationlimits.h"
#include "clicontext.h"
#include "clitext.h"
#include "commands.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"
#include "json.h"
#include "log/logfile.h"
#include "log/logformat.h"
#include "shift/shiftanalysis.h"
#include "shift/shiftcurves.h"
#include "tuning/graphcontrols.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// A calibration opened as the tuning view shows it: its graph controls built on an engine of
// its own, the curves read.
struct TuningSession {
    // Only constructs the parts; nothing is loaded until open() is called, and curves stays empty
    // until open() succeeds.
    explicit TuningSession(const CliContext& ctx)
        : settings(ctx.settingsFile), doc(messages, settings, ctx.appDir),
          engine(MaxTraces, CellsPerTable) {}
    // Members are destroyed in reverse order of declaration, so engine goes before doc. Detaching
    // it here keeps doc from holding a pointer to a destroyed engine while doc itself is torn
    // down.
    ~TuningSession() { doc.SetGraphEngine(nullptr); }
    // doc is handed the address of this object's own engine, which a copy would not carry over.
    TuningSession(const TuningSession&) = delete;
    TuningSession& operator=(const TuningSession&) = delete;

    // Attaches the engine, loads the calibration, then builds and fills the graph and reads the
    // curves from it. On false, error holds the path with the last message the document reported,
    // or a general text if there was none, and curves is left untouched.
    bool open(const std::string& path, std::string& error) {
        doc.SetGraphEngine(&engine);
        if (!OpenCalibrationFile(doc, path).ok()) {
            error = path + ": " + messages.lastText("cannot be loaded");
            return false;
        }
        // The order matters: the controls must exist before FillGraph() puts values into them, and
        // ReadShiftCurves() takes its result from the filled document and engine.
        GraphControls::Build(doc, engine);
        doc.FillGraph();
        curves = ReadShiftCurves(doc, engine);
        return true;
    }

    // Declaration order is construction order: doc is built from messages and settings, so both
    // must stay above it.
    HeldMessages messages;
    IniFile settings;
    CGDXDoc doc;
    CGraphEngine engine;
    ShiftCurveSet curves;
};

// A number with `decimals` places, never "-0".
std::string fixed(double v, int decimals) {
    // Infinity and NaN have no JSON form, so they become the word null; the text report of log
    // shifts later turns that word into a dash.
    if (!std::isfinite(v))
        return "null";
    std::string text = printfText("%.*f", decimals, v);
    // Drops the sign only when nothing but zeros and the point follows it. With one decimal, -0.04
    // prints as "-0.0" and becomes "0.0", while -0.06 prints as "-0.1" and keeps its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// A missing value and a non-finite one both come out as "null", so callers cannot tell them apart.
std::string fixed(std::optional<double> v, int decimals) {
    return v ? fixed(*v, decimals) : "null";
}

// Up to six significant digits without trailing zeros: 12.50 gives "12.5". Large values switch to
// an exponent, such as 1234567 to "1.23457e+06", which is still a valid JSON number.
std::string shortest(double v) {
    return std::isfinite(v) ? printfText("%.6g", v) : "null";
}

std::string optionalInt(std::optional<int> v) {
    return v ? std::to_string(*v) : "null";
}

// A negative index means that no curve applies and gives an empty name. Any other index must be a
// valid position in set.curves, since it is not checked against the size.
std::string curveName(const ShiftCurveSet& set, int curve) {
    return curve >= 0 ? set.curves[static_cast<std::size_t>(curve)].name : std::string();
}

// Tests the index itself instead of relying on the empty name from curveName(), which would be
// written as "" and not as null.
std::string jsonCurveName(const ShiftCurveSet& set, int curve) {
    return curve >= 0 ? jsonString(curveName(set, curve)) : "null";
}

// Returns a complete JSON value, either null or an object, so the caller can place it directly
// after a key.
std::string shiftJson(const TraceShiftKeys& k) {
    if (k.kind == ShiftKind::None)
        return "null";
    // Gears are given only where isShift() holds; otherwise both keys stay in the object with
    // null, which keeps its shape the same for every kind that is written.
    const std::string from = k.isShift() ? std::to_string(k.from) : "null";
    const std::string to = k.isShift() ? std::to_string(k.to) : "null";
    return "{\"from\":" + from + ",\"to\":" + to + ",\"kind\":\"" + ShiftKindName(k.kind) +
           "\",\"schedule\":" + jsonString(k.schedule) + "}";
}

// The plain text counterpart of shiftJson(): gear changes read as kind, from-to and schedule, with
// "2-3" for a change from 2 to 3. A curve without a shift gives "-", so its column in the listing
// is never blank.
std::string shiftText(const TraceShiftKeys& k) {
    switch (k.kind) {
    case ShiftKind::Up:
    case ShiftKind::Down:
        return std::string(ShiftKindName(k.kind)) + " " + std::to_string(k.from) + "-" +
               std::to_string(k.to) + " " + k.schedule;
    case ShiftKind::Apply:
    case ShiftKind::Release: {
        std::string text = std::string(ShiftKindName(k.kind)) + " " + k.schedule;
        // The gear list is optional; without one the text ends after the schedule.
        if (!k.gears.empty()) {
            text += " gears";
            for (const int g : k.gears)
                text += " " + std::to_string(g);
        }
        return text;
    }
    case ShiftKind::None:
        break;
    }
    return "-";
}

// Accepts a text only if strtod uses all of it and the result is finite, so "12x", "nan" and "inf"
// are refused. value is overwritten even on failure, so callers must look at the result first.
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // For an empty text strtod leaves end at the terminator, which would pass the second test;
    // hence the separate check.
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

// "V1,...,V10".
bool parseValues(const std::string& text, std::array<double, 10>& values) {
    // at is the start of the current field. A failure part way leaves the earlier entries of
    // values already written.
    std::size_t at = 0;
    for (std::size_t c = 0; c < values.size(); ++c) {
        const std::size_t comma = text.find(',', at);
        const bool last = c + 1 == values.size();
        // A comma must follow each field except the tenth. "1,2" fails at the second field, which
        // has no comma after it, and an eleventh number fails at the tenth, which has one.
        if ((comma == std::string::npos) != last)
            return false;
        // An empty field, as in "1,,3", reaches parseNumber() as an empty text and is refused
        // there.
        if (!parseNumber(text.substr(at, last ? std::string::npos : comma - at), values[c]))
            return false;
        // After the tenth field comma is npos and this sum wraps to 0, which does no harm because
        // the loop ends there.
        at = comma + 1;
    }
    return true;
}

} // namespace

// cal curves FILE.gdc [--json]: every curve of the tuning view with its values and its shift.
int cmdCalCurves(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1)
        return ctx.fail("usage: cal curves FILE.gdc [--json]");
    TuningSession s(ctx);
    std::string error;
    if (!s.open(ctx.args.positionals()[0], error))
        return ctx.fail(error);
    const ShiftCurveSet& set = s.curves;
    // The JSON is written piece by piece to the stream, so commas are placed by index: none before
    // element 0, one before each later element. Names pass through jsonString() and numbers
    // through shortest(), which supplies null for non-finite values.
    if (ctx.args.has("--json")) {
        ctx.out << "{\"throttle\":[";
        for (std::size_t c = 0; c < set.settings.throttle.size(); ++c)
            ctx.out << (c ? "," : "") << shortest(set.settings.throttle[c]);
        ctx.out << "],\"curves\":[";
        for (std::size_t i = 0; i < set.curves.size(); ++i) {
            const ShiftCurve& curve = set.curves[i];
            ctx.out << (i ? "," : "") << "{\"logicalName\":" << jsonString(curve.logicalName)
                    << ",\"name\":" << jsonString(curve.name)
                    << ",\"enabled\":" << (curve.shown ? "true" : "false") << ",\"values\":[";
            for (std::size_t c = 0; c < curve.values.size(); ++c)
                ctx.out << (c ? "," : "") << shortest(curve.values[c]);
            ctx.out << "],\"shift\":" << shiftJson(curve.shift) << "}";
        }
        ctx.out << "]}\n";
        return 0;
    }
    ctx.out << "Throttle %:";
    for (const double t : set.settings.throttle)
        ctx.out << " " << shortest(t);
    ctx.out << "\n";
    for (const ShiftCurve& curve : set.curves) {
        ctx.out << curve.logicalName << "\t" << curve.name << "\t"
                << (curve.shown ? "shown" : "hidden") << "\t" << shiftText(curve.shift) << "\t";
        for (std::size_t c = 0; c < curve.values.size(); ++c)
            ctx.out << (c ? " " : "") << fixed(curve.values[c], 1);
        // The unit follows the values only for curves that have a shift; the others print bare
        // numbers.
        if (!curve.speedUnit.empty() && curve.shift.kind != ShiftKind::None)
            ctx.out << " " << curve.speedUnit;
        ctx.out << "\n";
    }
    return 0;
}

// cal set-curve FILE.gdc CURVE (--values V1,...,V10 | --add D) --out NEW.gdc: a curve's ten
// values in the tuning view's units, stored as a drag of each point would store them.
int cmdCalSetCurve(CliContext& ctx) {
    const char* usage =
        "usage: cal set-curve FILE.gdc CURVE (--values V1,...,V10 | --add D) --out NEW.gdc";
    // The comparison of the two has() results is true when both options are given and when neither
    // is, so exactly one of them gets through.
    if (ctx.args.positionals().size() != 2 || !ctx.args.has("--out") ||
        ctx.args.has("--values") == ctx.args.has("--add"))
        return ctx.fail(usage);
    const std::string path = ctx.args.positionals()[0];
    const std::string name = ctx.args.positionals()[1];
    std::array<double, 10> values{};
    double add = 0.0;
    // Both numeric options are checked before the session is opened, so a malformed number is
    // reported without loading the calibration.
    if (ctx.args.has("--values") && !parseValues(ctx.args.value("--values"), values))
        return ctx.fail("--values wants ten numbers separated by commas");
    if (ctx.args.has("--add") && !parseNumber(ctx.args.value("--add"), add))
        return ctx.fail("--add wants a number");
    TuningSession s(ctx);
    std::string error;
    if (!s.open(path, error))
        return ctx.fail(error);
    // The pointer refers into s.curves, which must not be read again while it is in use.
    const ShiftCurve* curve = s.curves.find(name);
    if (curve == nullptr)
        return ctx.fail(path + ": no curve " + name +
                        " on the tuning view (or several of that display name)");
    // Refused before any point is changed, because a proxied curve takes its values from a formula
    // and not from single points.
    if (curve->proxied)
        return ctx.fail(path + ": " + name + " is set through its proxy formula");
    // The curve's trace number and the point index c together address one value, and each point is
    // handed to the document separately, just like a single drag.
    for (int c = 0; c < 10; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // curve->values still holds what open() read, so --add applies once to each original
        // value. A value of 20 with --add -30 gives -10 here and is proposed as 0 after the clamp.
        const double target = ctx.args.has("--add") ? curve->values[i] + add : values[i];
        // The engine keeps a dragged point within 0..65535 before the document converts it.
        const float proposed = static_cast<float>(std::clamp(target, 0.0, 65535.0));
        // GraphValueChanged() requires this argument, but its result is not used here.
        std::int16_t adjustment = 0;
        s.doc.GraphValueChanged(static_cast<std::int16_t>(curve->trace),
                                static_cast<std::int16_t>(c), proposed, adjustment);
    }
    // The changes so far exist only in the loaded document; this call writes them to the --out
    // path.
    if (!SaveCalibrationFile(s.doc, ctx.args.value("--out")))
        return ctx.fail("cannot write " + ctx.args.value("--out"));
    // Messages gathered while loading and changing are shown only once the save has succeeded.
    s.messages.passOn(ctx.notifier);
    return 0;
}

// cal check FILE.gdc: the schedule check, one line per problem.
int cmdCalCheck(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1)
        return ctx.fail("usage: cal check FILE.gdc");
    TuningSession s(ctx);
    std::string error;
    if (!s.open(ctx.args.positionals()[0], error))
        return ctx.fail(error);
    // Works on the curves that open() read; an empty result means the schedule passed and gives
    // exit 0.
    const std::vector<ScheduleProblem> problems = CheckSchedule(s.curves);
    for (const ScheduleProblem& p : problems)
        ctx.out << p.text << "\n";
    return problems.empty() ? 0 : 1;
}

// log shifts FILE.LOG --cal FILE.gdc [--json]: every shift and converter clutch engagement of a
// log against the curves that govern them.
int cmdLogShifts(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1 || !ctx.args.has("--cal"))
        return ctx.fail("usage: log shifts FILE.LOG --cal FILE.gdc [--json]");
    const std::string path = ctx.args.positionals()[0];
    LogFile log;
    // LogFile serves here only to check that the file is a data log; the records themselves come
    // from the LogRecordReader below. Both are opened before the calibration, so a bad log is
    // reported first.
    if (!log.open(path))
        return ctx.fail(inputFailure(
            path, path + " is not a data log (no header, wrong magic or a short reserved block)"));
    LogRecordReader reader;
    if (!reader.open(path))
        return ctx.fail(inputFailure(path, "cannot read " + path));
    TuningSession s(ctx);
    std::string error;
    if (!s.open(ctx.args.value("--cal"), error))
        return ctx.fail(error);
    // The items are looked up through the loaded document, so this must come after open() has
    // succeeded.
    ShiftItems items(s.doc);
    // One of the two roles is enough to go on; the command gives up only when the definition has
    // neither.
    if (!items.has(ShiftRole::ShiftEvent) && !items.has(ShiftRole::ConverterState))
        return ctx.fail(ctx.args.value("--cal") +
                        ": its definition names no data item with ShiftRole ShiftEvent or "
                        "ConverterState");
    ShiftAnalyzer analyzer(s.curves, items);
    // Each record is passed as its start and fixed size, in file order, until next() returns null.
    while (const std::uint8_t* record = reader.next())
        analyzer.add({record, LogFormat::RecordSize});
    // Must follow the last record and precede every use of shifts(), lockups() and summary()
    // below.
    analyzer.finish();
    const ShiftCurveSet& set = s.curves;
    const std::string unit = set.speedUnit();
    // These rows go into the JSON output only; the text report asks for its own set, split by
    // throttle band.
    const std::vector<ShiftSummary> summary = analyzer.summary();

    if (ctx.args.has("--json")) {
        ctx.out << "{\"speedUnit\":" << (unit.empty() ? "null" : jsonString(unit))
                << ",\"shifts\":[";
        bool first = true;
        for (const ShiftEvent& e : analyzer.shifts()) {
            // Measurements that could not be made appear as null instead of being left out, so
            // every shift object has the same keys. The fill, ratio change, reported and tie-up
            // figures are printed in the text report only.
            ctx.out << (first ? "" : ",") << "{\"record\":" << e.record
                    << ",\"time\":" << fixed(e.time, 2) << ",\"from\":" << e.from
                    << ",\"to\":" << e.to << ",\"kind\":\"" << ShiftKindName(e.kind)
                    << "\",\"throttle\":" << fixed(e.throttle, 1)
                    << ",\"speed\":" << fixed(e.speed, 1)
                    << ",\"curve\":" << jsonCurveName(set, e.curve)
                    << ",\"curveSpeed\":" << fixed(e.curveSpeed, 1)
                    << ",\"offset\":" << fixed(e.offset, 1)
                    << ",\"shiftTimeMs\":" << fixed(e.shiftTimeMs, 0)
                    << ",\"flareRpm\":" << fixed(e.flareRpm, 0)
                    << ",\"samples\":" << optionalInt(e.samples)
                    << ",\"lowConfidence\":" << (e.lowConfidence ? "true" : "false") << "}";
            first = false;
        }
        ctx.out << "],\"lockups\":[";
        first = true;
        for (const LockupEvent& e : analyzer.lockups()) {
            ctx.out << (first ? "" : ",") << "{\"record\":" << e.record
                    << ",\"time\":" << fixed(e.time, 2) << ",\"kind\":\"" << ShiftKindName(e.kind)
                    << "\",\"gear\":" << optionalInt(e.gear)
                    << ",\"throttle\":" << fixed(e.throttle, 1)
                    << ",\"speed\":" << fixed(e.speed, 1)
                    << ",\"curve\":" << jsonCurveName(set, e.curve)
                    << ",\"curveSpeed\":" << fixed(e.curveSpeed, 1)
                    << ",\"offset\":" << fixed(e.offset, 1)
                    << ",\"slipRpm\":" << fixed(e.slipRpm, 0) << "}";
            first = false;
        }
        ctx.out << "],\"summary\":[";
        // The flag is needed in place of an index because the loop skips rows: if the first row
        // has no curve, the second one must still be written without a leading comma.
        first = true;
        for (const ShiftSummary& sum : summary) {
            // Rows that belong to no curve are left out, though their events were listed above.
            if (sum.curve < 0)
                continue;
            ctx.out << (first ? "" : ",") << "{\"curve\":" << jsonCurveName(set, sum.curve)
                    << ",\"count\":" << sum.count << ",\"meanOffset\":" << fixed(sum.meanOffset, 2)
                    << ",\"maxOffset\":" << fixed(sum.maxOffset, 1)
                    << ",\"meanShiftTimeMs\":" << fixed(sum.meanShiftTimeMs, 0) << "}";
            first = false;
        }
        ctx.out << "]}\n";
        return 0;
    }

    // Lets the text report share the number helpers with the JSON output: their "null" becomes
    // "-", and other texts pass unchanged.
    auto dash = [](const std::string& text) { return text == "null" ? std::string("-") : text; };
    // Carries its own leading space, so a missing unit leaves no gap after the speed.
    const std::string u = unit.empty() ? "" : " " + unit;
    ctx.out << "Shifts: " << analyzer.shifts().size() << "\n";
    for (const ShiftEvent& e : analyzer.shifts()) {
        ctx.out << "  " << e.record << "  " << fixed(e.time, 2) << " s  " << e.from << "-" << e.to
                << " " << ShiftKindName(e.kind) << "  throttle " << dash(fixed(e.throttle, 1))
                << " %  speed " << dash(fixed(e.speed, 1)) << u << "  "
                << (e.curve >= 0 ? curveName(set, e.curve) : "no curve") << " "
                << dash(fixed(e.curveSpeed, 1)) << " (" << dash(fixed(e.offset, 1)) << ")  shift "
                << dash(fixed(e.shiftTimeMs, 0)) << " ms (fill " << dash(fixed(e.responseMs, 0))
                << ", ratio change " << dash(fixed(e.inertiaMs, 0)) << ", reported "
                << dash(fixed(e.reportedShiftTimeMs, 0)) << ")  flare "
                << dash(fixed(e.flareRpm, 0)) << " rpm  tie-up " << dash(fixed(e.tieUpRpmPerS, 0))
                << " rpm/s  " << dash(optionalInt(e.samples)) << " samples"
                << (e.lowConfidence ? "  low confidence" : "") << "\n";
    }
    ctx.out << "Converter clutch: " << analyzer.lockups().size() << "\n";
    for (const LockupEvent& e : analyzer.lockups())
        ctx.out << "  " << e.record << "  " << fixed(e.time, 2) << " s  " << ShiftKindName(e.kind)
                << " in " << dash(optionalInt(e.gear)) << "  throttle "
                << dash(fixed(e.throttle, 1)) << " %  speed " << dash(fixed(e.speed, 1)) << u
                << "  " << (e.curve >= 0 ? curveName(set, e.curve) : "no curve") << " "
                << dash(fixed(e.curveSpeed, 1)) << " (" << dash(fixed(e.offset, 1)) << ")  slip "
                << dash(fixed(e.slipRpm, 0)) << " rpm\n";
    ctx.out << "Summary:\n";
    // Asks for the summary by throttle band; a row with a negative band covers the whole throttle
    // range of its curve and is labelled "all".
    const std::vector<ShiftSummary> bands = analyzer.summary(true);
    for (const ShiftSummary& sum : bands) {
        if (sum.curve < 0)
            continue;
        const auto& t = set.settings.throttle;
        // band indexes the throttle points, so it is used only after the test for a negative
        // value. With a point at 10 and a band end of 20 the label reads "10-20 %".
        const std::string band = sum.band < 0
                                     ? "all"
                                     : shortest(t[static_cast<std::size_t>(sum.band)]) + "-" +
                                           shortest(ThrottleBandEnd(t, sum.band)) + " %";
        ctx.out << "  " << curveName(set, sum.curve) << "  " << band << "  " << sum.count
                << "  mean offset " << dash(fixed(sum.meanOffset, 2)) << "  largest "
                << dash(fixed(sum.maxOffset, 1)) << "  mean shift "
                << dash(fixed(sum.meanShiftTimeMs, 0)) << " ms\n";
    }
    return 0;
}
