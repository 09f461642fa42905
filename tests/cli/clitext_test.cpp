#include "clicontext.h"
#include "clirun.h"
#include "clitext.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(CliText, HeldMessagesReportTheLastOneInEachCommandsForm) {
    HeldMessages held;
    EXPECT_EQ(held.lastText("none"), "none");
    EXPECT_EQ(held.lastLine("none"), "none");
    EXPECT_EQ(held.lastError("none"), "none");

    held.message("Bad\n\nfile\r\n", "Load Error", MessageIcon::Error, MessageButtons::Ok);
    held.message("Note:\nold revision", "Revision", MessageIcon::Information, MessageButtons::Ok);
    EXPECT_EQ(held.lastText("none"), "Note: old revision");
    EXPECT_EQ(held.lastLine("none"), "Revision: Note: old revision");
    // The last error, its line breaks folded and trailing ones dropped.
    EXPECT_EQ(held.lastError("none"), "Load Error Bad file");

    held.message("", "Empty", MessageIcon::Warning, MessageButtons::Ok);
    EXPECT_EQ(held.lastText("none"), "none");
    EXPECT_EQ(held.lastLine("none"), "Empty: ");
}

TEST(CliText, HeldMessagesPassOnInOrderThenForgetThem) {
    HeldMessages held;
    held.message("one", "", MessageIcon::Warning, MessageButtons::Ok);
    held.message("two\nlines", "Caption", MessageIcon::Information, MessageButtons::Ok);
    std::ostringstream err;
    StreamNotifier to(err);
    held.passOn(to);
    EXPECT_EQ(err.str(), "one\nCaption: two lines\n");
    EXPECT_EQ(held.lastText("none"), "none");
}

TEST(CliText, PrintfTextKeepsLongResultsWhole) {
    EXPECT_EQ(printfText("%-6s|%5.2f", "ab", 3.14159), "ab    | 3.14");
    const std::string name(300, 'n');
    const std::string row = printfText("%-40s %-24s ", name.c_str(), "\"text\"");
    EXPECT_EQ(row, name + " \"text\"                   ");
}

TEST(CliRun, UsageGoesToStderrWithoutACommandAndToStdoutForHelp) {
    const std::string usage =
        "Usage: torquill-cli COMMAND [ARGS] [--app-dir DIR] [--settings FILE]\n\n"
        "  torquill-cli eval FORMULA [--x VALUE] [--simplify] [--json]\n";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runCli({}, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(err.str().starts_with(usage)) << err.str();

    std::ostringstream helpOut;
    std::ostringstream helpErr;
    EXPECT_EQ(runCli({"--help"}, helpOut, helpErr), 0);
    EXPECT_TRUE(helpOut.str().starts_with(usage)) << helpOut.str();
    EXPECT_NE(helpOut.str().find("\n  torquill-cli cal diff A.gdc B.gdc\n"), std::string::npos);
    EXPECT_EQ(helpErr.str(), "");
}

TEST(CliRun, UnknownCommandsAndBadOptionsExitTwoWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"cal", "bogus"},
         "torquill-cli: unknown command \"cal bogus\" (see torquill-cli --help)\n"},
        {{"frob", "--json"}, "torquill-cli: unknown command \"frob\" (see torquill-cli --help)\n"},
        {{"cal", "info", "x.gdc", "--bogus"}, "torquill-cli: unknown option --bogus\n"},
        {{"log", "filter", "x.LOG", "--out"}, "torquill-cli: option --out needs a value\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runCli(c.args, out, err), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), c.err);
    }
}
