#pragma once

#include <string>
#include <vector>

// Runs torquill-sim --pty with extra arguments as a child process and reads the terminal path
// it prints; the child is stopped (SIGTERM) on destruction.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& path() const { return path_; }
    bool running() const { return pid_ > 0 && !path_.empty(); }

private:
    int pid_ = -1;
    std::string path_;
};

// Runs a program with arguments (no shell); returns its exit code and fills out and err.
int runProgram(const std::vector<std::string>& argv, std::string& out, std::string& err);
