// The controller commands of torquill-cli against torquill-sim on a pseudo-terminal.
#include "cli/cliprocess.h"
#include "comm/hiddevice.h"
#include "support/fakesysfs.h"
#include "support/simprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The pair goes to the very end, whereas CliSandbox::run puts --settings ahead of a "--". A list
// passed here should hold no "--", or --app-dir would land behind it.
std::vector<std::string> withAppDir(std::vector<std::string> args) {
    args.insert(args.end(), {"--app-dir", TORQUILL_APP_DIR});
    return args;
}

TEST(CliController, IdentifyPrintsTheControllersNumbers) {
    struct Case {
        std::vector<std::string> simArgs;
        std::string out;
    };
    // The first case starts the simulator without arguments and so pins its default product and
    // firmware. The third overrides only the firmware and still expects the product's own minor
    // number, 2.
    const Case cases[] = {
        {{}, "Product Version: 4.3\nFirmware Revision: 5.1\n"},
        {{"--product", "pid205", "--pace"}, "Product Version: 205.1\nFirmware Revision: 1.2\n"},
        {{"--product", "pid6", "--firmware-major", "4", "--firmware-minor", "0"},
         "Product Version: 6.2\nFirmware Revision: 4.0\n"},
    };
    const CliSandbox cli;
    for (const Case& c : cases) {
        // The simulator takes its arguments when it starts, so each case needs its own; it goes
        // away at the end of the loop body.
        SimProcess sim(c.simArgs);
        ASSERT_TRUE(sim.running());
        const CliRun run = cli.run(withAppDir({"controller", "identify", "--port", sim.path()}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // The same controller as in the third case, so both forms must agree: 6.2 and 4.0 come out as
    // four unquoted integers.
    SimProcess sim({"--product", "pid6", "--firmware-major", "4", "--firmware-minor", "0"});
    ASSERT_TRUE(sim.running());
    const CliRun json =
        cli.run(withAppDir({"controller", "identify", "--port", sim.path(), "--json"}));
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"productMajor\":6,\"productMinor\":2,\"firmwareMajor\":4,\"firmwareMinor\":0}\n");
}

TEST(CliController, IdentifyFailuresAreOneLine) {
    const CliSandbox cli;
    CliRun run = cli.run(withAppDir({"controller", "identify", "--port", "/dev/torquill-none"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "torquill-cli: Could not open serial port /dev/torquill-none.  This port does "
              "not appear to exist on this system. If /dev/torquill-none is a "
              "USB-to-serial adapter, please make sure that the device and the "
              "appropriate driver are properly installed and try again.\n");

    // Here the port opens and the exchange fails instead. The status is still 1, but the text
    // names the function in which the reply went wrong.
    SimProcess sim({"--fault", "drop:v:reply:1"});
    ASSERT_TRUE(sim.running());
    run = cli.run(withAppDir({"controller", "identify", "--port", sim.path()}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "torquill-cli: Error in function CXCU_Monitor::read_wrt_cmd: Comm. Result "
                       "Error: RX = 4, expected 2 bytes.\n");

    // A missing option is a wrong command line and gives status 2; an operation that was tried and
    // failed gives 1.
    run = cli.run(withAppDir({"controller", "identify"}));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "torquill-cli: controller identify needs --port PATH\n");
}

// A terminal the user may not open: its mode is taken away; root, who opens any terminal,
// runs the program as an unprivileged user instead.
TEST(CliController, APortTheUserMayNotOpenSaysHowToAllowIt) {
    SimProcess sim({"--product", "pid205"});
    ASSERT_TRUE(sim.running());
    // The resolved path serves as argument, as chmod target and in the expected message, so the
    // three agree even if sim.path() is a symbolic link.
    const std::string terminal = std::filesystem::canonical(sim.path()).string();
    const CliSandbox cli;
    // The command line is built by hand because setpriv may have to stand in front of the program,
    // which CliSandbox::run has no way to do. That is why --settings is passed explicitly.
    std::vector<std::string> argv{TORQUILL_CLI_PATH, "controller", "identify",
                                  "--port",          terminal,     "--settings",
                                  cli.settings,      "--app-dir",  TORQUILL_APP_DIR};
    if (::geteuid() == 0) {
        const char* setpriv = "/usr/bin/setpriv";
        if (::access(setpriv, X_OK) != 0)
            GTEST_SKIP() << "no setpriv to run the program as an unprivileged user";
        ASSERT_EQ(::chmod(cli.dir.path().c_str(), 0755), 0); // its settings stay readable
        // The four words go in front, so setpriv becomes the program that is run and the CLI its
        // argument. Clearing the supplementary groups matters: a group inherited from root could
        // still grant access to the terminal.
        argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    } else {
        // Mode 0 shuts out the owner too. Permissions are checked on opening, so descriptors that
        // are already open keep working.
        ASSERT_EQ(::chmod(terminal.c_str(), 0), 0);
    }
    std::string out, err;
    EXPECT_EQ(runProgram(argv, out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "torquill-cli: Permission denied opening " + terminal +
                       ". Your user is not allowed to use this port: add it to the 'dialout' "
                       "group (sudo usermod -aG dialout $USER), then log out and in again.\n");
}

// --port usb reaches the controller's USB interface: with none plugged in (as on a test
// machine) the message says what to look at.
TEST(CliController, PortUsbLooksForTheUsbController) {
    const CliSandbox cli;
    // Two ids of four hex digits, the colon and the terminating zero take 10 of the 16 bytes. The
    // braces in unsigned{...} reject a narrowing conversion at compile time and give %x the type
    // it wants.
    char id[16];
    std::snprintf(id, sizeof id, "%04x:%04x", unsigned{ControllerVendorId},
                  unsigned{ControllerProductId});
    for (const char* command : {"identify", "report"}) {
        const CliRun run = cli.run(withAppDir({"controller", command, "--port", "usb"}));
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, "torquill-cli: no controller on USB (id " + std::string(id) +
                               "): is it plugged in and powered, and are the udev rules "
                               "70-torquill.rules installed?\n")
            << command;
    }
}

TEST(CliController, ReportWritesTheTextAndHtmlFiles) {
    const CliSandbox cli;
    const ScratchDir out;
    SimProcess sim({"--product", "pid6"});
    ASSERT_TRUE(sim.running());
    CliRun run = cli.run(
        withAppDir({"controller", "report", "--port", sim.path(), "--out-dir", out.path()}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The two files, one line each: <dir>/DiagnosticReport_<Mon><dd>,<yyyy>_<hh>.<mm>.<ss>.
    const std::size_t cut = run.out.find('\n');
    // Must hold before the lines are cut apart: the arithmetic below makes no sense with npos.
    ASSERT_NE(cut, std::string::npos);
    const std::string text = run.out.substr(0, cut);
    // The 2 stands for the newline after each path. With "a.txt\na.html\n" the size is 13 and cut
    // is 5, so 6 characters from position 6 give "a.html".
    const std::string html = run.out.substr(cut + 1, run.out.size() - cut - 2);
    const std::string prefix = out.path() + "/DiagnosticReport_";
    EXPECT_TRUE(text.starts_with(prefix) && text.ends_with(".txt")) << text;
    EXPECT_EQ(html, text.substr(0, text.size() - 4) + ".html");
    // The time stamp has a fixed width of 19: 3 + 2 + 1 + 4 for the date, 1 for the underscore and
    // 8 for the time. The other 4 are ".txt". A day or hour without its leading zero would fail
    // here.
    EXPECT_EQ(text.size(), prefix.size() + 19 + 4) << text;
    std::ifstream in(text);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "              Torquill Diagnostic Report:");
    EXPECT_TRUE(std::filesystem::is_regular_file(html));

    // A controller that stops answering: the report says what is missing, the command fails.
    const ScratchDir out2;
    // This run gets a directory of its own, so that the count below sees only the files of the
    // failed report.
    SimProcess gone({"--product", "pid6", "--fault", "unplug:d:head:0"});
    ASSERT_TRUE(gone.running());
    run = cli.run(
        withAppDir({"controller", "report", "--port", gone.path(), "--out-dir", out2.path()}));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("torquill-cli: the controller could not be read in full "
                                    "(Controller Flash Memory Read Error: Communication error"))
        << run.err;
    // Both files are expected although the command failed: a partial report is still written, and
    // only the status and the message tell it from a full one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out2.path()),
                            std::filesystem::directory_iterator()),
              2);

    run = cli.run(withAppDir({"controller", "report", "--out-dir", out.path()}));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "torquill-cli: usage: controller report --port PATH [--out-dir DIR]\n");
}

TEST(CliController, PortsListsOneLinePerPort) {
    const FakeTtyClass tree;
    const CliSandbox cli;
    // The variable points the program at the fake tree, so the result does not depend on the ports
    // of the machine running the test.
    CliRun run = cli.run(withAppDir({"ports"}), {"TORQUILL_TTY_CLASS_DIR=" + tree.classRoot()});
    EXPECT_EQ(run.status, 0) << run.err;
    // A tab parts path and description and stays when the description is empty, so a reader can
    // split each line the same way.
    EXPECT_EQ(run.out, "/dev/ttyS0\t\n/dev/ttyS10\t\n/dev/ttyUSB0\tFT232R USB UART (FTDI)\n");
    EXPECT_EQ(run.err, "");
    run = cli.run(withAppDir({"ports", "--json"}), {"TORQUILL_TTY_CLASS_DIR=" + tree.classRoot()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Unknown values are empty strings and their keys are not left out, so each object has the
    // same five keys.
    EXPECT_EQ(run.out,
              "[{\"path\":\"/dev/ttyS0\",\"description\":\"\",\"byId\":\"\",\"vendorId\":\"\","
              "\"productId\":\"\"},"
              "{\"path\":\"/dev/ttyS10\",\"description\":\"\",\"byId\":\"\",\"vendorId\":\"\","
              "\"productId\":\"\"},"
              "{\"path\":\"/dev/ttyUSB0\",\"description\":\"FT232R USB UART (FTDI)\","
              "\"byId\":\"\",\"vendorId\":\"0403\",\"productId\":\"6001\"}]\n");
    // No ports: nothing printed (an empty array), and no failure.
    run = cli.run(withAppDir({"ports"}), {"TORQUILL_TTY_CLASS_DIR=" + tree.nowhere()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    run = cli.run(withAppDir({"ports", "--json"}), {"TORQUILL_TTY_CLASS_DIR=" + tree.nowhere()});
    EXPECT_EQ(run.out, "[]\n");
}

} // namespace
