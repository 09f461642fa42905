/*
 * Runs def listing as a child process and compares its output with the expected table. The
 * definition comes either from --def or, without it, from the generic.init of the product that the
 * settings name. Both ways share the Layout declarations and the listing() header, so a test adds
 * only its own variables. The last test covers definition files that cannot be used.
 */
#include "cliprocess.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The text ends inside the [Declarations] section, so variable lines appended to it belong to that
// section.
const std::string Layout = "[Declarations]\n$TotalBlockSize 0x400\n$DynamicBlockSize 0x200\n"
                           "$NumDynamicTableCells 10\n$NumDynamicTableEntries 20\n"
                           "$DynamicBlockStart 0x200\n$DynamicBlockLayout 1\n"
                           "$DynamicInterpolation 1\n$StaticBlockSize 0x200\n"
                           "$StaticBlockStart 0\n$NVMType 1\n";

// The line for the calibration file is empty because only a definition is listed. `rows` must
// bring its own line ends.
std::string listing(const std::string& defPath, const std::string& rows) {
    return "Current Cal File: \nCurrent Def File: " + defPath +
           "\n\nVariable Name:                                   Type:  Addr:  Value:\n"
           "-------------------------------------------------------------------------------\n" +
           rows;
}

} // namespace

TEST(CliDefListing, ListsTheGivenDefinition) {
    ScratchDir dir;
    // Rate is the first variable with an AUTO address and lands at 0x0000; its default of 1200 is
    // shown in decimal and as 0x4b0. Gain has the fixed address 0x40 and, being an F32, is printed
    // with six decimals.
    const std::string path = dir.write(
        "PID9/2/main.def", "[ApplicationID]\nLogicalName M\nTransmissionType T\nProdName P\n" +
                               Layout + "Rate I16 1:AUTO Def:1200 // rpm\nGain F32 1:0x40 Def:2\n");
    const CliRun run =
        runCliProgram({"def", "listing", "--def", path, "--settings", dir.write("s.ini", "")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              listing(path, "Rate                                             I16    0x0000 "
                            "1200 / 0x4b0\n"
                            "Gain                                             F32    0x0040 "
                            "2.000000\n"));
}

TEST(CliDefListing, DefaultsToTheGenericDefinitionOfTheSettingsProduct) {
    ScratchDir dir;
    // Without a Def: entry the value is listed as 0.
    dir.write("PID7/3/generic.init", Layout + "Only I8 1:5\n");
    // DeviceType and FirmwareVersion select the directory: 7 and 3 lead to PID7/3 below the
    // application directory.
    const std::string settings =
        dir.write("T.INI", "[HardwareProfile]\nDeviceType=7\nFirmwareVersion=3\n");
    const CliRun run =
        runCliProgram({"def", "listing", "--app-dir", dir.path(), "--settings", settings});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              listing(dir.path() + "/PID7/3/generic.init",
                      "Only                                             I8     0x0005 0 / 0\n"));
}

TEST(CliDefListing, FailuresExitWithOneLine) {
    ScratchDir dir;
    const std::string noDecl = dir.write("a.def", "[ApplicationID]\nLogicalName x\n");
    std::string many = Layout;
    // 5000 variables are more than the 4096 the program keeps; the command must then fail instead
    // of listing a part.
    for (int i = 0; i < 5000; ++i)
        many += "V" + std::to_string(i) + " I8 1:AUTO\n";
    const std::string tooMany = dir.write("many.def", many);
    const std::string huge = dir.write("huge.def", "");
    // Resizing gives the file 50 MiB, above the limit of 16 MiB, without the test having to write
    // that much.
    std::filesystem::resize_file(huge, 50u * 1024u * 1024u);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"def", "listing", "--def", dir.path() + "/none.def"},
         "torquill-cli: cannot read definition file " + dir.path() + "/none.def\n"},
        {{"def", "listing", "--def", huge},
         "torquill-cli: definition file " + huge + " is larger than 16777216 bytes\n"},
        {{"def", "listing", "--def", noDecl},
         "torquill-cli: " + noDecl + " has no [Declarations] section\n"},
        {{"def", "listing", "--def", tooMany},
         "torquill-cli: " + tooMany +
             ": Too Many Variables: This definition file declares more variables than the "
             "program can keep (4096); the variables beyond that were not read.\n"},
    };
    const CliSandbox cli;
    for (const Case& c : cases) {
        const CliRun run = cli.run(c.args);
        EXPECT_EQ(run.status, 1);
        // No part of a table may be printed before the failure is noticed.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}
