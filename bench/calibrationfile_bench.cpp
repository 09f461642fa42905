// Saving and opening a full calibration: 4096 variables (strings, floats, integers and the 100
// tables), 40 store and 40 load formulas, its definition text, through a real file.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int Tables = MaxTables;
constexpr int Strings = 20; // each takes two rows

std::string generatedDefinition() {
    std::string text = "[ApplicationID]\nLogicalName Bench\nTransmissionType 6L80\n"
                       "ProdName Bench Unit\n[Declarations]\n$TotalBlockSize 0x2000\n"
                       "$DynamicBlockSize 0x800\n$NumDynamicTableCells 10\n"
                       "$NumDynamicTableEntries 100\n$DynamicBlockStart 0x1800\n"
                       "$DynamicBlockLayout 1\n$DynamicInterpolation 1\n$StaticBlockSize 0x1800\n"
                       "$StaticBlockStart 0\n$NVMType 0x40001\n";
    int rows = 0;
    // rows counts table rows, not declarations. The strings take 40 and the tables 100, which
    // leaves 3956 for the loop after them: Variable0 to Variable3955.
    for (int i = 0; i < Strings; ++i, rows += 2)
        text += "Label" + std::to_string(i) + " STR 0:AUTO Def:Label text number " +
                std::to_string(i) + "\n";
    // Each table has ten cells and starts 10 after the one before, so the last covers 990 to 999,
    // within the 0x800 of $DynamicBlockSize.
    for (int t = 0; t < Tables; ++t, ++rows)
        text += "Table" + std::to_string(t) + " T8 10:" + std::to_string(t) +
                " NVM:10:" + std::to_string(10 * t) + ":1 Def:10,20,30,40,50,60,70,80,90,100\n";
    // Filling up to MaxVariables instead of a fixed count keeps the calibration full when Strings
    // or Tables changes. Every tenth variable is an F32, the others I16.
    for (int i = 0; rows < static_cast<int>(MaxVariables); ++i, ++rows)
        text += "Variable" + std::to_string(i) + (i % 10 == 0 ? " F32" : " I16") +
                " 1:AUTO Def:" + std::to_string(i % 500) + "\n";
    text += "StoreFormulae:\n";
    // The 40 formulas name Variable1 to Variable40, so four of them (10, 20, 30 and 40) meet an
    // F32. The load formulas undo these: 7 is doubled to 14 and halved back to 7.
    for (int i = 0; i < 40; ++i)
        text +=
            "I@Variable" + std::to_string(i + 1) + "=I:Variable" + std::to_string(i + 1) + ":*2\n";
    text += "LoadFormulae:\n";
    for (int i = 0; i < 40; ++i)
        text +=
            "I@Variable" + std::to_string(i + 1) + "=I:Variable" + std::to_string(i + 1) + ":/2\n";
    return text;
}

// A document over an application directory without definitions, so that opening a file uses
// the definition text it carries.
struct BenchDoc {
    BenchDoc() : doc(notifier, settings, "/nonexistent/torquill-bench") {}
    // notifier and settings come before doc because doc's initialiser uses them; the order of
    // declaration is the order of construction.
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
};

// Returned by pointer so that the notifier and settings handed to doc stay at the same address.
// The result of ParseDeclarations is not tested here; checkFull finds a short table later.
std::unique_ptr<BenchDoc> fullCalibration() {
    auto b = std::make_unique<BenchDoc>();
    b->doc.definition().LoadDefinitionContent(generatedDefinition());
    b->doc.ReadApplicationID();
    b->doc.ParseDeclarations(1);
    // The definition came from a string rather than a file, so its file name has to be set by
    // hand.
    b->doc.identity().definitionFileName = "bench.def";
    return b;
}

// The three file benchmarks share this one name. Each writes the file before it opens it and
// removes it at the end, so none depends on what another left.
std::string benchPath() {
    return (std::filesystem::temp_directory_path() / "torquill_bench_calibration.gdc").string();
}

// Called before the loop, an error here keeps the loop from running at all; called after it, the
// check shows that the loaded document is as full as the saved one.
void checkFull(benchmark::State& state, const CGDXDoc& doc) {
    if (doc.variables().variableCount() != MaxVariables ||
        doc.variables().storeFormulas().size() != MaxFormulas)
        state.SkipWithError("the calibration is not full");
}

void BM_StoreCalibration(benchmark::State& state) {
    const auto b = fullCalibration();
    checkFull(state, b->doc);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The whole file is built in memory, so this measures the format alone, without the disk.
        const std::string file = StoreCalibration(b->doc);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StoreCalibration)->Unit(benchmark::kMillisecond);

void BM_LoadCalibration(benchmark::State& state) {
    // The source document is a temporary that is gone after this line; only the file's bytes
    // remain. Building it lies outside the timing.
    const std::string file = StoreCalibration(fullCalibration()->doc);
    // One target serves all iterations, so from the second on a load replaces a calibration that
    // is already full.
    BenchDoc target;
    for (auto _ : state)
        if (!LoadCalibration(target.doc, file).ok())
            state.SkipWithError("load failed");
    checkFull(state, target.doc);
}
BENCHMARK(BM_LoadCalibration)->Unit(benchmark::kMillisecond);

// The goal: save to a file (atomic, flushed to disk) and open it again.
void BM_SaveAndOpenCalibrationFile(benchmark::State& state) {
    const auto source = fullCalibration();
    BenchDoc target;
    const std::string path = benchPath();
    for (auto _ : state) {
        // The open is tried only when the save succeeded, so a failed save is not hidden by
        // reading an older file.
        if (!SaveCalibrationFile(source->doc, path) || !OpenCalibrationFile(target.doc, path).ok())
            state.SkipWithError("save or open failed");
    }
    checkFull(state, target.doc);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveAndOpenCalibrationFile)->Unit(benchmark::kMillisecond);

void BM_SaveCalibrationFile(benchmark::State& state) {
    const auto source = fullCalibration();
    const std::string path = benchPath();
    // From the second iteration on, the save replaces an existing file, as saving a calibration
    // again does.
    for (auto _ : state)
        if (!SaveCalibrationFile(source->doc, path))
            state.SkipWithError("save failed");
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveCalibrationFile)->Unit(benchmark::kMillisecond);

void BM_OpenCalibrationFile(benchmark::State& state) {
    const auto source = fullCalibration();
    const std::string path = benchPath();
    // Saved once outside the loop, so that only opening is timed. Should this save fail, the opens
    // below have no new file to read.
    SaveCalibrationFile(source->doc, path);
    BenchDoc target;
    for (auto _ : state)
        if (!OpenCalibrationFile(target.doc, path).ok())
            state.SkipWithError("open failed");
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenCalibrationFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
