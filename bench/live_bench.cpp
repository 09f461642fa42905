// Live data and logs: CSV export of a 1 000 000-record log with 10 columns, one 200-column page
// of that log at its widest zoom, and one streaming update of 100 data items.
#include "base/inifile.h"
#include "base/notifier.h"
#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "log/logcsv.h"
#include "log/logformat.h"
#include "simlink.h"
#include "viewer/dataviewermodel.h"

#include "benchlog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

// Sets both the length of the shared log and the numerator of the export's records/s, so the two
// stay in step when it changes.
constexpr std::uint64_t LogRecords = 1000000;

// Ten columns of every kind, as a streaming product's definition writes them.
const char* TenItems = R"([DataItems]
DataItem NumericValue {
LogicalName Tach1
DisplayName Engine RPM
DisplayFormula %5.0f = U:\0x4006:
MaxValue 8000
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName TurbineRPM
DisplayName Turbine RPM
DisplayFormula %5.0f = U:\0x4008:
MaxValue 8000
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName VehicleSpeed
DisplayName Speed
DisplayFormula %5.1f = U:\0x400C:/10
MaxValue 3000
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName TPSPercent1
DisplayName Throttle %
DisplayFormula %5.1f = U:\0x29:/2
MaxValue 200
DefMonState 1
DefLogState 1
}
DataItem EnumeratedText {
LogicalName GearName
DisplayName Gear
DisplayFormula D:\0x23:+2
MaxValue 7
EnumText0 Rev
EnumText1 Neutral
EnumText2 1st
EnumText3 2nd
EnumText4 3rd
EnumText5 4th
EnumText6 5th
DefMonState 1
DefLogState 1
}
DataItem PRNDLDisplay {
LogicalName RangeSelector
DisplayName Range
DisplayFormula U:\0x1C:
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName TCCSlip
DisplayName Slip RPM
DisplayFormula %5.0f = D:\0x400E:
MinValue -2000
MaxValue 4000
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName TransTemp
DisplayName Trans Temp
DisplayFormula %4.0f = U:\0x14:-40
DefMonState 1
DefLogState 1
}
DataItem IntegerValue {
LogicalName Solenoids
DisplayName Solenoids
DisplayFormula 0x%02X = U:\0x18:
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName FaultWord
DisplayName Faults
DisplayFormula %.0f = L:\0x8040:
MaxValue 4294967295
DefMonState 1
DefLogState 1
}
)";

// The low bits of the addresses in TenItems match the byte offsets set here: 0x29 is byte 41, 0x23
// byte 35, 0x14 byte 20. An item moved to another address needs its byte moved too, or its column
// reads zero.
void fillRecord(std::uint64_t i, LogFormat::Record& r) {
    // Callers pass a record they have not filled, so bytes not set below get their zero here.
    r.fill(0);
    // Low byte first: record 1000 has 20000 = 0x4E20, stored as 20 4E 00 00. The last record's
    // 19999980 still fits 32 bits.
    const auto ts = static_cast<std::uint32_t>(20 * i);
    for (int b = 0; b < 4; ++b)
        r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
    // Runs from 700 to 5699 and then starts again, so it needs both bytes.
    const auto rpm = static_cast<std::uint16_t>(700 + i % 5000);
    r[6] = static_cast<std::uint8_t>(rpm);
    r[7] = static_cast<std::uint8_t>(rpm >> 8);
    r[8] = r[6];
    r[9] = r[7];
    r[12] = static_cast<std::uint8_t>(i % 250);
    r[14] = 40;
    r[20] = 120;
    r[24] = 0x45;
    r[28] = 0x83;
    r[35] = static_cast<std::uint8_t>(i % 5);
    r[41] = static_cast<std::uint8_t>(i % 200);
    r[63] = 30;
    r[127] = 45;
}

// The first caller pays for writing the log, before its timed loop; later callers get the same
// path back.
const std::string& millionRecordLog() {
    return benchLog("bench", "bench.def", LogRecords, fillRecord);
}

// The document is built from references to the notifier and the settings, so both must be declared
// before it; they then also outlive it.
struct Document {
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc{notifier, settings, "/nonexistent"};
    explicit Document(const std::string& items) { doc.definition().LoadDefinitionContent(items); }
};

void BM_CsvExport1MRecords10Columns(benchmark::State& state) {
    const std::string& log = millionRecordLog();
    Document d(TenItems);
    const std::string csv = log + ".CSV";
    // Taken once the log is written and the definition loaded. The value is a peak, so the growth
    // stays 0 unless the export exceeds what those steps already reached.
    const long rssBefore = maxRssKiB();
    for (auto _ : state) {
        if (!ExportLogToCsv(&d.doc, csv, log))
            state.SkipWithError("export failed");
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(LogRecords) *
                                                         static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["rss_growth_KiB"] = static_cast<double>(maxRssKiB() - rssBefore);
    state.counters["csv_MB"] = static_cast<double>(std::filesystem::file_size(csv)) / 1e6;
    std::remove(csv.c_str());
}
// The fixed count keeps the run at two exports, 2 000 000 records in all.
BENCHMARK(BM_CsvExport1MRecords10Columns)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PageAtWidestZoom(benchmark::State& state) {
    const std::string& log = millionRecordLog();
    Document d(TenItems);
    CDataViewerModel viewer(&d.doc, nullptr);
    viewer.BuildLegend();
    if (!viewer.OpenLogFile(log)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state)
        viewer.ShowPage();
    // Nothing here sets the zoom; the counter shows which one the timed pages were drawn at.
    state.counters["zoom"] = viewer.zoom();
}
BENCHMARK(BM_PageAtWidestZoom)->Unit(benchmark::kMillisecond);

// 100 streamed items of the kinds above, all shown on the dashboard.
std::string hundredItems() {
    std::string text = "[DataItems]\n";
    // Ordinary literals, so the backslash is doubled, unlike in the raw string of TenItems. Each
    // formula serves 20 of the 100 items.
    const char* formulas[] = {"%5.0f = U:\\0x4006:", "%5.1f = U:\\0x400C:/10",
                              "%5.1f = U:\\0x29:/2", "%5.0f = D:\\0x400E:", "%4.0f = U:\\0x14:-40"};
    for (int i = 0; i < 100; ++i) {
        text += "DataItem NumericValue {\nLogicalName Item" + std::to_string(i) +
                "\nDisplayName Item " + std::to_string(i) + "\nDisplayFormula " + formulas[i % 5] +
                "\nMinValue -5000\nMaxValue 10000\nDefMonState 1\n";
        // Ten items get a crosshair. Multiples of 10 are also multiples of 5, so all ten use the
        // first formula.
        if (i % 10 == 0)
            text += "CrosshairMode Y\nCrosshairFormula x/10\n";
        text += "}\n";
    }
    return text;
}

void BM_StreamingUpdate100Items(benchmark::State& state) {
    SilentNotifier notifier;
    IniFile settings;
    auto owned = std::make_unique<CXCU_Monitor>(
        std::make_unique<SimLink>(std::make_shared<VirtualController>(SimProfile::pid205())));
    // Taken before the move below, which leaves `owned` empty; the monitor itself then belongs to
    // the document.
    CXCU_Monitor& monitor = *owned;
    CGDXDoc doc(notifier, settings, "/nonexistent", std::move(owned));
    LiveSampler& sampler = *doc.sampler();
    doc.definition().LoadDefinitionContent(hundredItems());
    monitor.set_nvm_type(3);
    long delivered = 0;
    // Loaded while not connected (no stream is started), then connected: every tick is one
    // streaming update from the live frame buffer.
    sampler.load_data_items(&doc, [&](int, const char*, const float*) { ++delivered; });
    monitor.set_connected(1, false);
    LogFormat::Record r;
    // Record 1234 holds 700 + 1234 = 1934 (0x078E) in bytes 6 and 7, and 234 in byte 12, which the
    // /10 formula turns into 23.4.
    fillRecord(1234, r);
    // Only the first 64 bytes go in, enough for the items' offsets, the highest being 41. The
    // frame is stored once, so the ticks work on unchanged data.
    monitor.store_live_frame(std::span<const std::uint8_t>(r.data(), 64));
    for (auto _ : state)
        sampler.on_sampling_timer();
    state.counters["calls/update"] =
        static_cast<double>(delivered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StreamingUpdate100Items)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
