#include "clicontext.h"
#include "commands.h"

int cmdDefListing(CliContext& ctx) { return ctx.fail("this command is not built yet"); }

