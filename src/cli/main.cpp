#include "clirun.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    // A write past a file size limit fails with EFBIG and takes the normal error path instead
    // of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    return runCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
