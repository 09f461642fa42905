#include "live/datalogcommands.h"

#include "live/livesampler.h"

namespace DataLogCommands {

void StartDataLog(LiveSampler& sampler, DashboardControl& dashboard) {
    dashboard.StopDashboard();
    sampler.set_logging_switch(1);
    if (!dashboard.StartDashboard())
        sampler.set_logging_switch(0);
}

void StopDataLog(LiveSampler& sampler, DashboardControl& dashboard) {
    sampler.set_logging_switch(0);
    dashboard.StopDashboard();
    dashboard.StartDashboard();
}

bool StartDataLogEnabled(const LiveSampler& sampler) {
    return sampler.logging_switch() != 1;
}

bool StopDataLogEnabled(const LiveSampler& sampler) {
    return sampler.logging_switch() == 1;
}

} // namespace DataLogCommands
