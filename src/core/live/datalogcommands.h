#pragma once

class LiveSampler;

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

// Stops the dashboard, turns logging on and starts it again, which creates a new log file;
// when the dashboard cannot start, logging is off again.
void StartDataLog(LiveSampler& sampler, DashboardControl& dashboard);
// Turns logging off and restarts the dashboard (the unload closes the log).
void StopDataLog(LiveSampler& sampler, DashboardControl& dashboard);
// Start is enabled while logging is not on, Stop while it is.
bool StartDataLogEnabled(const LiveSampler& sampler);
bool StopDataLogEnabled(const LiveSampler& sampler);

} // namespace DataLogCommands
