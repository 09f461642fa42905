#pragma once

#include "support/scratchdir.h"

#include <string>
#include <vector>

// Runs the torquill-cli program with `args` and captures what it prints.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `environment` ("NAME=value") is added to, or replaces in, the test's own environment.
CliRun runCliProgram(const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {});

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
