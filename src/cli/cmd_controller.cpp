#include "clicontext.h"
#include "commands.h"

int cmdControllerIdentify(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

int cmdControllerRead(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

int cmdControllerWrite(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

int cmdControllerLog(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

int cmdControllerReport(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

