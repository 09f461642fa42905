#pragma once

#include <string>
#include <vector>

// Runs the torquill-cli program with `args` and captures what it prints.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

CliRun runCliProgram(const std::vector<std::string>& args);
