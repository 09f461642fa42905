#pragma once

#include "support/scratchdir.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Runs the torquill-cli program with `args` and captures what it prints.
struct CliRun {
    int status = -1; // exit status; -1 when a signal ended the program
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// How the program is started besides its arguments.
struct CliStart {
    // "NAME=value" entries added to, or replacing in, the test's own environment.
    std::vector<std::string> environment;
    // No file of the program may grow beyond this many bytes (RLIMIT_FSIZE; 0: no limit). The
    // program starts with the default actions of SIGXFSZ, SIGINT and SIGTERM, as from a shell.
    std::size_t fileSizeLimit = 0;
};

// The program running: started by the constructor, its output gathered by finish().
class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& args, const CliStart& start = {});
    ~CliProcess(); // finishes it when finish() was not called
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Reads its output until it ends and waits for it.
    CliRun finish();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
};

CliRun runCliProgram(const std::vector<std::string>& args, const CliStart& start = {});
CliRun runCliProgram(const std::vector<std::string>& args,
                     const std::vector<std::string>& environment);

// A scratch directory with an empty settings file of its own: every run names it with
// --settings (before a "--" that ends the options), so that no run reads or writes the user's
// settings or the build tree's.
struct CliSandbox {
    CliSandbox() : settings(dir.write("settings.ini", "")) {}
    CliRun run(std::vector<std::string> args,
               const std::vector<std::string>& environment = {}) const;

    ScratchDir dir;
    std::string settings;
};

// A scratch directory with an empty settings file; every run adds --app-dir (the build's
// application directory) and --settings at the end.
struct CliAppDir {
    CliAppDir() : settings(dir.write("s.ini", "")) {}
    CliRun run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--app-dir", TORQUILL_APP_DIR, "--settings", settings});
        return runCliProgram(args);
    }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    ScratchDir dir;
    std::string settings;
};
