#include "base/programsignals.h"
#include "clirun.h"

#include <iostream>

int main(int argc, char** argv) {
    ProgramSignals::install("torquill-cli");
    std::ios::sync_with_stdio(false);
    return runCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
