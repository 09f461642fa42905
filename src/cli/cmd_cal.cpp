#include "clicontext.h"
#include "commands.h"

int cmdCalInfo(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}

int cmdCalNew(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}

int cmdCalImage(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}

int cmdCalLoadImage(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}

int cmdCalDiff(CliContext& ctx) {
    return ctx.fail("this command is not built yet");
}
