#include "clicontext.h"
#include "commands.h"

int cmdEval(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

