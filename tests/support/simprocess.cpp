/*
 * Starts child processes with posix_spawn and collects their output through pipes. The constructor
 * keeps its child running and reads one line from it, while runProgram reads everything and waits
 * for the exit. Both close their own write ends before reading, because end of file comes only
 * when no write end is left open.
 */
#include "simprocess.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers lead into the strings of argv, so argv must stay alive and unchanged until
// posix_spawn has returned. The closing null marks the end of the list.
std::vector<char*> cArgs(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

SimProcess::SimProcess(const std::vector<std::string>& args) {
    std::vector<std::string> argv{TORQUILL_SIM_PATH, "--pty"};
    argv.insert(argv.end(), args.begin(), args.end());
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output loses the close-on-exec flag, so it is the one pipe end
    // that the child keeps.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    auto c = cArgs(argv);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, c.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The first line is the terminal's path.
    pollfd p{out[0], POLLIN, 0};
    std::string line;
    char ch;
    // The wait is at most 5 seconds for each byte, not for the line. Silence or end of file ends
    // the loop with what has arrived, and an empty path makes running() false.
    while (pid_ > 0 && ::poll(&p, 1, 5000) > 0 && ::read(out[0], &ch, 1) == 1 && ch != '\n')
        line += ch;
    ::close(out[0]);
    path_ = line;
}

SimProcess::~SimProcess() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

int runProgram(const std::vector<std::string>& argv, std::string& out, std::string& err) {
    int o[2], e[2];
    if (::pipe2(o, O_CLOEXEC) != 0 || ::pipe2(e, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, o[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, e[1], STDERR_FILENO);
    auto c = cArgs(argv);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, c.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(o[1]);
    ::close(e[1]);
    if (spawned != 0) {
        ::close(o[0]);
        ::close(e[0]);
        return -1;
    }
    out = readAll(o[0]); // small outputs: the pipes do not fill while we read one of them
    err = readAll(e[0]);
    ::close(o[0]);
    ::close(e[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, as does one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
