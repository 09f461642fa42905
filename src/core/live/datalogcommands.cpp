#include "live/datalogcommands.h"

#include "comm/xcu_monitor.h"

namespace DataLogCommands {

void StartDataLog(CXCU_Monitor& monitor, DashboardControl& dashboard) {
    dashboard.StopDashboard();
    monitor.set_logging_switch(1);
    if (!dashboard.StartDashboard())
        monitor.set_logging_switch(0);
}

void StopDataLog(CXCU_Monitor& monitor, DashboardControl& dashboard) {
    monitor.set_logging_switch(0);
    dashboard.StopDashboard();
    dashboard.StartDashboard();
}

bool StartDataLogEnabled(const CXCU_Monitor& monitor) {
    return monitor.logging_switch() != 1;
}

bool StopDataLogEnabled(const CXCU_Monitor& monitor) {
    return monitor.logging_switch() == 1;
}

} // namespace DataLogCommands
