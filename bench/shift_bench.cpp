// Shift analysis: log shifts over a 1 000 000-record log (about 2.8 hours at 10 ms a record)
// of a drive that shifts 1-2, 2-3, 3-2, 2-1 and applies and releases the converter clutch
// once a minute, read with the shipped five-speed definition and its demo calibration.
#include "base/inifile.h"
#include "base/notifier.h"
#include "calibration/calibrationlimits.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"
#include "log/logfile.h"
#include "log/logformat.h"
#include "shift/shiftanalysis.h"
#include "tuning/graphcontrols.h"

#include "benchlog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::uint64_t LogRecords = 1000000;
constexpr std::uint64_t Cycle = 6000; // records of one minute

void put16(LogFormat::Record& r, std::size_t at, int v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A shift commanded at record `at` of the cycle: 20 records before the ratio moves, 20 for the
// ratio change, the shift bits for 50.
struct Shift {
    std::uint64_t at;
    int from, to;
};
constexpr Shift Shifts[] = {{1000, 1, 2}, {2000, 2, 3}, {4000, 3, 2}, {5000, 2, 1}};
constexpr double Ratios[] = {0, 3.54, 2.13, 1.36};

void fillRecord(std::uint64_t i, LogFormat::Record& r) {
    r.fill(0);
    const std::uint32_t ts = 5000 + static_cast<std::uint32_t>(20 * i);
    for (int b = 0; b < 4; ++b)
        r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
    const std::uint64_t c = i % Cycle;
    int gear = 1;
    int event = 0;
    double ratio = Ratios[1];
    for (const Shift& s : Shifts) {
        if (c < s.at)
            break;
        const double p = std::clamp((static_cast<double>(c - s.at) - 19.5) / 20.0, 0.0, 1.0);
        ratio = Ratios[s.from] + p * (Ratios[s.to] - Ratios[s.from]);
        gear = p >= 0.9 ? s.to : s.from;
        if (c - s.at < 50)
            event = (s.from > s.to ? 0x02 : 0x01) | s.from << 8 | s.to << 12;
    }
    const int output = 400 + static_cast<int>(c % 700);
    const int turbine = static_cast<int>(std::lround(output * ratio));
    put16(r, 4, event);
    put16(r, 6, turbine + 80);
    put16(r, 8, turbine);
    put16(r, 10, output);
    put16(r, 12, output * 3 / 5);
    put16(r, 14, 80);
    put16(r, 30, 400);
    r[35] = static_cast<std::uint8_t>(gear - 1);
    r[37] = c >= 2500 && c < 3500 ? 0x05 : 0x01;
    r[41] = static_cast<std::uint8_t>(40 + c % 100);
    r[63] = 30;
    r[127] = 45;
}

const std::string& millionRecordLog() {
    return benchLog("shift_bench", "TransSim.def", LogRecords, fillRecord);
}

// The whole of log shifts after its files are open: the log read record by record and every
// event measured and summed up (events handed to a listener, as a live view takes them).
void BM_LogShifts1MRecords(benchmark::State& state) {
    const std::string& log = millionRecordLog();
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc(notifier, settings, TORQUILL_APP_DIR);
    CGraphEngine engine(MaxTraces, CellsPerTable);
    doc.SetGraphEngine(&engine);
    if (!OpenCalibrationFile(doc, std::string(TORQUILL_APP_DIR) + "/samples/TransSim_Demo.gdc")
             .ok()) {
        state.SkipWithError("calibration not loaded");
        return;
    }
    GraphControls::Build(doc, engine);
    doc.FillGraph();
    const ShiftCurveSet curves = ReadShiftCurves(doc, engine);
    ShiftItems items(doc);
    std::uint64_t events = 0;
    const long rssBefore = maxRssKiB();
    for (auto _ : state) {
        ShiftAnalyzer analyzer(curves, items, false);
        analyzer.setListener(
            {[&](const ShiftEvent&) { ++events; }, [&](const LockupEvent&) { ++events; }});
        LogRecordReader reader;
        if (!reader.open(log)) {
            state.SkipWithError("log not read");
            break;
        }
        while (const std::uint8_t* record = reader.next())
            analyzer.add({record, LogFormat::RecordSize});
        analyzer.finish();
        benchmark::DoNotOptimize(analyzer.summary());
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(LogRecords) *
                                                         static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["events"] = static_cast<double>(events) /
                               static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["rss_growth_KiB"] = static_cast<double>(maxRssKiB() - rssBefore);
    doc.SetGraphEngine(nullptr);
}
BENCHMARK(BM_LogShifts1MRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
