// torquill: the tuning tool's main window.
#include "base/apppaths.h"
#include "base/inifile.h"
#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "exitafterfirstpaint.h"
#include "shell/appicon.h"
#include "shell/controllerconnection.h"
#include "shell/controllerlinks.h"
#include "shell/instanceguard.h"
#include "shell/mainframe.h"
#include "shell/qtnotifier.h"
#include "shell/qttimerservice.h"
#include "shell/startupoptions.h"
#include "simfactory.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Numbers in definition files, formulas and texts use '.' whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Torquill"));
    // The desktop entry (torquill.desktop) and its icon belong to this program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("torquill"));
    QApplication::setWindowIcon(applicationIcon());

    StartupOptions options;
    QString error;
    if (!StartupOptions::parse(QApplication::arguments(), options, error)) {
        std::fprintf(stderr, "torquill: %s\n%s", qPrintable(error),
                     qPrintable(StartupOptions::usage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(StartupOptions::usage()), stdout);
        return 0;
    }

    const std::string appDir =
        AppPaths::resolveAppDir(options.appDir.toStdString(), AppPaths::executablePath());
    IniFile settings(AppPaths::resolveSettingsFile(options.settingsFile.toStdString(), appDir));

    QtNotifier notifier;
    InstanceGuard instance;
    if (instance.anotherInstanceRuns())
        notifier.message(InstanceGuard::RunningText, InstanceGuard::RunningCaption,
                         MessageIcon::Error);

    QtTimerService timer;
    ControllerConnection connection =
        ControllerConnection::open(settings, options.port.toStdString(), options.sim.toStdString());
    // A controller leaves the factory programmed: the virtual one too, unless asked otherwise.
    if (connection.simulator && !options.blank)
        SimFactory::program(*connection.simulator, appDir);
    auto monitor = std::make_unique<CXCU_Monitor>(std::move(connection.link), &notifier);
    CGDXDoc doc(notifier, settings, appDir, std::move(monitor), &timer);
    // Started from the desktop's menu the working directory is the home directory: live logs
    // go to the user's Torquill folder instead.
    std::error_code cwdError;
    const std::string workingDir = std::filesystem::current_path(cwdError).string();
    if (const std::string logDir = AppPaths::liveLogDirectory(workingDir);
        logDir != workingDir && doc.sampler() != nullptr)
        doc.sampler()->set_log_directory(logDir);

    CMainFrame frame(doc, notifier);
    frame.SetControllerLinks(
        std::make_unique<ControllerLinks>(*doc.monitor(), settings, connection));
    // A calibration named on the command line that cannot be opened ends the program, after
    // the message that says why.
    if (!options.calibration.isEmpty() && !frame.OpenDocumentFile(options.calibration))
        return 1;
    if (connection.simulator)
        frame.StartWithSimulator();
    if (std::getenv("TORQUILL_BENCH_EXIT_AFTER_PAINT") != nullptr)
        frame.installEventFilter(new ExitAfterFirstPaint(&frame));
    frame.show();
    QTimer::singleShot(0, &frame, [&frame] { frame.ShowStartupBoxes(); });
    return app.exec();
}
