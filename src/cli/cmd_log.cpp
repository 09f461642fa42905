#include "clicontext.h"
#include "commands.h"

int cmdLogInfo(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}

int cmdLogCsv(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}

int cmdLogFilter(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}
