// Start-up: from starting the program as a whole process to its main window's first paint,
// torquill on the built-in virtual controller against a bare Qt main window, both in the same
// run. Each program prints "painted" after its first paint (torquill with
// TORQUILL_BENCH_EXIT_AFTER_PAINT set); the time to that line is the iteration's time.
// Platform: QT_QPA_PLATFORM as set, else offscreen.
#include "support/scratchdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int HangLimitMs = 60000;

// The test's environment with `extra` ("NAME=value") added or replacing.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts the program, waits for "painted" on its stdout; the seconds it took, or a negative
// value when it did not come. The process is waited for afterwards, outside the time.
double secondsToFirstPaint(std::vector<std::string> argv, std::vector<std::string> env) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    auto args = pointers(argv);
    auto envp = pointers(env);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double seconds = -1;
    std::string text;
    pollfd p{out[0], POLLIN, 0};
    char buffer[256];
    while (spawned == 0 && ::poll(&p, 1, HangLimitMs) > 0) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.find("painted\n") != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
    }
    ::close(out[0]);
    if (spawned == 0) {
        if (seconds < 0)
            ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return seconds;
}

std::string platform() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    return chosen != nullptr && *chosen != '\0' ? chosen : "offscreen";
}

void run(benchmark::State& state, const std::vector<std::string>& argv,
         const std::vector<std::string>& env) {
    for (auto _ : state) {
        const double seconds = secondsToFirstPaint(argv, env);
        if (seconds < 0) {
            state.SkipWithError("the program did not report its first paint");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// A settings file of its own without the start-up boxes (modal, they wait for the user), and a
// runtime directory of its own so that no other running instance is noticed.
struct TorquillRun {
    ScratchDir scratch;
    std::string settings =
        scratch.write("Torquill.INI", "[AboutBox]\nShowAtStartup=0\n[StartBox]\nShowAtStartup=0\n");
    std::vector<std::string> argv{TORQUILL_GUI_PATH, "--settings", settings, "--app-dir",
                                  TORQUILL_APP_DIR};
    std::vector<std::string> env =
        environmentWith({"QT_QPA_PLATFORM=" + platform(), "TORQUILL_BENCH_EXIT_AFTER_PAINT=1",
                         "XDG_RUNTIME_DIR=" + scratch.path()});
};

std::vector<std::string> bareArgv() {
    return {TORQUILL_BARE_WINDOW_PATH};
}

std::vector<std::string> bareEnv() {
    return environmentWith({"QT_QPA_PLATFORM=" + platform()});
}

void BM_StartupToFirstPaint_Torquill(benchmark::State& state) {
    const TorquillRun torquill;
    run(state, torquill.argv, torquill.env);
}

void BM_StartupToFirstPaint_BareQtMainWindow(benchmark::State& state) {
    run(state, bareArgv(), bareEnv());
}

// Both programs one after the other in each iteration, so that a change in the machine's load
// meets both: the iteration's time is torquill's, "ratio" the median of torquill's time over
// the bare window's of the same iteration.
void BM_StartupToFirstPaint_TorquillOverBare(benchmark::State& state) {
    const TorquillRun torquill;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double bare = secondsToFirstPaint(bareArgv(), bareEnv());
        const double ours = secondsToFirstPaint(torquill.argv, torquill.env);
        if (bare <= 0 || ours < 0) {
            state.SkipWithError("a program did not report its first paint");
            return;
        }
        state.SetIterationTime(ours);
        ratios.push_back(ours / bare);
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        state.counters["ratio"] = ratios[ratios.size() / 2];
}

} // namespace

BENCHMARK(BM_StartupToFirstPaint_BareQtMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_StartupToFirstPaint_Torquill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK(BM_StartupToFirstPaint_TorquillOverBare)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

BENCHMARK_MAIN();
