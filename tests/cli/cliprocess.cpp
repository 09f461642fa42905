/*
 * Runs the command-line program as a child with its output and error streams on two pipes, and
 * collects what it printed and how it ended. The constructor spawns the child and keeps the read
 * ends; finish() empties both pipes, then waits and closes. The destructor calls finish() too, so
 * a child nobody collected is still reaped. The free functions do both steps at once, and
 * CliSandbox::run adds its settings file first.
 */
#include "cliprocess.h"

#include "support/filesizelimit.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Watches both pipes together: reading one to its end first could hang once the child fills the
// other.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                // poll() skips negative descriptors. Only this local copy changes; finish() closes
                // the real one.
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
}

// The test's environment with `extra` added; an entry of the same name is replaced.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The '=' is part of the name, so "HOME=" does not match "HOMEDIR=/x".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn. The
// closing null ends the list.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const CliStart& start) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies on 1 and 2 lose close-on-exec, so they alone of the pipe ends survive in the
    // child.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec; the reset lets them end the child.
    for (const int signal : {SIGXFSZ, SIGINT, SIGTERM})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> argv{TORQUILL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = environmentWith(start.environment);
    std::vector<char*> cargv = cStrings(argv);
    std::vector<char*> cenv = cStrings(env);
    pid_t pid = 0;
    int spawned = 0;
    {
        // The child inherits the limit; the test's own is restored at once.
        std::optional<FileSizeLimit> limit;
        if (start.fileSizeLimit > 0)
            limit.emplace(static_cast<rlim_t>(start.fileSizeLimit));
        spawned =
            posix_spawn(&pid, TORQUILL_CLI_PATH, &actions, &attributes, cargv.data(), cenv.data());
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent's write ends are closed by now; otherwise drain() would never see the end.
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (spawned == 0)
        pid_ = pid;
}

CliProcess::~CliProcess() {
    finish();
}

CliRun CliProcess::finish() {
    CliRun run;
    if (pid_ > 0) {
        // Drained before waiting, because a child blocked on a full pipe never exits.
        drain(outFd_, errFd_, run.out, run.err);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Keeps a second finish() from waiting again.
        pid_ = -1;
    }
    for (int* fd : {&outFd_, &errFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    return run;
}

CliRun runCliProgram(const std::vector<std::string>& args, const CliStart& start) {
    return CliProcess(args, start).finish();
}

CliRun runCliProgram(const std::vector<std::string>& args,
                     const std::vector<std::string>& environment) {
    return runCliProgram(args, CliStart{environment, 0});
}

CliRun CliSandbox::run(std::vector<std::string> args,
                       const std::vector<std::string>& environment) const {
    // Without "--" this is the end; {"cal", "--", "x"} gets the pair before "--".
    const auto end = std::find(args.begin(), args.end(), "--");
    args.insert(end, {"--settings", settings});
    return runCliProgram(args, environment);
}
