/*
 * Translates the command line into a StartupOptions value and rejects combinations that cannot be
 * carried out. The option definitions live in one local Parser type, which parse() uses to read
 * the arguments and usage() to produce the help text, so both know the same options. Nothing is
 * printed here: errors go back to the caller as text.
 */
#include "shell/startupoptions.h"

#include "simprofile.h"

#include <QCommandLineParser>

namespace {

// Keeps the option objects beside the parser because parse() looks up values by these objects, not
// by name strings.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption appDir{QStringLiteral("app-dir"), QStringLiteral("Application directory."),
                              QStringLiteral("DIR")};
    QCommandLineOption settings{QStringLiteral("settings"), QStringLiteral("Settings file."),
                                QStringLiteral("FILE")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Controller port (device path) for this session."),
                            QStringLiteral("PATH")};
    QCommandLineOption sim{QStringLiteral("sim"),
                           QStringLiteral("Built-in virtual controller: pid4, pid6 or pid205."),
                           QStringLiteral("PRODUCT")};
    QCommandLineOption blank{
        QStringLiteral("blank"),
        QStringLiteral("The built-in virtual controller starts with blank tables instead of its "
                       "product's default calibration in table 1.")};
    QCommandLineOption help{QStringLiteral("help")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("Prints the version, build and licence.")};

    Parser() {
        parser.setApplicationDescription(
            QStringLiteral("Torquill: tuning tool for transmission controllers."));
        // Replaces the placeholder with the option Qt registers, which also answers to Qt's short
        // forms such as -h; help is therefore missing from the list added next.
        help = parser.addHelpOption();
        parser.addOptions({appDir, settings, port, sim, blank, version});
        parser.addPositionalArgument(QStringLiteral("file"),
                                     QStringLiteral("Calibration file to open."),
                                     QStringLiteral("[FILE.gdc]"));
    }
};

} // namespace

bool StartupOptions::parse(const QStringList& arguments, StartupOptions& options, QString& error) {
    Parser p;
    // QCommandLineParser::parse only reports a failure, whereas process() would print a message
    // and end the program itself.
    if (!p.parser.parse(arguments)) {
        error = p.parser.errorText();
        return false;
    }
    // Fields are filled before the checks below, so after a false return `options` may be partly
    // set and is not to be used.
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    options.appDir = p.parser.value(p.appDir);
    options.settingsFile = p.parser.value(p.settings);
    options.port = p.parser.value(p.port);
    options.sim = p.parser.value(p.sim);
    options.blank = p.parser.isSet(p.blank);
    const QStringList files = p.parser.positionalArguments();
    if (files.size() > 1) {
        error = QStringLiteral("Only one calibration file can be opened.");
        return false;
    }
    options.calibration = files.isEmpty() ? QString() : files.first();
    // An option that was not given reads as an empty string, so emptiness stands for absence here
    // and in the next check.
    if (!options.port.isEmpty() && !options.sim.isEmpty()) {
        error = QStringLiteral("--port and --sim exclude each other.");
        return false;
    }
    if (!options.sim.isEmpty() && !SimProfile::byName(options.sim.toStdString())) {
        error = QStringLiteral("Unknown virtual controller '%1' (pid4, pid6 or pid205).")
                    .arg(options.sim);
        return false;
    }
    return true;
}

QString StartupOptions::usage() {
    return Parser().parser.helpText();
}
