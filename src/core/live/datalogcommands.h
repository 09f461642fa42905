#pragma once

class LiveSampler;
class Notifier;

// What the data log commands need from the dashboard: starting it loads the live engine's data
// items (and so creates a log file while the logging switch is on), stopping it unloads them
// (closing the log).
class DashboardControl {
public:
    virtual ~DashboardControl() = default;
    virtual bool StartDashboard() = 0;
    virtual void StopDashboard() = 0;
};

// The main frame's "S&tart Data Log" and "Stop Data &Log" commands.
namespace DataLogCommands {

inline constexpr const char* NoFramesText =
    "This controller sends no live frames, so there is nothing to log. Its live data is "
    "shown on the dashboard only.";
inline constexpr const char* NoFramesCaption = "Start Data Log";

// Stops the dashboard, turns logging on and starts it again, which creates a new log file;
// when the dashboard cannot start, logging is off again. A polled controller has no frames to
// log: `notifier` tells so and nothing changes. True when logging is on.
bool StartDataLog(LiveSampler& sampler, DashboardControl& dashboard, Notifier& notifier);
// Turns logging off and restarts the dashboard (the unload closes the log).
void StopDataLog(LiveSampler& sampler, DashboardControl& dashboard);
// Start is enabled while logging is not on, Stop while it is.
bool StartDataLogEnabled(const LiveSampler& sampler);
bool StopDataLogEnabled(const LiveSampler& sampler);

} // namespace DataLogCommands
