#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs torquill-cli with `args` (without the program name); returns the exit status.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
