/*
 * Holds the table of subcommands and takes a command line from its words to an exit status. runCli
 * answers requests for the version and the general help, finds the table row for the first words,
 * parses the rest against that row's option spec, resolves the application directory and the
 * settings file, and calls the row's function with a CliContext. Lookup, option parsing and help
 * texts read the same table, so a row's spec and its usage text have to be changed together. Usage
 * errors found here return 2; once a command runs, its own return value is the status.
 */
#include "clirun.h"

#include "base/apppaths.h"
#include "calibration/buildinfo.h"
#include "clicontext.h"
#include "clitext.h"
#include "commands.h"

#include <array>
#include <cstring>

namespace {

// A row holds the group, the name, the usage, the summary, the options (those that take a value,
// then the plain flags) and the function to call. An empty name marks a group that is a command by
// itself, such as eval. The row count is part of the array type: a row too many does not compile,
// while a count set too high leaves empty rows at the end that the loops below would still visit.
const std::array<CliCommand, 21>& commandTable() {
    static const std::array<CliCommand, 21> table{{
        {"eval",
         "",
         "eval FORMULA [--x VALUE] [--simplify] [--json]",
         "Evaluates a formula of the definition-file formula language for X = VALUE (default 0)\n"
         "and prints the value. --simplify prints the simplified formula as well; --json\n"
         "prints the value, the error position and the error text as JSON and exits 0.\n"
         "A formula that begins with '-' follows \"--\".",
         {{"--x"}, {"--simplify", "--json"}},
         cmdEval},
        {"def",
         "listing",
         "def listing [--def FILE.def]",
         "Loads a definition file (default: generic.init of the product directory that the\n"
         "settings' [HardwareProfile] names) and prints its variable listing.",
         {{"--def"}, {}},
         cmdDefListing},
        {"def",
         "check",
         "def check DIR",
         "Checks the product data of a product directory PID<n>/<fw> or of a whole application\n"
         "directory: one line per problem; exit 0 when all is well, 1 with problems.",
         {},
         cmdDefCheck},
        {"cal",
         "info",
         "cal info FILE.gdc [--json]",
         "Prints the header, identity, identification record, layout, variables and tables of\n"
         "a calibration.",
         {{}, {"--json"}},
         cmdCalInfo},
        {"cal",
         "new",
         "cal new --def FILE.def --out FILE.gdc",
         "Writes a new calibration from a definition file.",
         {{"--def", "--out"}, {}},
         cmdCalNew},
        {"cal",
         "image",
         "cal image FILE.gdc --out IMAGE.bin",
         "Writes the controller memory image of a calibration.",
         {{"--out"}, {}},
         cmdCalImage},
        {"cal",
         "load-image",
         "cal load-image FILE.gdc IMAGE.bin --out NEW.gdc",
         "Reads a memory image into a calibration and saves the result.",
         {{"--out"}, {}},
         cmdCalLoadImage},
        {"cal",
         "diff",
         "cal diff A.gdc B.gdc [--json]",
         "Lists the variables and table cells that differ; exit 0 when equal, 1 when different.\n"
         "--json prints {\"differences\":[{\"name\",\"a\",\"b\"[,\"table\",\"cell\"]}...]}.",
         {{}, {"--json"}},
         cmdCalDiff},
        {"cal",
         "curves",
         "cal curves FILE.gdc [--json]",
         "Lists the curves of the tuning view: logical and display name, whether the view\n"
         "shows them now, their ten values in the view's units and the shift each governs.",
         {{}, {"--json"}},
         cmdCalCurves},
        {"cal",
         "set-curve",
         "cal set-curve FILE.gdc CURVE (--values V1,...,V10 | --add D) --out NEW.gdc",
         "Sets the ten values of a curve (logical or display name) in the tuning view's units,\n"
         "converted and clamped as dragging its points would, and saves the result.",
         {{"--values", "--add", "--out"}, {}},
         cmdCalSetCurve},
        {"cal",
         "check",
         "cal check FILE.gdc",
         "Checks the shift schedule: each downshift below its upshift by the definition's\n"
         "margin, upshifts not crossing, converter clutch apply above release. One line per\n"
         "problem; exit 0 when sane, 1 with problems.",
         {},
         cmdCalCheck},
        {"log",
         "info",
         "log info FILE.LOG [--json]",
         "Prints the records, duration and gaps of a data log.",
         {{}, {"--json"}},
         cmdLogInfo},
        {"log",
         "csv",
         "log csv FILE.LOG --cal FILE.gdc [--out FILE.CSV] [--time]",
         "Exports a data log as CSV, its columns computed with the calibration's definition "
         "(--time: elapsed seconds first).",
         {{"--cal", "--out"}, {"--time"}},
         cmdLogCsv},
        {"log",
         "filter",
         "log filter FILE.LOG --out NEW.LOG [--upshifts] [--downshifts] [--tcc] [--faults] "
         "[--gear MIN:MAX] [--tps MIN:MAX]",
         "Writes the records of a data log that pass the filters to a new log.",
         {{"--out", "--gear", "--tps"}, {"--upshifts", "--downshifts", "--tcc", "--faults"}},
         cmdLogFilter},
        {"log",
         "shifts",
         "log shifts FILE.LOG --cal FILE.gdc [--json]",
         "Finds every shift and converter clutch apply and release of a data log and measures\n"
         "it against the calibration's curves: speed at the command, governing curve and\n"
         "offset, shift time, flare, samples in the ratio change; a summary per curve.",
         {{"--cal"}, {"--json"}},
         cmdLogShifts},
        {"ports",
         "",
         "ports [--json]",
         "Lists the serial ports present: device path and adapter. --json adds the\n"
         "/dev/serial/by-id name and the USB vendor and product ids.",
         {{}, {"--json"}},
         cmdPorts},
        {"controller",
         "identify",
         "controller identify --port PATH [--json]",
         "Prints the product and firmware numbers of the controller on a port; --json as\n"
         "{\"productMajor\",\"productMinor\",\"firmwareMajor\",\"firmwareMinor\"}.",
         {{"--port"}, {"--json"}},
         cmdControllerIdentify},
        {"controller",
         "read",
         "controller read  --port PATH [--table N] [--cal BASE.gdc] [--choose N] --out FILE.gdc",
         "Reads a calibration from the controller on a port and saves it.",
         {{"--port", "--table", "--cal", "--out", "--choose"}, {}},
         cmdControllerRead},
        {"controller",
         "write",
         "controller write --port PATH (--table N | --all) [--no-verify] FILE.gdc",
         "Writes a calibration to the controller on a port.",
         {{"--port", "--table"}, {"--all", "--no-verify"}},
         cmdControllerWrite},
        {"controller",
         "log",
         "controller log   --port PATH --cal FILE.gdc --seconds S [--out FILE.LOG]",
         "Records a data log from a streaming controller for S seconds.",
         {{"--port", "--cal", "--seconds", "--out"}, {}},
         cmdControllerLog},
        {"controller",
         "report",
         "controller report --port PATH [--out-dir DIR]",
         "Writes the diagnostic report of the controller on a port (.txt and .html) into DIR\n"
         "and prints their paths; exits 1, after writing them, when a region could not be read.",
         {{"--port", "--out-dir"}, {}},
         cmdControllerReport},
    }};
    return table;
}

void printUsage(std::ostream& os) {
    os << "Usage: torquill-cli COMMAND [ARGS] [--app-dir DIR] [--settings FILE]\n\n";
    // The usages are printed with their padding, which puts --port in one column for "controller
    // read  --port" and "controller write --port".
    for (const CliCommand& c : commandTable())
        os << "  torquill-cli " << c.usage << "\n";
    os << "  torquill-cli --version\n";
    os << "\nOptions may stand before or after the arguments; \"--\" ends the options.\n";
}

// The synopsis without the blanks that line the commands up in the overall usage.
std::string singleSpaced(const char* text) {
    std::string out;
    // A blank is dropped only when the output already ends in one: "controller log   --port"
    // becomes "controller log --port".
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != ' ' || out.empty() || out.back() != ' ')
            out += *c;
    return out;
}

// No row's usage names --app-dir or --settings, so both are added and explained here for every
// command.
void printCommandHelp(std::ostream& os, const CliCommand& c) {
    os << "Usage: torquill-cli " << singleSpaced(c.usage)
       << " [--app-dir DIR] [--settings FILE]\n\n"
       << c.summary << "\n\n"
       << "--app-dir DIR    application directory (default: beside the program, or the\n"
          "                 installed data)\n"
          "--settings FILE  settings file (default: Torquill.INI in the application directory\n"
          "                 when writable, else in $XDG_CONFIG_HOME/Torquill)\n"
          "Options may stand before or after the arguments; \"--\" ends the options.\n";
}

// The usages of the commands of `group` ("cal", ...); false when there are none.
bool printGroupHelp(std::ostream& os, const std::string& group) {
    bool any = false;
    for (const CliCommand& c : commandTable()) {
        if (group != c.group)
            continue;
        // The heading waits for the first match. An unknown group therefore prints nothing, and
        // the caller can still give its own message.
        if (!any)
            os << "Usage:\n";
        any = true;
        os << "  torquill-cli " << singleSpaced(c.usage) << "\n";
    }
    if (any)
        os << "\nSee torquill-cli " << group << " COMMAND --help for one command.\n";
    return any;
}

bool isHelpOption(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// Whether --help or -h stands among the options of `args` (not as the value of an option,
// not after "--").
bool asksForHelp(const std::vector<std::string>& args, const CliArgs::Spec& spec) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--")
            return false;
        if (isHelpOption(arg))
            return true;
        // --app-dir and --settings stand in no row's spec, so the scan has to know them by name.
        const bool takesValue =
            spec.valueOptions.count(arg) != 0 || arg == "--app-dir" || arg == "--settings";
        // Steps over the value: in "--out --help" the second word is the value of --out and asks
        // for nothing.
        if (takesValue)
            ++i;
    }
    return false;
}

// Finds the row that the first one or two words name and sets `consumed` to the number of words
// used, which runCli then cuts off: "cal info a.gdc" gives 2, "ports --json" gives 1. Without a
// match it returns null and leaves `consumed` alone. The pointer leads into the static table and
// stays valid.
const CliCommand* findCommand(const std::vector<std::string>& args, std::size_t& consumed) {
    for (const CliCommand& c : commandTable()) {
        if (args.empty() || args[0] != c.group)
            continue;
        // The first word is enough here, so whatever follows counts as an argument: "eval info"
        // passes "info" on to eval.
        if (c.name[0] == '\0') {
            consumed = 1;
            return &c;
        }
        // The name has to be the second word. "cal --json info" finds no row, although options may
        // stand anywhere after the name.
        if (args.size() >= 2 && args[1] == c.name) {
            consumed = 2;
            return &c;
        }
    }
    return nullptr;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // "help COMMAND" is "COMMAND --help".
    if (args.size() > 1 && args[0] == "help") {
        // "help cal diff" becomes "cal diff --help", and "help cal" becomes "cal --help", which
        // lists the group. Each round takes one leading "help" away, so the recursion ends.
        std::vector<std::string> asked(args.begin() + 1, args.end());
        asked.push_back("--help");
        return runCli(asked, out, err);
    }
    if (args.size() == 1 && args[0] == "--version") {
        // No options have been parsed at this point, so the package letter is looked up without an
        // --app-dir value.
        out << BuildInfo::versionText(
            "torquill-cli",
            BuildInfo::packageLetter(AppPaths::resolveAppDir("", AppPaths::executablePath())));
        return 0;
    }
    // An empty command line is an error: the usage goes to the error stream with status 2. Usage
    // that was asked for goes to the output with status 0. The empty test has to stay in front,
    // because args[0] is read right after it and in the code below.
    if (args.empty() || isHelpOption(args[0]) || args[0] == "help") {
        printUsage(args.empty() ? err : out);
        return args.empty() ? 2 : 0;
    }
    std::size_t consumed = 0;
    const CliCommand* command = findCommand(args, consumed);
    // "cal --help" names no row but does name a group. For an unknown group printGroupHelp()
    // prints nothing and returns false, so control goes on to the unknown command message. Groups
    // that are commands by themselves were already found above and get their help further down.
    if (command == nullptr && args.size() > 1 && isHelpOption(args[1]) &&
        printGroupHelp(out, args[0]))
        return 0;
    // A group without its command: the group's commands, as a usage error.
    if (command == nullptr && args.size() == 1 && printGroupHelp(err, args[0]))
        return 2;
    if (command == nullptr) {
        // The second word is quoted too unless it begins with "--": "cal foo" is shown whole, "foo
        // --json" only as "foo".
        err << "torquill-cli: unknown command \"" << args[0]
            << (args.size() > 1 && args[1].rfind("--", 0) != 0 ? " " + args[1] : "")
            << "\" (see torquill-cli --help)\n";
        return 2;
    }
    std::string error;
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(consumed),
                                        args.end());
    // Help is looked for before the parser runs, so "cal diff --help" is answered whatever the
    // parser would say about the other words.
    if (asksForHelp(rest, command->spec)) {
        printCommandHelp(out, *command);
        return 0;
    }
    auto parsed = CliArgs::parse(rest, command->spec, error);
    if (!parsed) {
        err << "torquill-cli: " << error << "\n";
        return 2;
    }
    // The directory comes first because the settings file is resolved with it.
    const std::string appDir =
        AppPaths::resolveAppDir(parsed->value("--app-dir"), AppPaths::executablePath());
    // The context refers to this local notifier and to the caller's streams, so a command must not
    // keep the context or those references after it returns.
    StreamNotifier notifier(err);
    CliContext ctx{
        *parsed, appDir, AppPaths::resolveSettingsFile(parsed->value("--settings"), appDir),
        out,     err,    notifier};
    // The status is passed through unchanged, which lets cal diff use 1 for files that differ.
    return command->run(ctx);
}

// Nobody can answer a box here, so the result is Ok whatever buttons were offered; code that asks
// a question through this notifier gets Ok as its answer. The icon is not printed either, so a
// warning and an error look alike in the output.
MessageResult StreamNotifier::message(const std::string& text, const std::string& caption,
                                      MessageIcon, MessageButtons) {
    err_ << messageLine(text, caption) << "\n";
    return MessageResult::Ok;
}

// Status text is dropped; only message() writes to the stream.
void StreamNotifier::status(const std::string&) {}

int CliContext::fail(const std::string& text) const {
    err << "torquill-cli: " << text << "\n";
    return 1;
}

// Uses fail() for the line alone and replaces its status 1 with 2.
int CliContext::usageError(const std::string& text) const {
    fail(text);
    return 2;
}
