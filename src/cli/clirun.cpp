#include "clirun.h"

#include "base/apppaths.h"
#include "clicontext.h"
#include "clitext.h"
#include "commands.h"

#include <array>
#include <cstring>

namespace {

const std::array<CliCommand, 17>& commandTable() {
    static const std::array<CliCommand, 17> table{{
        {"eval",
         "",
         "eval FORMULA [--x VALUE] [--simplify] [--json]",
         {{"--x"}, {"--simplify", "--json"}},
         cmdEval},
        {"def", "listing", "def listing [--def FILE.def]", {{"--def"}, {}}, cmdDefListing},
        {"def", "check", "def check DIR", {}, cmdDefCheck},
        {"cal", "info", "cal info FILE.gdc [--json]", {{}, {"--json"}}, cmdCalInfo},
        {"cal",
         "new",
         "cal new --def FILE.def --out FILE.gdc",
         {{"--def", "--out"}, {}},
         cmdCalNew},
        {"cal", "image", "cal image FILE.gdc --out IMAGE.bin", {{"--out"}, {}}, cmdCalImage},
        {"cal",
         "load-image",
         "cal load-image FILE.gdc IMAGE.bin --out NEW.gdc",
         {{"--out"}, {}},
         cmdCalLoadImage},
        {"cal", "diff", "cal diff A.gdc B.gdc", {}, cmdCalDiff},
        {"log", "info", "log info FILE.LOG [--json]", {{}, {"--json"}}, cmdLogInfo},
        {"log",
         "csv",
         "log csv FILE.LOG --cal FILE.gdc [--out FILE.CSV]",
         {{"--cal", "--out"}, {}},
         cmdLogCsv},
        {"log",
         "filter",
         "log filter FILE.LOG --out NEW.LOG [--upshifts] [--downshifts] [--tcc] [--faults] "
         "[--gear MIN:MAX] [--tps MIN:MAX]",
         {{"--out", "--gear", "--tps"}, {"--upshifts", "--downshifts", "--tcc", "--faults"}},
         cmdLogFilter},
        {"ports", "", "ports", {}, cmdPorts},
        {"controller",
         "identify",
         "controller identify --port PATH",
         {{"--port"}, {}},
         cmdControllerIdentify},
        {"controller",
         "read",
         "controller read  --port PATH [--table N] [--cal BASE.gdc] [--choose N] --out FILE.gdc",
         {{"--port", "--table", "--cal", "--out", "--choose"}, {}},
         cmdControllerRead},
        {"controller",
         "write",
         "controller write --port PATH (--table N | --all) [--no-verify] FILE.gdc",
         {{"--port", "--table"}, {"--all", "--no-verify"}},
         cmdControllerWrite},
        {"controller",
         "log",
         "controller log   --port PATH --cal FILE.gdc --seconds S [--out FILE.LOG]",
         {{"--port", "--cal", "--seconds", "--out"}, {}},
         cmdControllerLog},
        {"controller",
         "report",
         "controller report --port PATH [--out-dir DIR]",
         {{"--port", "--out-dir"}, {}},
         cmdControllerReport},
    }};
    return table;
}

void printUsage(std::ostream& os) {
    os << "Usage: torquill-cli COMMAND [ARGS] [--app-dir DIR] [--settings FILE]\n\n";
    for (const CliCommand& c : commandTable())
        os << "  torquill-cli " << c.usage << "\n";
    os << "\nOptions may stand before or after the arguments; \"--\" ends the options.\n";
}

const CliCommand* findCommand(const std::vector<std::string>& args, std::size_t& consumed) {
    for (const CliCommand& c : commandTable()) {
        if (args.empty() || args[0] != c.group)
            continue;
        if (c.name[0] == '\0') {
            consumed = 1;
            return &c;
        }
        if (args.size() >= 2 && args[1] == c.name) {
            consumed = 2;
            return &c;
        }
    }
    return nullptr;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(args.empty() ? err : out);
        return args.empty() ? 2 : 0;
    }
    std::size_t consumed = 0;
    const CliCommand* command = findCommand(args, consumed);
    if (command == nullptr) {
        err << "torquill-cli: unknown command \"" << args[0]
            << (args.size() > 1 && args[1].rfind("--", 0) != 0 ? " " + args[1] : "")
            << "\" (see torquill-cli --help)\n";
        return 2;
    }
    std::string error;
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(consumed),
                                        args.end());
    auto parsed = CliArgs::parse(rest, command->spec, error);
    if (!parsed) {
        err << "torquill-cli: " << error << "\n";
        return 2;
    }
    const std::string appDir =
        AppPaths::resolveAppDir(parsed->value("--app-dir"), AppPaths::executablePath());
    StreamNotifier notifier(err);
    CliContext ctx{
        *parsed, appDir, AppPaths::resolveSettingsFile(parsed->value("--settings"), appDir),
        out,     err,    notifier};
    return command->run(ctx);
}

MessageResult StreamNotifier::message(const std::string& text, const std::string& caption,
                                      MessageIcon, MessageButtons) {
    err_ << messageLine(text, caption) << "\n";
    return MessageResult::Ok;
}

void StreamNotifier::status(const std::string&) {}

int CliContext::fail(const std::string& text) const {
    err << "torquill-cli: " << text << "\n";
    return 1;
}
