// controller log: records a data log from a streaming controller for a number of seconds.
#include "base/inifile.h"
#include "base/timerservice.h"
#include "clicontext.h"
#include "cliport.h"
#include "clitext.h"
#include "comm/xcu_monitor.h"
#include "commands.h"
#include "document/calibrationload.h"
#include "document/documenthooks.h"
#include "document/gdxdoc.h"
#include "log/logfile.h"
#include "log/logformat.h"
#include "log/logtimeline.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Longest recording the command makes.
constexpr double MaxSeconds = 24.0 * 3600.0;
constexpr auto TickStep = std::chrono::milliseconds(10);

} // namespace

// controller log --port PATH --cal FILE.gdc --seconds S [--out FILE.LOG]
int cmdControllerLog(CliContext& ctx) {
    if (!ctx.args.positionals().empty() || !ctx.args.has("--port") || !ctx.args.has("--cal") ||
        !ctx.args.has("--seconds"))
        return ctx.usageError(
            "usage: controller log --port PATH --cal FILE.gdc --seconds S [--out FILE.LOG]");
    const std::string secondsText = ctx.args.value("--seconds");
    char* end = nullptr;
    const double seconds = std::strtod(secondsText.c_str(), &end);
    if (secondsText.empty() || *end != '\0' || !(seconds > 0.0 && seconds <= MaxSeconds))
        return ctx.usageError("--seconds wants a number of seconds above 0, at most 86400");
    const std::string port = ctx.args.value("--port");
    const std::string cal = ctx.args.value("--cal");
    // The name made from the calibration's title (without --out) never is the calibration.
    if (const std::string refused =
            outputOntoInput(ctx.args.value("--out"), {{cal, IsTheCalibrationText}});
        !refused.empty())
        return ctx.fail(refused);

    std::string error;
    auto link = openPortLink(port, error);
    if (!link)
        return ctx.fail(error);
    HeldMessages messages;
    IniFile settings(ctx.settingsFile);
    ManualTimerService timer;
    auto owned = std::make_unique<CXCU_Monitor>(std::move(link), &messages);
    CXCU_Monitor& monitor = *owned;
    CGDXDoc doc(messages, settings, ctx.appDir, std::move(owned), &timer);
    LiveSampler& sampler = *doc.sampler();
    // Loading identifies the controller as the program does when it connects (when one
    // answers): another product's controller reloads the definition from its directory.
    if (!OpenCalibrationFile(doc, cal).ok())
        return ctx.fail(cal + ": " + messages.lastError("cannot be loaded"));
    if (monitor.connected() == 0 && !doc.IdentifyController(0, true)) {
        const std::string why = oneLine(monitor.last_identity_error());
        return ctx.fail(why.empty() ? "no controller answered on " + port : why);
    }
    const std::string refused = messages.lastError("");
    if (!refused.empty())
        return ctx.fail(cal + ": " + refused);
    timer.advance(0); // the rebuild of an identification that switched the definition
    if (monitor.nvm_type() <= 2)
        return ctx.fail(cal + ": its controller is polled (NVM type " +
                        std::to_string(monitor.nvm_type()) +
                        "); only a streaming controller sends live frames to log");

    std::tm now{};
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &now);
    const std::string out = ctx.args.value("--out", LogFormat::liveLogName(doc.GetTitle(), now));
    sampler.set_log_file_name(out);
    sampler.set_logging_switch(1);
    if (!sampler.load_data_items(&doc, [](int, const char*, const float*) {}))
        return ctx.fail(cal + ": its definition has no [DataItems] section");
    if (sampler.logging_switch() != 1) {
        sampler.unload_data_items(1);
        return ctx.fail("cannot create " + out);
    }
    // The sampling timer follows the wall clock.
    const auto start = std::chrono::steady_clock::now();
    const auto stop = start + std::chrono::duration<double>(seconds);
    long long ticked = 0;
    // A lost stream or a failed write ends the recording: the log keeps what came before.
    while (std::chrono::steady_clock::now() < stop && sampler.log_stream_losses().empty() &&
           !sampler.log_write_failure()) {
        std::this_thread::sleep_for(TickStep);
        const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
        // Also runs the rebuild after a reconnection that found another controller.
        timer.advance(static_cast<int>(elapsed - ticked));
        ticked = elapsed;
    }
    const std::vector<double> losses = sampler.log_stream_losses();
    sampler.unload_data_items(1);
    if (const auto& failure = sampler.log_write_failure())
        return ctx.fail(failure->text());

    LogFile log;
    if ((!log.open(out) || log.recordCount() == 0) && losses.empty())
        return ctx.fail("no live frames arrived from " + port + " (" + out + " holds none)");
    // The controller may have restarted meanwhile: the time line adds up its segments.
    LogTimeline timeline;
    const double duration = log.recordCount() > 0 && timeline.scan(out) ? timeline.duration() : 0.0;
    const std::string kept = printfText(
        "%llu records, %.2f s", static_cast<unsigned long long>(log.recordCount()), duration);
    if (!losses.empty())
        return ctx.fail(printfText("the live stream from %s was lost at %.2f s; %s keeps %s",
                                   port.c_str(), losses.front(), out.c_str(), kept.c_str()));
    messages.passOn(ctx.notifier);
    if (const int breaks = monitor.stream_breaks(); breaks > 0)
        ctx.err << "torquill-cli: bytes of the live stream from " << port
                << " were lost; broken frames were dropped " << breaks
                << (breaks == 1 ? " time" : " times") << "\n";
    ctx.out << out << ": " << kept << "\n";
    return 0;
}
