#include "clicontext.h"
#include "comm/portenumeration.h"
#include "commands.h"

// One line per serial port present: its path, a tab and its description (may be empty).
int cmdPorts(CliContext& ctx) {
    if (!ctx.args.positionals().empty())
        return ctx.fail("ports takes no arguments");
    for (const SerialPortInfo& port : EnumerateSerialPorts())
        ctx.out << port.path << "\t" << port.description << "\n";
    return 0;
}
