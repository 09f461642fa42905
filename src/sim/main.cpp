// torquill-sim: the virtual controller behind a pseudo-terminal.
#include "base/apppaths.h"
#include "calibration/buildinfo.h"
#include "ptyserver.h"
#include "simfactory.h"
#include "simprofile.h"
#include "virtualcontroller.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Set by onSignal and read by PtyServer::serve, which gets it by reference and runs until it turns
// true. A stop signal therefore ends the run through main, which still writes the table dumps,
// instead of killing the process.
std::atomic<bool> stopRequested{false};

// A signal can arrive between any two instructions, so the handler does no more than store the
// flag; stream output or allocation here could deadlock or corrupt state.
void onSignal(int) {
    stopRequested = true;
}

void usage(std::ostream& os) {
    os << "Usage: torquill-sim --pty [--product pid4|pid6|pid205] [--product-major N]\n"
          "         [--product-minor N] [--firmware-major N] [--firmware-minor N]\n"
          "         [--nvm-type N] [--tables N] [--table-image N:FILE] [--fault SPEC] [--pace]\n"
          "         [--speed N] [--count-word N] [--dump-tables DIR] [--blank]\n"
          "         [--app-dir DIR]\n"
          "       torquill-sim --version | --help\n"
          "Prints the terminal's path on the first line, then serves until it is stopped.\n"
          "SPEC: KIND[:COMMAND[:PHASE[:INDEX[:MS]]]], KIND drop|echo|corrupt|noc|badsum|stall|\n"
          "unplug|verify|store, PHASE any|head|reply|value|confirm|data|trailer. unplug takes the\n"
          "terminal away for MS ms (0: for good), as an unplugged USB adapter goes: the PC side\n"
          "hangs up and the path names nothing until the controller is back. store:::N keeps\n"
          "byte N of the next table written with a bit flipped, though the write is confirmed.\n"
          "--speed N runs the driving cycle and the live stream N times faster (1..1000).\n"
          "--count-word N: the table count word of the product's definitions (high half of\n"
          "$NVMType): its low byte gives the number of tables (0 stands for 2).\n"
          "--dump-tables DIR writes every table's image to DIR/table<N>.bin when stopped.\n"
          "Table 1 starts with the product's default calibration (the first definition of\n"
          "its product directory in the application directory, --app-dir or beside the\n"
          "program); --blank starts every table erased (0xFF).\n"
          "The controller runs from table 1 (pid4: the table RAM 0x45 selects), given by\n"
          "--table-image or written by the PC: pid205 drives as its DriveCycle,\n"
          "FaultInjection, AmbientTemp, TrailerLoad and CruiseScale ask, and every product\n"
          "shifts and applies its converter clutch where the curves of that table say, with\n"
          "shift times and flare from its shift firmness and pressures.\n";
}

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-0 octal: "0x10" gives 16, "010"
// gives 8. `end` must reach the terminator, so "12x" is refused, and empty text needs its own test
// because there `end` is already at it. The range is checked on the long before the cast, and
// `value` stays untouched on failure.
bool toInt(const std::string& text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Returns the exit code, so that main can report and leave with `return fail(...)`.
int fail(const std::string& text) {
    std::cerr << "torquill-sim: " << text << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    SimProfile profile = SimProfile::pid4();
    bool pty = false, pace = false, blank = false;
    std::string appDir;
    int speed = 1;
    // -1 means the option was not given; 0 cannot serve for that, because it is a valid word
    // standing for 2 tables.
    int countWord = -1;
    std::string dumpDir;
    std::vector<SimFault> faults;
    std::vector<std::pair<int, std::string>> images;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves `i` on, so the loop does not read the value as an
        // option. At the end of the arguments it returns false and leaves `i` alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        int* target = nullptr;
        int low = 0, high = 255;
        // Options without a value must be handled before the value(v) call below, which would
        // swallow the argument after them.
        if (a == "--pty") {
            pty = true;
            continue;
        }
        if (a == "--pace") {
            pace = true;
            continue;
        }
        if (a == "--blank") {
            blank = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        }
        // Answers at once, so --app-dir has an effect here only when it stands before --version.
        if (a == "--version") {
            std::cout << BuildInfo::versionText(
                "torquill-sim", BuildInfo::packageLetter(
                                    AppPaths::resolveAppDir(appDir, AppPaths::executablePath())));
            return 0;
        }
        if (!value(v))
            return fail("option " + a + " needs a value (see --help)");
        if (a == "--product") {
            const auto chosen = SimProfile::byName(v);
            if (!chosen)
                return fail("unknown product \"" + v + "\"");
            // Replaces the whole profile, so overrides such as --tables or --nvm-type count only
            // when they come after --product.
            profile = *chosen;
            continue;
        }
        if (a == "--fault") {
            SimFault fault;
            if (!parseSimFault(v, fault))
                return fail("bad fault \"" + v + "\"");
            faults.push_back(fault);
            continue;
        }
        if (a == "--dump-tables") {
            dumpDir = v;
            continue;
        }
        if (a == "--app-dir") {
            appDir = v;
            continue;
        }
        if (a == "--table-image") {
            // Splits at the first colon, so the file name may hold more of them: "2:a:b.bin" gives
            // table index 1 and the file "a:b.bin".
            const auto colon = v.find(':');
            int table = 0;
            if (colon == std::string::npos || !toInt(v.substr(0, colon), 1, 16, table))
                return fail("--table-image wants N:FILE with N from 1");
            images.emplace_back(table - 1, v.substr(colon + 1));
            continue;
        }
        // The remaining options are numbers: each picks its target and, where 0 to 255 does not
        // suit, its limits, and the one toInt call after the chain checks and stores the value.
        if (a == "--product-major")
            target = &profile.productMajor;
        else if (a == "--product-minor")
            target = &profile.productMinor;
        else if (a == "--firmware-major")
            target = &profile.firmwareMajor;
        else if (a == "--firmware-minor")
            target = &profile.firmwareMinor;
        else if (a == "--nvm-type")
            target = &profile.nvmType, high = 0xFFFF;
        else if (a == "--tables")
            target = &profile.tableCount, low = 1, high = 4;
        else if (a == "--count-word")
            target = &countWord, high = 0xFFFF;
        else if (a == "--speed")
            target = &speed, low = 1, high = 1000;
        else
            return fail("unknown option " + a + " (see --help)");
        if (!toInt(v, low, high, *target))
            return fail("bad value \"" + v + "\" for " + a);
    }
    if (!pty) {
        usage(std::cerr);
        return 2;
    }
    // Runs after the loop so that it works on the final profile; it overrides --tables in whatever
    // order the two were given.
    if (countWord >= 0 && !profile.applyCountWord(countWord))
        return fail("--count-word " + std::to_string(countWord) + " names no 1 to 4 tables");
    auto controller = std::make_shared<VirtualController>(profile);
    // The factory calibration goes in before the images, so an image given for table 1 replaces
    // it. The result is not checked: without a usable definition the controller starts blank.
    if (!blank)
        SimFactory::program(*controller,
                            AppPaths::resolveAppDir(appDir, AppPaths::executablePath()));
    for (const auto& [table, path] : images) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // The iterators read the stream buffer directly, so the stream still has its state from
        // opening: a file that could not be opened has failbit without eofbit and ends here.
        if (!in.good() && !in.eof())
            return fail("cannot read " + path);
        if (!controller->setTable(table, bytes))
            return fail("image " + path + " does not fit table " + std::to_string(table + 1));
    }
    for (const SimFault& fault : faults)
        controller->arm(fault);
    if (pace)
        controller->setByteTime(VirtualController::PacedByteTime);
    controller->setTimeScale(speed);
    PtyServer server(controller);
    std::string error;
    if (!server.open(error))
        return fail(error);
    // The handlers stand before the path is printed, so a caller that reads the path and sends
    // SIGTERM at once still gets an orderly stop.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    // The flush by std::endl matters: into a pipe the output is buffered, and a program waiting
    // for the path would not see it while the server runs.
    std::cout << server.slavePath() << std::endl;
    server.serve(stopRequested);
    // Runs after serving, so the files hold what the PC wrote. Tables count from 0 here and from 1
    // in file names; without --dump-tables the loop body is never entered.
    for (int t = 0; !dumpDir.empty() && t < controller->profile().tableCount; ++t) {
        const std::vector<std::uint8_t> table = controller->table(t);
        const std::string path = dumpDir + "/table" + std::to_string(t + 1) + ".bin";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(table.data()),
                  static_cast<std::streamsize>(table.size()));
        if (!out)
            return fail("cannot write " + path);
    }
    return 0;
}
