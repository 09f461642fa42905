// log info | csv | filter: data log files from the command line.
#include "base/inifile.h"
#include "clicontext.h"
#include "clitext.h"
#include "commands.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "json.h"
#include "log/logcsv.h"
#include "log/logfile.h"
#include "log/logfilter.h"
#include "log/logformat.h"
#include "log/logtimeline.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// More than this many ticks between two records is a gap in the recording (at 20 ticks, that
// is 10 ms, per record).
constexpr std::uint32_t GapTicks = 65;

constexpr const char* NotALogText =
    " is not a data log (no header, wrong magic or a short reserved block)";

// Why a log cannot be opened: no regular file, or no data log.
std::string notALog(const std::string& path) {
    return inputFailure(path, path + NotALogText);
}

// "MIN:MAX" with both inside low..high and MIN not above MAX (as the filter dialog asks).
bool parseRange(const std::string& text, int low, int high, int& min, int& max) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    auto number = [&](const std::string& part, int& value) {
        char* end = nullptr;
        const long v = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || v < low || v > high)
            return false;
        value = static_cast<int>(v);
        return true;
    };
    return number(text.substr(0, colon), min) && number(text.substr(colon + 1), max) && min <= max;
}

} // namespace

// log info FILE.LOG [--json]: records, duration and gaps of a data log.
int cmdLogInfo(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1)
        return ctx.usageError("usage: log info FILE.LOG [--json]");
    const std::string path = ctx.args.positionals()[0];
    LogFile log;
    if (!log.open(path))
        return ctx.fail(notALog(path));
    LogRecordReader reader;
    if (!reader.open(path))
        return ctx.fail(inputFailure(path, "cannot read " + path));
    // A controller restart (time stepping back) is a gap too; the duration adds up the
    // segments between restarts.
    LogTimeline timeline;
    std::uint64_t records = 0;
    std::uint64_t gaps = 0;
    std::uint32_t previous = log.timeBase();
    while (const std::uint8_t* record = reader.next()) {
        const std::uint32_t timestamp = LogFormat::timestampOf(record);
        const bool restart = timeline.add(timestamp);
        if (restart || (records > 0 && LogTimeline::forwardTicks(previous, timestamp) > GapTicks))
            ++gaps;
        previous = timestamp;
        ++records;
    }
    const std::string duration = printfText("%.2f", timeline.duration());
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.beginObject()
            .key("records")
            .value(records)
            .key("duration")
            .raw(duration)
            .key("gaps")
            .value(gaps)
            .endObject();
        ctx.out << json.text() << "\n";
        return 0;
    }
    ctx.out << "Records: " << records << "\nDuration: " << duration << " s\nGaps: " << gaps << "\n";
    return 0;
}

// log csv FILE.LOG --cal FILE.gdc [--out FILE.CSV] [--time]: the CSV text of a log with the data
// items of a calibration's definition and the dashboard states of the settings; --time adds
// the elapsed seconds as the first column.
int cmdLogCsv(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1 || !ctx.args.has("--cal"))
        return ctx.usageError("usage: log csv FILE.LOG --cal FILE.gdc [--out FILE.CSV] [--time]");
    const std::string log = ctx.args.positionals()[0];
    const std::string cal = ctx.args.value("--cal");
    const std::string out = ctx.args.value("--out", LogFormat::csvExportName(log));
    LogRecordReader probe;
    if (!probe.open(log))
        return ctx.fail(inputFailure(log, "cannot read " + log));
    // What log info refuses is no log to export either.
    if (LogFile header; !header.open(log))
        return ctx.fail(notALog(log));
    if (const std::string refused =
            outputOntoInput(out, {{log, IsTheLogText}, {cal, IsTheCalibrationText}});
        !refused.empty())
        return ctx.fail(refused);
    HeldMessages messages;
    IniFile settings(ctx.settingsFile);
    CGDXDoc doc(messages, settings, ctx.appDir);
    if (!OpenCalibrationFile(doc, cal).ok())
        return ctx.fail(cal + ": " + messages.lastText("cannot be loaded"));
    if (!doc.definition().FindSection("[DataItems]"))
        return ctx.fail(cal + ": its definition has no [DataItems] section");
    errno = 0;
    if (!ExportLogToCsv(&doc, out, log, ctx.args.has("--time")))
        return ctx.fail(cannotWrite(out));
    messages.passOn(ctx.notifier); // warnings, such as a column left empty
    return 0;
}

// log filter FILE.LOG --out NEW.LOG [--upshifts] [--downshifts] [--tcc] [--faults]
// [--gear MIN:MAX] [--tps MIN:MAX]: the filtered copy the data viewer makes.
int cmdLogFilter(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1 || !ctx.args.has("--out"))
        return ctx.usageError(
            "usage: log filter FILE.LOG --out NEW.LOG [--upshifts] [--downshifts] "
            "[--tcc] [--faults] [--gear MIN:MAX] [--tps MIN:MAX]");
    LogFilter::Options options;
    options.upshifts = ctx.args.has("--upshifts");
    options.downshifts = ctx.args.has("--downshifts");
    options.tcc = ctx.args.has("--tcc");
    options.faults = ctx.args.has("--faults");
    if (ctx.args.has("--gear") &&
        !parseRange(ctx.args.value("--gear"), -2, 10, options.minGear, options.maxGear))
        return ctx.usageError("--gear wants MIN:MAX, each from -2 to 10, MIN not above MAX");
    if (ctx.args.has("--tps") &&
        !parseRange(ctx.args.value("--tps"), 0, 100, options.minTps, options.maxTps))
        return ctx.usageError("--tps wants MIN:MAX, each from 0 to 100, MIN not above MAX");
    const std::string path = ctx.args.positionals()[0];
    const std::string out = ctx.args.value("--out");
    LogFile log;
    if (!log.open(path))
        return ctx.fail(notALog(path));
    if (const std::string refused = outputOntoInput(out, {{path, IsTheLogText}}); !refused.empty())
        return ctx.fail(refused);
    errno = 0;
    if (!LogFilter::writeFilteredLog(log, out, LogFilter::slotsFor(options)))
        return ctx.fail(cannotWrite(out));
    LogFile written;
    const std::uint64_t kept = written.open(out) ? written.recordCount() : 0;
    ctx.out << kept << " of " << log.recordCount() << " records kept\n";
    return 0;
}
