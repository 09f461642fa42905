#include "clicontext.h"
#include "comm/portenumeration.h"
#include "commands.h"
#include "json.h"

// One line per serial port present: its path, a tab and its description (may be empty); with
// --json one array of objects that also name the port's /dev/serial/by-id link and USB ids
// (empty texts where the port has none).
int cmdPorts(CliContext& ctx) {
    if (!ctx.args.positionals().empty())
        return ctx.usageError("ports takes no arguments");
    const std::vector<SerialPortInfo> ports = EnumerateSerialPorts();
    if (!ctx.args.has("--json")) {
        for (const SerialPortInfo& port : ports)
            ctx.out << port.path << "\t" << port.description << "\n";
        return 0;
    }
    JsonWriter json;
    json.beginArray();
    for (const SerialPortInfo& port : ports)
        json.beginObject()
            .key("path")
            .value(port.path)
            .key("description")
            .value(port.description)
            .key("byId")
            .value(port.byIdPath)
            .key("vendorId")
            .value(port.vendorId)
            .key("productId")
            .value(port.productId)
            .endObject();
    json.endArray();
    ctx.out << json.text() << "\n";
    return 0;
}
