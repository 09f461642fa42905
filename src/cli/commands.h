#pragma once

#include "cliargs.h"

struct CliContext;

// One subcommand of torquill-cli: the words that select it, its options and its body.
struct CliCommand {
    const char* group;   // "eval", "def", "cal", ...
    const char* name;    // second word, or "" for one-word commands
    const char* usage;   // the synopsis line shown by --help
    const char* summary; // what it does, shown by its own --help
    CliArgs::Spec spec;  // options it takes besides --app-dir and --settings
    int (*run)(CliContext&);
};

int cmdEval(CliContext& ctx);
int cmdDefListing(CliContext& ctx);
int cmdDefCheck(CliContext& ctx);
int cmdCalInfo(CliContext& ctx);
int cmdCalNew(CliContext& ctx);
int cmdCalImage(CliContext& ctx);
int cmdCalLoadImage(CliContext& ctx);
int cmdCalDiff(CliContext& ctx);
int cmdCalCurves(CliContext& ctx);
int cmdCalSetCurve(CliContext& ctx);
int cmdCalCheck(CliContext& ctx);
int cmdLogInfo(CliContext& ctx);
int cmdLogCsv(CliContext& ctx);
int cmdLogFilter(CliContext& ctx);
int cmdLogShifts(CliContext& ctx);
int cmdPorts(CliContext& ctx);
int cmdControllerIdentify(CliContext& ctx);
int cmdControllerRead(CliContext& ctx);
int cmdControllerWrite(CliContext& ctx);
int cmdControllerLog(CliContext& ctx);
int cmdControllerReport(CliContext& ctx);
