#pragma once

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "base/inifile.h"
#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "live/dashboard.h"
#include "live/dashboarddisplay.h"
#include "shell/controllerconnection.h"
#include "shell/controllerlinks.h"
#include "shell/mainframe.h"
#include "shell/qtnotifier.h"
#include "shell/qttimerservice.h"
#include "simfactory.h"

#include <QDir>
#include <QSize>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the UI tests leave their screenshots: <build>/test-output/ui/.
inline QString outputPath(const QString& name) {
    const QString dir = QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/ui")).absolutePath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// The program as main() puts it together, with a built-in virtual controller as the
// connection, its driving cycle `timeScale` times faster so that values change quickly, and
// the window `size` (an empty size: the size the window chooses itself).
struct SimulatedProgram {
    explicit SimulatedProgram(const QString& settingsPath,
                              const std::string& product = ControllerConnection::DefaultSimulator,
                              int timeScale = 5, QSize size = QSize(1100, 680))
        : settings(settingsPath.toStdString()),
          connection(ControllerConnection::simulated(product)) {
        connection.simulator->setTimeScale(timeScale);
        SimFactory::program(*connection.simulator, TORQUILL_APP_DIR); // as the program does
        assemble();
        frame->StartWithSimulator();
        if (!size.isEmpty())
            frame->resize(size);
        frame->show();
    }
    // The program as main() starts it on `started`, e.g. ControllerConnection::open for a port
    // given with --port.
    SimulatedProgram(const QString& settingsPath,
                     const std::function<ControllerConnection(const SettingsStore&)>& start)
        : settings(settingsPath.toStdString()), connection(start(settings)) {
        assemble();
        frame->resize(1100, 680);
        frame->show();
    }
    void assemble() {
        auto monitor = std::make_unique<CXCU_Monitor>(std::move(connection.link), &notifier);
        doc = std::make_unique<CGDXDoc>(notifier, settings, TORQUILL_APP_DIR, std::move(monitor),
                                        &timer);
        frame = std::make_unique<CMainFrame>(*doc, notifier);
        frame->SetControllerLinks(
            std::make_unique<ControllerLinks>(*doc->monitor(), settings, connection));
    }
    // The dashboard's displays, in slot order.
    std::vector<DashboardDisplay*> displays() const {
        std::vector<DashboardDisplay*> shown;
        for (int slot = 0; slot < 100; ++slot)
            if (DashboardDisplay* d = frame->dashboard()->display(slot))
                shown.push_back(d);
        return shown;
    }
    // Whether every display has shown a live value (a polled controller fills them in turn).
    bool dashboardFilled() const {
        const std::vector<DashboardDisplay*> shown = displays();
        return !shown.empty() &&
               std::all_of(shown.begin(), shown.end(),
                           [](const DashboardDisplay* d) { return d->isEnabled(); });
    }

    ~SimulatedProgram() {
        frame.reset();
        doc.reset();
    }

    IniFile settings;
    QtNotifier notifier;
    QtTimerService timer;
    ControllerConnection connection;
    std::unique_ptr<CGDXDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};
