// Round trips of read_NVM through a pseudo-terminal to the virtual controller, with the line
// unpaced and paced at the 9600-baud byte time.
//
//   build-link/bin/bench_link --benchmark_counters_tabular=true
//
// Paced, one read_NVM('e', 0x12) is 3 bytes out and 5 back, each waiting for the one before:
// 8 byte times of wire (8.33 ms). `vs_wire` is the measured time of one call over that.
#include "comm/seriallink.h"
#include "comm/xcu_monitor.h"
#include "ptyserver.h"
#include "virtualcontroller.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int WireBytesPerReadNvm = 8;

void BM_ReadNvmOverPty(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    auto controller = std::make_shared<VirtualController>(SimProfile::pid4());
    if (paced)
        controller->setByteTime(VirtualController::PacedByteTime);
    PtyServer server(controller);
    std::string error;
    if (!server.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    server.startThread();
    auto link = std::make_unique<SerialLink>(server.slavePath());
    if (!link->Open(error, 9600)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CXCU_Monitor monitor(std::move(link));
    monitor.set_nvm_type(0);
    monitor.set_connected(1, false);
    std::uint16_t value = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!monitor.read_NVM('e', 0x12, value, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["round_trips_per_s"] = iterations / seconds;
    state.counters["ms_per_call"] = 1000.0 * seconds / iterations;
    if (paced) {
        const double wireMs =
            WireBytesPerReadNvm *
            std::chrono::duration<double, std::milli>(VirtualController::PacedByteTime).count();
        state.counters["wire_ms"] = wireMs;
        state.counters["vs_wire"] = 1000.0 * seconds / iterations / wireMs;
    }
    server.stopThread();
}

BENCHMARK(BM_ReadNvmOverPty)
    ->ArgName("paced")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
