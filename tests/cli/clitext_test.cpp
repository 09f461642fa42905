/*
 * Checks the texts of the command line inside the test program, with string streams in place of
 * stdout and stderr. The first tests cover the messages a HeldMessages keeps and the printf-style
 * formatter. The others pass an argument list to runCli and compare its return value and both
 * streams: a usage error returns 2 and leaves stdout empty, while help that was asked for returns
 * 0 and leaves stderr empty. The expected wording is spelled out here, so a changed message has to
 * be changed in these tests too.
 */
#include "clicontext.h"
#include "clirun.h"
#include "clitext.h"

#include <gtest/gtest.h>

#include <sstream>

// lastText gives the text alone, lastLine puts the caption and a colon before it, and lastError
// joins caption and text with a space. With nothing held, each returns the fallback passed to it.
TEST(CliText, HeldMessagesReportTheLastOneInEachCommandsForm) {
    HeldMessages held;
    EXPECT_EQ(held.lastText("none"), "none");
    EXPECT_EQ(held.lastLine("none"), "none");
    EXPECT_EQ(held.lastError("none"), "none");

    // The error goes in first, so the information after it is the last message: lastText and
    // lastLine must report that one, while lastError has to reach back past it. The two line
    // breaks in a row must become a single space.
    held.message("Bad\n\nfile\r\n", "Load Error", MessageIcon::Error, MessageButtons::Ok);
    held.message("Note:\nold revision", "Revision", MessageIcon::Information, MessageButtons::Ok);
    EXPECT_EQ(held.lastText("none"), "Note: old revision");
    EXPECT_EQ(held.lastLine("none"), "Revision: Note: old revision");
    // The last error, its line breaks folded and trailing ones dropped.
    EXPECT_EQ(held.lastError("none"), "Load Error Bad file");

    // An empty text counts as no text for lastText, which returns the fallback, but lastLine still
    // prints the caption and its colon.
    held.message("", "Empty", MessageIcon::Warning, MessageButtons::Ok);
    EXPECT_EQ(held.lastText("none"), "none");
    EXPECT_EQ(held.lastLine("none"), "Empty: ");
}

// Each message becomes one line, oldest first; without a caption there is no colon in front
// either.
TEST(CliText, HeldMessagesPassOnInOrderThenForgetThem) {
    HeldMessages held;
    held.message("one", "", MessageIcon::Warning, MessageButtons::Ok);
    held.message("two\nlines", "Caption", MessageIcon::Information, MessageButtons::Ok);
    std::ostringstream err;
    StreamNotifier to(err);
    held.passOn(to);
    EXPECT_EQ(err.str(), "one\nCaption: two lines\n");
    // Getting the fallback shows that nothing is held any more, so a message already passed on
    // cannot be reported a second time.
    EXPECT_EQ(held.lastText("none"), "none");
}

TEST(CliText, PrintfTextKeepsLongResultsWhole) {
    EXPECT_EQ(printfText("%-6s|%5.2f", "ab", 3.14159), "ab    | 3.14");
    const std::string name(300, 'n');
    // A printf width is a minimum and cuts nothing: the 300 characters overrun the 40 and stay
    // whole. The quoted word has 6 characters, so the width of 24 adds 18 spaces, and the format's
    // own last space makes 19.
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
    // Only the start is compared, so commands listed after eval can change without touching this
    // check.
    EXPECT_TRUE(err.str().starts_with(usage)) << err.str();

    std::ostringstream helpOut;
    std::ostringstream helpErr;
    EXPECT_EQ(runCli({"--help"}, helpOut, helpErr), 0);
    EXPECT_TRUE(helpOut.str().starts_with(usage)) << helpOut.str();
    // The line break and indent before the command and the line break after it show that it has a
    // line of its own.
    EXPECT_NE(helpOut.str().find("\n  torquill-cli cal diff A.gdc B.gdc [--json]\n"),
              std::string::npos);
    EXPECT_EQ(helpErr.str(), "");
}

TEST(CliRun, UnknownCommandsAndBadOptionsExitTwoWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each case expects its complete message. An unknown command is named by its words without the
    // options, so "frob --json" is reported as "frob". The gears 3:1 both lie within -2 to 10 and
    // fail by their order alone, and 0 seconds fails because the lower limit is itself excluded.
    const Case cases[] = {
        {{"cal", "bogus"},
         "torquill-cli: unknown command \"cal bogus\" (see torquill-cli --help)\n"},
        {{"frob", "--json"}, "torquill-cli: unknown command \"frob\" (see torquill-cli --help)\n"},
        {{"cal", "info", "x.gdc", "--bogus"}, "torquill-cli: unknown option --bogus\n"},
        {{"log", "filter", "x.LOG", "--out"}, "torquill-cli: option --out needs a value\n"},
        // Arguments or values a command does not take: usage errors too, checked before any
        // file is looked at.
        {{"cal", "new", "--def", "x.def"},
         "torquill-cli: usage: cal new --def FILE.def --out FILE.gdc\n"},
        {{"cal", "info"}, "torquill-cli: usage: cal info FILE.gdc [--json]\n"},
        {{"cal", "diff", "a.gdc"}, "torquill-cli: usage: cal diff A.gdc B.gdc [--json]\n"},
        {{"log", "csv", "x.LOG"},
         "torquill-cli: usage: log csv FILE.LOG --cal FILE.gdc [--out FILE.CSV] [--time]\n"},
        {{"log", "filter", "x.LOG", "--out", "y.LOG", "--gear", "3:1"},
         "torquill-cli: --gear wants MIN:MAX, each from -2 to 10, MIN not above MAX\n"},
        {{"controller", "identify"}, "torquill-cli: controller identify needs --port PATH\n"},
        {{"controller", "log", "--port", "p"},
         "torquill-cli: usage: controller log --port PATH --cal FILE.gdc --seconds S [--out "
         "FILE.LOG]\n"},
        {{"controller", "log", "--port", "p", "--cal", "c.gdc", "--seconds", "0"},
         "torquill-cli: --seconds wants a number of seconds above 0, at most 86400\n"},
        {{"eval", "1", "--x", "abc"}, "torquill-cli: --x needs a number, not \"abc\"\n"},
        {{"ports", "extra"}, "torquill-cli: ports takes no arguments\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runCli(c.args, out, err), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), c.err);
    }
}

// A group's name alone lists the group's commands on stderr, as a usage error.
TEST(CliRun, AGroupAloneListsItsCommands) {
    for (const char* group : {"def", "cal", "log", "controller"}) {
        std::ostringstream out;
        std::ostringstream err;
        std::ostringstream help;
        EXPECT_EQ(runCli({group}, out, err), 2) << group;
        EXPECT_EQ(out.str(), "");
        // The err stream of the failed call is passed in again on purpose: anything --help wrote
        // to it would be added to the list already there and break the comparison with help below.
        EXPECT_EQ(runCli({group, "--help"}, help, err), 0);
        EXPECT_EQ(err.str(), help.str()) << group;
        // The space after the group's name makes sure that the whole word was matched, not the
        // beginning of a longer one.
        EXPECT_TRUE(err.str().starts_with(std::string("Usage:\n  torquill-cli ") + group + " "))
            << err.str();
    }
}

TEST(CliRun, EverySubcommandAnswersHelpWithItsOwnUsage) {
    // The words of every command and the start of its usage line.
    const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
        {{"eval"}, "eval FORMULA [--x VALUE]"},
        {{"def", "listing"}, "def listing [--def FILE.def]"},
        {{"def", "check"}, "def check DIR"},
        {{"cal", "info"}, "cal info FILE.gdc [--json]"},
        {{"cal", "new"}, "cal new --def FILE.def --out FILE.gdc"},
        {{"cal", "image"}, "cal image FILE.gdc --out IMAGE.bin"},
        {{"cal", "load-image"}, "cal load-image FILE.gdc IMAGE.bin --out NEW.gdc"},
        {{"cal", "diff"}, "cal diff A.gdc B.gdc"},
        {{"log", "info"}, "log info FILE.LOG [--json]"},
        {{"log", "csv"}, "log csv FILE.LOG --cal FILE.gdc"},
        {{"log", "filter"}, "log filter FILE.LOG --out NEW.LOG"},
        {{"ports"}, "ports [--json] [--app-dir DIR]"},
        {{"controller", "identify"}, "controller identify --port PATH"},
        {{"controller", "read"}, "controller read --port PATH [--table N]"},
        {{"controller", "write"},
         "controller write --port PATH (--table N | --all) [--no-verify] FILE.gdc"},
        {{"controller", "log"}, "controller log --port PATH --cal FILE.gdc"},
        {{"controller", "report"}, "controller report --port PATH"},
    };
    // 17 commands, two spellings of the option and two sets of extra arguments make 68 calls.
    for (const auto& [words, usage] : commands) {
        for (const char* option : {"--help", "-h"}) {
            // The option anywhere among the arguments, even after ones the command would refuse.
            for (const std::vector<std::string>& extra :
                 {std::vector<std::string>{}, {"x.gdc", "--bogus"}}) {
                // The option goes in last, after the extra arguments, as in "cal info x.gdc
                // --bogus -h". Help must win there, although "--bogus" alone is a usage error.
                std::vector<std::string> args = words;
                args.insert(args.end(), extra.begin(), extra.end());
                args.push_back(option);
                SCOPED_TRACE(testing::PrintToString(args));
                std::ostringstream out;
                std::ostringstream err;
                EXPECT_EQ(runCli(args, out, err), 0);
                EXPECT_TRUE(out.str().starts_with("Usage: torquill-cli " + usage)) << out.str();
                EXPECT_NE(out.str().find("--settings FILE"), std::string::npos);
                EXPECT_EQ(err.str(), "");
            }
        }
    }
    // "help COMMAND" says the same.
    std::ostringstream viaHelp, viaOption, err;
    EXPECT_EQ(runCli({"help", "cal", "diff"}, viaHelp, err), 0);
    EXPECT_EQ(runCli({"cal", "diff", "--help"}, viaOption, err), 0);
    EXPECT_EQ(viaHelp.str(), viaOption.str());
}

TEST(CliRun, HelpOnlyWhereAnOptionStands) {
    // A group word lists its commands.
    std::ostringstream group, groupErr;
    EXPECT_EQ(runCli({"cal", "--help"}, group, groupErr), 0);
    EXPECT_TRUE(group.str().starts_with("Usage:\n  torquill-cli cal info FILE.gdc [--json]\n"))
        << group.str();
    // The list of one group must not contain the commands of another.
    EXPECT_EQ(group.str().find("log info"), std::string::npos);

    // After "--" and as the value of an option, -h is an argument like any other.
    std::ostringstream out, err;
    // The return value is left unchecked, since it does not matter here whether "-h" works as a
    // formula. Something has to be printed on either stream, and it must not be the usage.
    runCli({"eval", "--", "-h"}, out, err); // evaluated as a formula
    EXPECT_FALSE(out.str().empty() && err.str().empty());
    EXPECT_EQ(out.str().find("Usage"), std::string::npos);
    std::ostringstream valueOut, valueErr;
    // "--help" is taken as the file name that --def needs, so the call has to fail instead of
    // returning the 0 of a help request.
    EXPECT_NE(runCli({"cal", "new", "--def", "--help", "--out", "/nonexistent/x.gdc"}, valueOut,
                     valueErr),
              0);
    EXPECT_EQ(valueOut.str().find("Usage"), std::string::npos);
}
