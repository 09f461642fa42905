// The data viewer on a recorded log: the simulator's live data recorded for two seconds at 1000
// times real speed (about 200 000 records) and repeated six times (1.2 million records, five
// controller restarts). A repaint of the page at 1600 x 900 at the widest zoom (every column
// thousands of records, their spans drawn) and at the finest; live repaints a second with
// samples coming as the simulator at --speed 20 sends them (200 a second) and ten times
// faster; `log filter` beside a plain copy of the file (what cat does); `log csv` records a
// second with the simulator's definition.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"
#include "log/logcsv.h"
#include "log/logfile.h"
#include "log/logfilter.h"
#include "log/logformat.h"
#include "support/scratchdir.h"
#include "support/simprocess.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"
#include "viewer/viewergraph.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Width = 1600;
constexpr int Height = 900;

struct Recorded {
    ScratchDir dir;
    std::string log;
};

// Recorded once per run.
const Recorded& recorded() {
    static Recorded out;
    static const bool made = [] {
        SimProcess sim({"--product", "pid205", "--speed", "1000"});
        const std::string cal = out.dir.path() + "/sim.gdc";
        const std::string once = out.dir.path() + "/once.LOG";
        std::string text, err;
        if (!sim.running() ||
            runProgram({TORQUILL_CLI_PATH, "cal", "new", "--def",
                        std::string(TORQUILL_APP_DIR) + "/PID205/1/TransSim.def", "--out", cal},
                       text, err) != 0 ||
            runProgram({TORQUILL_CLI_PATH, "controller", "log", "--port", sim.path(), "--cal", cal,
                        "--seconds", "2", "--out", once},
                       text, err) != 0)
            return false;
        std::ifstream in(once, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        out.log = out.dir.path() + "/recorded.LOG";
        std::ofstream file(out.log, std::ios::binary);
        file << bytes;
        for (int i = 1; i < 6; ++i)
            file << bytes.substr(LogFormat::DataOffset);
        return true;
    }();
    (void)made;
    return out;
}

// The simulator's calibration without a controller.
struct SimulatorDoc {
    SimulatorDoc() : doc(notifier, settings, TORQUILL_APP_DIR) {
        doc.LoadDefinitionText(doc.appDir() + "/PID205/1/TransSim.def");
        doc.ReadApplicationID();
        doc.ParseDeclarations(1);
    }
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
};

void repaint(benchmark::State& state, bool wide) {
    const std::string& log = recorded().log;
    if (log.empty()) {
        state.SkipWithError("no recorded log");
        return;
    }
    SimulatorDoc s;
    CDataViewerModel model(&s.doc, nullptr);
    model.BuildLegend();
    ViewerGraph graph(model);
    graph.resize(Width, Height);
    graph.show(); // the engine's geometry comes with the resize event
    QApplication::processEvents();
    if (!model.OpenLogFile(log)) {
        state.SkipWithError("open failed");
        return;
    }
    model.WaitForSummary();
    if (!wide) {
        while (model.zoom() > 0)
            model.Zoom(-1);
        model.Scroll(ViewerScroll::Thumb, static_cast<int>(model.scrollLimit() / 2));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(graph.render());
    state.counters["zoom"] = model.zoom();
    state.counters["records"] = static_cast<double>(model.recordCount());
}

void BM_RepaintRecordedLogWidestZoom(benchmark::State& state) {
    repaint(state, true);
}
BENCHMARK(BM_RepaintRecordedLogWidestZoom)->Unit(benchmark::kMillisecond);

void BM_RepaintRecordedLogFinestZoom(benchmark::State& state) {
    repaint(state, false);
}
BENCHMARK(BM_RepaintRecordedLogFinestZoom)->Unit(benchmark::kMillisecond);

// Samples fed on a thread of their own at `rate` a second for a second while the window's
// event loop runs: the repaints it made.
void BM_LiveRepaintsASecond(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    SimulatorDoc s;
    CDataDisplay viewer(s.doc);
    viewer.resize(Width, Height);
    viewer.show();
    viewer.ViewLiveData();
    ViewerGraph* graph = viewer.graph();
    double paintsPerSecond = 0;
    for (auto _ : state) {
        const std::uint64_t before = graph->paintCount();
        std::atomic<bool> done{false};
        std::thread feed([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int sample = 0; sample < rate; ++sample) {
                std::this_thread::sleep_until(start +
                                              std::chrono::microseconds(1000000LL * sample / rate));
                for (int t = 0; t < 6; ++t)
                    viewer.model().SetLiveValue(t, static_cast<float>(sample % 100), false);
                viewer.model().LiveSampleDone();
            }
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        feed.join();
        paintsPerSecond = static_cast<double>(graph->paintCount() - before) * 1000.0 /
                          static_cast<double>(clock.elapsed());
    }
    state.counters["samples/s"] = rate;
    state.counters["repaints/s"] = paintsPerSecond;
    state.counters["frame_cap/s"] = 1000.0 / graph->frameIntervalMs();
}
BENCHMARK(BM_LiveRepaintsASecond)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_LogFilterUpshifts(benchmark::State& state) {
    const std::string& log = recorded().log;
    LogFile source;
    if (log.empty() || !source.open(log)) {
        state.SkipWithError("no recorded log");
        return;
    }
    LogFilter::Options upshifts;
    upshifts.upshifts = true;
    const std::string out = recorded().dir.path() + "/filtered.LOG";
    for (auto _ : state)
        if (!LogFilter::writeFilteredLog(source, out, LogFilter::slotsFor(upshifts)))
            state.SkipWithError("filter failed");
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(source.recordCount() * LogFormat::RecordSize) / 1e6 *
                               static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    ::unlink(out.c_str());
}
BENCHMARK(BM_LogFilterUpshifts)->Unit(benchmark::kMillisecond);

// What cat does with the same file: read it in blocks and write them to a new file.
void BM_CatOfTheSameLog(benchmark::State& state) {
    const std::string& log = recorded().log;
    const std::string out = recorded().dir.path() + "/cat.LOG";
    std::vector<char> buffer(128 * 1024);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const int in = ::open(log.c_str(), O_RDONLY);
        const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bytes = 0;
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0; bytes += n)
            if (::write(to, buffer.data(), static_cast<std::size_t>(n)) != n)
                state.SkipWithError("write failed");
        ::close(in);
        ::close(to);
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6 *
                                                    static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    ::unlink(out.c_str());
}
BENCHMARK(BM_CatOfTheSameLog)->Unit(benchmark::kMillisecond);

void BM_LogCsvRecorded(benchmark::State& state) {
    const std::string& log = recorded().log;
    LogFile source;
    if (log.empty() || !source.open(log)) {
        state.SkipWithError("no recorded log");
        return;
    }
    SimulatorDoc s;
    const std::string csv = recorded().dir.path() + "/recorded.CSV";
    for (auto _ : state)
        if (!ExportLogToCsv(&s.doc, csv, log))
            state.SkipWithError("export failed");
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(source.recordCount()) *
                                                         static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    ::unlink(csv.c_str());
}
BENCHMARK(BM_LogCsvRecorded)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
