// torquill: the tuning tool's main window.
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/programsignals.h"
#include "calibration/buildinfo.h"
#include "comm/xcu_monitor.h"
#include "document/definitionchoice.h"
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
#include <optional>
#include <string_view>
#include <system_error>

namespace {

// Whether the command line asks only for text (--help, -h, --version before any "--"), which is
// answered without a display.
bool asksForTextOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h" || arg == "--version")
            return true;
    }
    return false;
}

// Parses the command line; prints the usage, the version or the error when it asks for them
// or is wrong. The exit status then, else nothing.
std::optional<int> parseOptions(StartupOptions& options) {
    QString error;
    if (!StartupOptions::parse(QCoreApplication::arguments(), options, error)) {
        std::fprintf(stderr, "torquill: %s\n%s", qPrintable(error),
                     qPrintable(StartupOptions::usage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(StartupOptions::usage()), stdout);
        return 0;
    }
    if (options.version) {
        const std::string appDir =
            AppPaths::resolveAppDir(options.appDir.toStdString(), AppPaths::executablePath());
        std::fputs(BuildInfo::versionText("torquill", BuildInfo::packageLetter(appDir)).c_str(),
                   stdout);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // A write past a file size limit fails (a data log or a save then says so); an interrupted
    // export leaves no temporary file.
    ProgramSignals::install("torquill");
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication console(argc, argv);
        StartupOptions options;
        return parseOptions(options).value_or(0);
    }
    QApplication app(argc, argv);
    // Numbers in definition files, formulas and texts use '.' whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Torquill"));
    // The desktop entry (torquill.desktop) and its icon belong to this program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("torquill"));
    QApplication::setWindowIcon(applicationIcon());

    StartupOptions options;
    if (const std::optional<int> status = parseOptions(options))
        return *status;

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

    // The built-in controller answers at once: identified before the window is built, the
    // window's views start from its definition instead of being built twice. A calibration
    // named on the command line opens first, as before.
    const bool early = connection.simulator && options.calibration.isEmpty();
    const bool started = early && StartWithController(doc);

    CMainFrame frame(doc, notifier);
    frame.SetControllerLinks(
        std::make_unique<ControllerLinks>(*doc.monitor(), settings, connection));
    // A calibration named on the command line that cannot be opened ends the program, after
    // the message that says why.
    if (!options.calibration.isEmpty() && !frame.OpenDocumentFile(options.calibration))
        return 1;
    if (started)
        frame.ControllerStarted(true);
    else if (connection.simulator && !early)
        frame.StartWithSimulator(true);
    if (std::getenv("TORQUILL_BENCH_EXIT_AFTER_PAINT") != nullptr)
        frame.installEventFilter(new ExitAfterFirstPaint(&frame));
    frame.show();
    QTimer::singleShot(0, &frame, [&frame, &connection, &notifier] {
        connection.reportOpenError(notifier); // why the chosen port did not open
        frame.ShowStartupBoxes();
    });
    return app.exec();
}
