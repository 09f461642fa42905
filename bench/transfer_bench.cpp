// Calibration write and read through a pseudo-terminal to the virtual controller paced at the
// 9600-baud byte time (what torquill-sim --pace does): a 2048-byte flash table and a 256-byte
// EEPROM table, each command whole (stream stop, identification, table, closing commands).
//
//   build-xfer/bin/bench_transfer --benchmark_counters_tabular=true
//
// `wire_ms` is the wire-time bound: every byte the PC sent and every byte the controller
// answered, one after the other (each wait for an echo or reply counted as sequential), at
// 1.0417 ms per byte. `vs_wire` is the measured time over that bound. Block writes overlap
// their echo with the sending, so the flash write can come in below 1.
#include "support/controllerdoc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// A flash definition of the six-speed product's memory with a 2048-byte image.
constexpr const char* Flash2048Definition = R"([ApplicationID]
LogicalName Bench2048
TransmissionType Bench2048
ProdName Bench Flash Controller

[Declarations]
$TotalBlockSize 2048
$DynamicBlockSize 20
$NumDynamicTableCells 10
$NumDynamicTableEntries 2
$DynamicBlockStart 0x700
$DynamicBlockLayout 0
$DynamicInterpolation 1
$StaticBlockSize 0x700
$StaticBlockStart 0
$NVMType 0x80040003
$CalBufferStart 0x2600
$CalBufferSize 512
$CalNVMStart 0x20000
$CalNVMPageSize 0x800
$FlashBlockSize 128
Code          I8  1:0x000 Def:0x5A
Stamp         I32 1:0x004 Def:0x01020304
Middle        I16 1:0x400 Def:0x1234
CalChecksum32 I32 0:0x7F0
Upshift       T8 10:0   NVM:10:0:1    Def:10,20,30,40,50,60,70,80,90,100
Downshift     T8 10:1   NVM:10:10:1   Def:5,15,25,35,45,55,65,75,85,95
)";

// Every command works on table 2; a transmission type choice takes the first type.
void answerChoices(ScriptedChoices& choices) {
    choices.tableAnswers = {1};
    choices.typeAnswers = {0};
}

void run(benchmark::State& state, const SimProfile& profile, const std::string& appDir,
         const std::string& definition, bool write) {
    ControllerDoc rig(profile, appDir);
    rig.controller->setByteTime(VirtualController::PacedByteTime);
    if (!rig.opened || !rig.identifyAndUse(definition)) {
        state.SkipWithError("no controller or definition");
        return;
    }
    answerChoices(rig.choices);
    if (!write && !rig.transfer->OnWriteCalibration().ok()) {
        state.SkipWithError("could not write the table to read");
        return;
    }
    double seconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        rig.controller->clearTranscripts();
        rig.doc->SetModifiedFlag(false);
        answerChoices(rig.choices);
        const auto start = std::chrono::steady_clock::now();
        const TransferSummary s =
            write ? rig.transfer->OnWriteCalibration() : rig.transfer->OnReadCalibration();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!s.ok()) {
            state.SkipWithError("transfer failed");
            break;
        }
        bytes +=
            rig.controller->pcTranscript().size() + rig.controller->controllerTranscript().size();
    }
    const double n = static_cast<double>(state.iterations());
    const double byteMs =
        std::chrono::duration<double, std::milli>(VirtualController::PacedByteTime).count();
    state.counters["ms"] = 1000.0 * seconds / n;
    state.counters["bytes"] = static_cast<double>(bytes) / n;
    state.counters["wire_ms"] = static_cast<double>(bytes) / n * byteMs;
    state.counters["vs_wire"] = 1000.0 * seconds / (static_cast<double>(bytes) * byteMs);
}

std::string flashAppDir() {
    static const std::string dir = [] {
        const auto path = std::filesystem::temp_directory_path() / "torquill-bench-transfer";
        std::filesystem::create_directories(path / "PID6" / "3");
        std::ofstream(path / "PID6" / "3" / "Bench2048.def") << Flash2048Definition;
        return path.string();
    }();
    return dir;
}

SimProfile flash2048() {
    SimProfile p = SimProfile::pid6();
    p.tableSize = 2048;
    return p;
}

void BM_Flash2048Write(benchmark::State& state) {
    run(state, flash2048(), flashAppDir(), "Bench2048.def", true);
}
void BM_Flash2048Read(benchmark::State& state) {
    run(state, flash2048(), flashAppDir(), "Bench2048.def", false);
}
void BM_Eeprom256Write(benchmark::State& state) {
    run(state, SimProfile::pid4(), TORQUILL_APP_DIR, "4L60E.def", true);
}
void BM_Eeprom256Read(benchmark::State& state) {
    run(state, SimProfile::pid4(), TORQUILL_APP_DIR, "4L60E.def", false);
}

BENCHMARK(BM_Flash2048Write)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flash2048Read)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eeprom256Write)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eeprom256Read)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
