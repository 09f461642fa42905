// controller write and controller read through the command-line program against torquill-sim
// on a pseudo-terminal: every table of an EEPROM and a flash product, All Tables, the
// transmission type choice, and failures as one line.
#include "cliprocess.h"
#include "support/scratchdir.h"
#include "support/simprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Also the default application directory of Bench; the default argument is evaluated at each call,
// inside the tests, when this string has long been built.
const std::string DataDir = TORQUILL_APP_DIR;

// Reads byte for byte, line ends and zeros included. A file that cannot be opened gives an empty
// string and no failure, so a test that compares two files must make sure in some other way that
// they exist.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch directory with a settings file; commands run against an application directory.
struct Bench {
    // `product` ("PID6/3"): the controller the settings file knows, so that new calibrations
    // start from its product directory.
    explicit Bench(std::string appDir = DataDir, const std::string& product = "PID4/5")
        : appDir(std::move(appDir)) {
        // Cuts the product directory into its two numbers: in "PID6/3" the slash is at 4, so one
        // character from position 3 gives device type 6 and the rest gives firmware 3. "PID205/1"
        // would give 205 and 1. The name must start with a three-letter prefix and contain a
        // slash.
        const std::size_t slash = product.find('/');
        settings =
            dir.write("s.ini", "[HardwareProfile]\nDeviceType=" + product.substr(3, slash - 3) +
                                   "\nFirmwareVersion=" + product.substr(slash + 1) + "\n");
    }
    // Each command gets the same application directory and settings file, added at the end of its
    // arguments.
    CliRun run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--app-dir", appDir, "--settings", settings});
        return runCliProgram(args);
    }
    // Only forms the name; nothing is created, so it serves for outputs that a command has yet to
    // write.
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    // A new calibration of `definition` whose image byte `offset` is `value`.
    std::string calibration(const std::string& definition, int offset, int value,
                            const std::string& name) const {
        // The byte is changed by a round trip: make a calibration, export its image, alter the
        // image, load it back. The tests thus need to know image offsets but not the layout of a
        // .gdc file. The intermediate names are the same for each call and are overwritten; only
        // the file called `name` is left to the caller.
        EXPECT_EQ(run({"cal", "new", "--def", appDir + "/" + definition, "--out", path("new.gdc")})
                      .status,
                  0);
        EXPECT_EQ(run({"cal", "image", path("new.gdc"), "--out", path("new.bin")}).status, 0);
        std::string image = readFile(path("new.bin"));
        // The index is not checked, so offset must lie inside the image of the chosen definition.
        image[static_cast<std::size_t>(offset)] = static_cast<char>(value);
        dir.write("changed.bin", image);
        // load-image takes new.gdc as its base and writes the result to a separate file, so each
        // call starts from an unchanged calibration.
        const CliRun load =
            run({"cal", "load-image", path("new.gdc"), path("changed.bin"), "--out", path(name)});
        EXPECT_EQ(load.status, 0) << load.err;
        return path(name);
    }
    // Returns the contents, not the path, because image.bin is overwritten by the next call; two
    // results can therefore be compared directly.
    std::string image(const std::string& calibration) const {
        EXPECT_EQ(run({"cal", "image", calibration, "--out", path("image.bin")}).status, 0);
        return readFile(path("image.bin"));
    }

    // Declared before settings, whose file it holds, and so constructed first and destroyed last.
    ScratchDir dir;
    std::string appDir;
    std::string settings;
};

// One product of a table-driven test: the simulator's name for it, its directory below the
// application directory, the definition file in there, and how many tables it keeps.
struct ProductCase {
    const char* product;
    const char* directory;
    const char* definition;
    int tables;
    int cellOffset; // image byte of a table cell, made different per table
};

TEST(CliTransfer, WriteThenReadEveryTable) {
    const ProductCase cases[] = {
        {"pid4", "PID4/5", "4L60E.def", 2, 0x60},
        {"pid6", "PID6/3", "6SpeedRWD.def", 4, 0x180},
    };
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.product);
        Bench b(DataDir, c.directory);
        std::vector<std::string> written;
        {
            // The simulator writes its tables into the bench's directory when it ends. The inner
            // block makes that happen before the table files are read below.
            SimProcess sim({"--product", c.product, "--dump-tables", b.dir.path()});
            ASSERT_TRUE(sim.running());
            for (int t = 1; t <= c.tables; ++t) {
                const std::string n = std::to_string(t);
                // Table t gets the value 20 + t, so tables 1 to 4 hold 21 to 24. Equal contents
                // would hide a write or read that went to the wrong table.
                written.push_back(b.calibration(std::string(c.directory) + "/" + c.definition,
                                                c.cellOffset, 20 + t, "w" + n + ".gdc"));
                CliRun run = b.run(
                    {"controller", "write", "--port", sim.path(), "--table", n, written.back()});
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.out, "Wrote table " + n + "\n");
                // Each table is read back right after its own write; the files dumped at the end
                // then show whether a later write disturbed an earlier table.
                run = b.run({"controller", "read", "--port", sim.path(), "--table", n, "--out",
                             b.path("r" + n + ".gdc")});
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err, "");
                // Compares the two as calibrations, through the program's own diff; the images are
                // compared byte for byte after the simulator has ended.
                run = b.run({"cal", "diff", written.back(), b.path("r" + n + ".gdc")});
                EXPECT_EQ(run.status, 0) << run.out;
                EXPECT_EQ(run.out, "No differences.\n");
            }
        }
        // What the controller keeps is what cal image gives, table by table.
        for (int t = 1; t <= c.tables; ++t)
            EXPECT_EQ(readFile(b.path("table" + std::to_string(t) + ".bin")),
                      b.image(written[static_cast<std::size_t>(t - 1)]))
                << "table " << t;
    }
}

TEST(CliTransfer, AllTablesWithThreeTables) {
    // The flash product declaring three tables.
    ScratchDir app;
    // The product directory is copied file by file into a scratch application directory, so the
    // installed definitions stay as they are.
    for (const auto& entry : std::filesystem::directory_iterator(DataDir + "/PID6/3")) {
        std::string text = readFile(entry.path().string());
        const std::string from = "$NVMType 0x80040003";
        // The edit turns the 4 into a 3 in the upper half of the number. Files without this text
        // are copied unchanged, and in the others only the first occurrence is replaced.
        if (const auto at = text.find(from); at != std::string::npos)
            text.replace(at, from.size(), "$NVMType 0x80030003");
        app.write("PID6/3/" + entry.path().filename().string(), text);
    }
    Bench b(app.path(), "PID6/3");
    const std::string cal = b.calibration("PID6/3/6SpeedRWD.def", 0x182, 33, "all.gdc");
    {
        // The count word has to match the edited definitions: 0x8003 is the upper half of
        // 0x80030003.
        SimProcess sim(
            {"--product", "pid6", "--count-word", "0x8003", "--dump-tables", b.dir.path()});
        ASSERT_TRUE(sim.running());
        const CliRun run = b.run({"controller", "write", "--port", sim.path(), "--all", cal});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Wrote table 1\nWrote table 2\nWrote table 3\n");
        // 4 is a number the option accepts, but this controller has only three tables. The refusal
        // comes from comparing with the controller, hence status 1 and not the 2 of a usage error.
        const CliRun four =
            b.run({"controller", "write", "--port", sim.path(), "--table", "4", cal});
        EXPECT_EQ(four.status, 1);
        EXPECT_EQ(four.err, "torquill-cli: --table 4: the controller keeps 3 tables\n");
    }
    // --all puts one and the same calibration into each table, so a single image is the reference
    // for all three.
    const std::string image = b.image(cal);
    for (int t = 1; t <= 3; ++t)
        EXPECT_EQ(readFile(b.path("table" + std::to_string(t) + ".bin")), image) << t;
}

TEST(CliTransfer, TransmissionTypeChoice) {
    Bench b;
    // A four-speed image without transmission code or 4L80E bit: the user picks the type.
    std::string image = b.image(b.calibration("PID4/5/4L60E.def", 0x10, 5, "four.gdc"));
    // Takes away what the program could recognise the type by: byte 0 becomes 0xFF, and bit 0 of
    // byte 0x31 is cleared while its other bits stay, so 0x05 would become 0x04. The cast is
    // needed because & works on int.
    image[0] = static_cast<char>(0xFF);
    image[0x31] = static_cast<char>(image[0x31] & ~1);
    const std::string imagePath = b.dir.write("table.bin", image);
    // The prepared image is placed in table 1, which is also the table that a read without --table
    // takes, as the expected output shows.
    SimProcess sim({"--table-image", "1:" + imagePath});
    ASSERT_TRUE(sim.running());

    // Without --choose the first type is taken and the command succeeds. The note goes to the
    // error stream, so standard output keeps its single line.
    CliRun run = b.run({"controller", "read", "--port", sim.path(), "--out", b.path("a.gdc")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Read table 1 (4L60E.def)\n");
    EXPECT_EQ(run.err, "torquill-cli: transmission type: took 1 \"4L60E / 4L65E / 4L70E (light "
                       "duty)\" of 1 \"4L60E / 4L65E / 4L70E (light duty)\", 2 \"4L80E / 4L85E "
                       "(heavy duty)\" (--choose N takes another)\n");

    // An explicit choice selects the other definition for the same image, and the note is gone
    // because nothing was assumed.
    run = b.run(
        {"controller", "read", "--port", sim.path(), "--choose", "2", "--out", b.path("b.gdc")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Read table 1 (4L80E.def)\n");
    EXPECT_EQ(run.err, "");

    // There are two types, so 3 is out of range. The list is known only once the image has been
    // read, so this is a failure with status 1, not a usage error.
    run = b.run(
        {"controller", "read", "--port", sim.path(), "--choose", "3", "--out", b.path("c.gdc")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "torquill-cli: --choose 3: the transmission types are 1 \"4L60E / 4L65E / "
                       "4L70E (light duty)\", 2 \"4L80E / 4L85E (heavy duty)\"\n");
    // The refused choice must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(b.path("c.gdc")));
}

// A table write whose first attempt fails and whose second one writes it: the error is told,
// and then that it was recovered.
TEST(CliTransfer, ARecoveredWriteSaysSo) {
    Bench b;
    const std::string cal = b.calibration("PID4/5/4L60E.def", 0x60, 41, "four.gdc");
    // A wrong echo of the write enable sequence: the first attempt stops there.
    SimProcess sim({"--fault", "echo:n"});
    ASSERT_TRUE(sim.running());
    const CliRun run = b.run({"controller", "write", "--port", sim.path(), "--table", "1", cal});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Wrote table 1\n");
    // Status 0 and a non-empty error stream belong together here: the first failure is reported
    // even though the write succeeded. Neither message carries the "torquill-cli:" prefix. The
    // wrong echo 'o' is the character right after 'n', one bit apart.
    EXPECT_EQ(run.err, "EEPROM Write Enable Error:: Error in function CXCU_Monitor::read_wrt_cmd: "
                       "Comm. Readback Error: RX = 'o', expected 'n'. \n"
                       "Calibration Write Recovered:: Table 1 was written completely on a second "
                       "attempt after the first one failed: the error was recovered.\n");
}

// The controller keeps a written byte wrong: the readback fails the command naming the offset;
// --no-verify writes as before.
TEST(CliTransfer, VerifyAfterWriteAndNoVerify) {
    const ProductCase cases[] = {
        {"pid4", "PID4/5", "4L60E.def", 2, 0x60},
        {"pid6", "PID6/3", "6SpeedRWD.def", 4, 0x180},
    };
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.product);
        Bench b(DataDir, c.directory);
        const std::string cal =
            b.calibration(std::string(c.directory) + "/" + c.definition, c.cellOffset, 44, "w.gdc");
        const auto offset = static_cast<std::size_t>(c.cellOffset);
        // Taken from the exported image and not assumed to be 44. Unsigned, since a negative char
        // would be widened to eight hex digits by %02x.
        const auto wrote = static_cast<unsigned char>(b.image(cal)[offset]);
        // The fault takes the offset in decimal: 0x60 is passed as 96 and 0x180 as 384. The
        // message gives it in hex with four digits.
        SimProcess sim(
            {"--product", c.product, "--fault", "store:::" + std::to_string(c.cellOffset)});
        ASSERT_TRUE(sim.running());
        CliRun run = b.run({"controller", "write", "--port", sim.path(), "--table", "1", cal});
        EXPECT_EQ(run.status, 1);
        char expected[300];
        // The simulator keeps the byte with its lowest bit flipped, so a written 0x2c (44) is
        // expected to be read as 0x2d.
        std::snprintf(expected, sizeof expected,
                      "torquill-cli: table 1 not written: Calibration Verify Error: Table 1 read "
                      "back from the controller differs from the image written at 1 offset. "
                      "First differing offsets: 0x%04zx (wrote 0x%02x, read 0x%02x).\n",
                      offset, wrote, wrote ^ 1u);
        EXPECT_EQ(run.err, expected);
        // "Wrote table 1" must not appear for a table that failed its verification.
        EXPECT_EQ(run.out, "");

        // The fault is used up: written again and verified; with --no-verify as well.
        for (const bool noVerify : {false, true}) {
            std::vector<std::string> args = {"controller", "write", "--port", sim.path(),
                                             "--table",    "1",     cal};
            if (noVerify)
                args.push_back("--no-verify");
            run = b.run(args);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, "Wrote table 1\n");
            EXPECT_EQ(run.err, "");
        }
    }
}

// One corrupted character in an EEPROM reply costs a read, not a byte of the calibration;
// an image that no signature recognises is read with the current definition, with a warning.
TEST(CliTransfer, ACorruptedReplyIsReadAgainAndAnUnknownImageIsTold) {
    Bench b;
    std::string clean;
    // The run without a fault has to come first: its file is the reference for the second.
    for (const char* fault : {"", "corrupt:e:reply:1"}) {
        SCOPED_TRACE(fault);
        // Both branches name the vector type because the conditional operator cannot take bare
        // braces.
        SimProcess sim(*fault ? std::vector<std::string>{"--fault", fault}
                              : std::vector<std::string>{});
        ASSERT_TRUE(sim.running());
        const std::string out = b.path(*fault ? "corrupt.gdc" : "clean.gdc");
        const CliRun run = b.run({"controller", "read", "--port", sim.path(), "--out", out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "Read table 1 (4L60E.def)\n");
        // An empty `clean` marks the first pass, which only records its file name; there is
        // nothing to compare it with yet.
        if (clean.empty()) {
            clean = out;
            continue;
        }
        // The corrupted reply must leave no trace: no message, and the same image as the
        // undisturbed read.
        EXPECT_EQ(b.image(out), b.image(clean));
    }
    // A read that recognises nothing still succeeds. The warning names the definition used
    // instead, and so does the line on standard output.
    SimProcess blank({"--blank"});
    ASSERT_TRUE(blank.running());
    const CliRun run =
        b.run({"controller", "read", "--port", blank.path(), "--out", b.path("blank.gdc")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Calibration Read Warning:: The calibration read from "
                       "controller NVM table 1 matches no signature of TransReadback.sig: its "
                       "definition could not be recognised, so it is read with the current "
                       "definition (generic.init).\n");
    EXPECT_EQ(run.out, "Read table 1 (generic.init)\n");
}

TEST(CliTransfer, FailuresAreOneLine) {
    // Two calibrations for two products, since a calibration made for another product is refused
    // before writing; the cases with an unplugged or absent table need to get further than that.
    Bench b(DataDir, "PID6/3");
    const std::string cal = b.calibration("PID6/3/6SpeedRWD.def", 0x180, 40, "six.gdc");
    const std::string four = b.calibration("PID4/5/4L60E.def", 0x60, 40, "four.gdc");
    struct Case {
        std::vector<std::string> sim;
        std::vector<std::string> args; // "PORT" stands for the terminal's path
        std::string err;
    };
    // Most rows differ in where the command stops. Table 0 is outside the option's range of 1 to 4
    // and is a usage error, while table 3 is a valid number that a controller with two tables does
    // not have.
    const Case cases[] = {
        {{"--fault", "unplug:e:value:0", "--blank"},
         {"controller", "write", "--port", "PORT", "--table", "1", four},
         // The controller is gone: no second attempt; the echo of the value's first digit is
         // what never came (erased table: the first byte is written).
         "torquill-cli: table 1 not written: EEPROM Byte Write Error: Error in function "
         "CXCU_Monitor::test_and_write_NVM: Comm. Readback Error: RX = NULL, expected '6'.\n"},
        {{"--product", "pid6", "--fault", "unplug:d:data:0"},
         {"controller", "read", "--port", "PORT", "--out", b.path("x.gdc")},
         "torquill-cli: table 1 not read: Controller Flash Memory Read Error: Communication "
         "error while attempting to read from controller. Please insure that controller is "
         "powered-up and try again.\n"},
        {{"--product", "pid6", "--fault", "unplug:v:head:0"},
         {"controller", "read", "--port", "PORT", "--out", b.path("x.gdc")},
         "torquill-cli: Error in function CXCU_Monitor::read_wrt_cmd: Comm. Readback Error: RX "
         "= NULL, expected 'v'.\n"},
        {{},
         {"controller", "read", "--port", "PORT", "--table", "3", "--out", b.path("x.gdc")},
         "torquill-cli: --table 3: the controller keeps 2 tables\n"},
        {{},
         {"controller", "write", "--port", "PORT", cal},
         "torquill-cli: usage: controller write --port PATH (--table N | --all) [--no-verify] "
         "FILE.gdc\n"},
        {{},
         {"controller", "write", "--port", "PORT", "--table", "1", "--all", cal},
         "torquill-cli: usage: controller write --port PATH (--table N | --all) [--no-verify] "
         "FILE.gdc\n"},
        {{},
         {"controller", "write", "--port", "PORT", "--table", "0", cal},
         "torquill-cli: --table wants a table number from 1 to 4\n"},
        {{},
         {"controller", "read", "--port", "PORT"},
         "torquill-cli: usage: controller read --port PATH [--table N] [--cal BASE.gdc] "
         "[--choose N] --out FILE.gdc\n"},
        {{},
         {"controller", "write", "--port", "PORT", "--all", b.path("missing.gdc")},
         "torquill-cli: " + b.path("missing.gdc") +
             ": Calibration File Error The calibration file could not be opened.\n"},
    };
    for (const Case& c : cases) {
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.running());
        // A copy, because the cases are const and the terminal's path is known only once this
        // case's simulator runs.
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            if (a == "PORT")
                a = sim.path();
        const CliRun run = b.run(args);
        // A usage error (the command's arguments, an option's value) exits 2, a failure 1.
        const bool usage =
            c.err.find("usage:") != std::string::npos || c.err.find(" wants ") != std::string::npos;
        // The expected status is derived from the expected text, so a new usage message must
        // contain "usage:" or " wants " to be checked against 2.
        EXPECT_EQ(run.status, usage ? 2 : 1) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        // The bench is shared by all cases, so a file left by one failed read would also fail the
        // cases after it.
        EXPECT_FALSE(std::filesystem::exists(b.path("x.gdc")));
    }
}

} // namespace

// A calibration made for another product is refused before anything is sent: the message names
// both, the command fails, and the controller's tables stay byte for byte as they were.
TEST(CliTransfer, ACalibrationForAnotherProductIsNeverWritten) {
    struct Case {
        const char* product;
        const char* sample;
        const char* madeFor;
        const char* controller;
    };
    const Case cases[] = {
        {"pid205", "SixSpeed_RWD.gdc", "Norvane TCU-6 (6-Speed RWD)",
         "Norvane TCU-205 (product 205, firmware 1.2)"},
        {"pid4", "TransSim_Demo.gdc", "Norvane TCU-205 (Transmission Simulator)",
         "Norvane TCU-4 (product 4, firmware 5.1)"},
        {"pid6", "Truck_4L80E.gdc", "Norvane TCU-4 (4L80E)",
         "Norvane TCU-6 (product 6, firmware 3.4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        Bench b;
        // The two simulators write files of the same names, so each needs a directory of its own.
        const std::string dumped = b.path("dumped"), fresh = b.path("fresh");
        std::filesystem::create_directories(dumped);
        std::filesystem::create_directories(fresh);
        const std::string cal = DataDir + "/samples/" + c.sample;
        // Held by pointer so that the test can end the simulator at a chosen point, before its
        // files are read.
        auto sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--product", c.product, "--dump-tables", dumped});
        ASSERT_TRUE(sim->running());
        const CliRun run =
            b.run({"controller", "write", "--port", sim->path(), "--table", "1", cal});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "torquill-cli: " + cal +
                               ": Nothing was written. This calibration was made for the " +
                               c.madeFor + ", but the connected controller is the " + c.controller +
                               ". Read the calibration from this controller (File > Read "
                               "Calibration from Controller), or open a calibration made for "
                               "it.\n");
        sim.reset(); // writes its tables
        // A second simulator of the same product supplies the reference. It is only identified,
        // never written to, so its tables are the initial ones.
        auto untouched = std::make_unique<SimProcess>(
            std::vector<std::string>{"--product", c.product, "--dump-tables", fresh});
        ASSERT_TRUE(untouched->running());
        ASSERT_EQ(b.run({"controller", "identify", "--port", untouched->path()}).status, 0);
        untouched.reset();
        // Walks the reference files, so a file missing from the other directory reads as empty and
        // differs from a reference with contents.
        for (const auto& entry : std::filesystem::directory_iterator(fresh)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(readFile(dumped + "/" + name), readFile(entry.path().string())) << name;
        }
        // Without any dumped file the loop above would compare nothing and pass; this makes sure
        // there was at least table 1.
        EXPECT_TRUE(std::filesystem::exists(fresh + "/table1.bin"));
    }
}
