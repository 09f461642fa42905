#include "live/datalogcommands.h"

#include "base/notifier.h"
#include "live/livesampler.h"

namespace DataLogCommands {

bool StartDataLog(LiveSampler& sampler, DashboardControl& dashboard, Notifier& notifier) {
    // Only a streaming controller (NVM type above 2) sends the frames a log records.
    if (sampler.monitor().nvm_type() <= 2) {
        notifier.message(NoFramesText, NoFramesCaption, MessageIcon::Information);
        return false;
    }
    // Unloading an open log clears the switch, so the stop must precede setting it.
    dashboard.StopDashboard();
    sampler.set_logging_switch(1);
    if (!dashboard.StartDashboard())
        sampler.set_logging_switch(0);
    // Read back, because loading clears the switch when the log cannot be created.
    return sampler.logging_switch() == 1;
}

void StopDataLog(LiveSampler& sampler, DashboardControl& dashboard) {
    sampler.set_logging_switch(0);
    dashboard.StopDashboard();
    dashboard.StartDashboard();
}

bool StartDataLogEnabled(const LiveSampler& sampler) {
    // A log of values that cannot be decoded with this definition helps nobody.
    return sampler.logging_switch() != 1 && !sampler.values_withheld();
}

bool StopDataLogEnabled(const LiveSampler& sampler) {
    return sampler.logging_switch() == 1;
}

} // namespace DataLogCommands
