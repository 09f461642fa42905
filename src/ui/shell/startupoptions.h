#pragma once

#include <QString>
#include <QStringList>

// The command line of the program:
//   torquill [--app-dir DIR] [--settings FILE] [--port PATH | --sim pid4|pid6|pid205] [--blank]
//            [FILE.gdc]
struct StartupOptions {
    QString appDir;       // application directory override
    QString settingsFile; // settings file override
    QString port;         // controller port (device path) instead of the configured one
    QString sim;          // in-process virtual controller product instead of any port
    QString calibration;  // calibration file to open
    bool blank = false;   // --blank: the virtual controller's tables start erased
    bool help = false;    // --help: print the usage and end
    bool version = false; // --version: print the version, build and licence and end

    // Parses the arguments (the program name first). False with `error` set on a bad one.
    static bool parse(const QStringList& arguments, StartupOptions& options, QString& error);
    static QString usage();
};
