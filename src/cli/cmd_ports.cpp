#include "clicontext.h"
#include "commands.h"

int cmdPorts(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

