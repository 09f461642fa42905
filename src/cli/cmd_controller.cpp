/*
 * Validates the arguments before touching the port, then opens a link, gives it to a monitor and
 * prints the version numbers that monitor reads, so nothing reaches the normal output unless the
 * identity read succeeded.
 */
#include "clicontext.h"
#include "cliport.h"
#include "clitext.h"
#include "comm/xcu_monitor.h"
#include "commands.h"
#include "json.h"

#include <cstdint>
#include <memory>
#include <string>

// Asks the controller on PATH (a serial device, or usb) for its identity and prints it, as
// text or with --json as one JSON object.
int cmdControllerIdentify(CliContext& ctx) {
    if (ctx.args.value("--port").empty())
        return ctx.usageError("controller identify needs --port PATH");
    if (!ctx.args.positionals().empty())
        return ctx.usageError("controller identify takes no arguments");
    const std::string path = ctx.args.value("--port");
    std::string error;
    auto link = openPortLink(path, error);
    if (!link)
        return ctx.fail(error);
    // The monitor takes over the link, so `link` is empty from here on.
    CXCU_Monitor monitor(std::move(link), &ctx.notifier);
    std::uint16_t productMajor = 0, productMinor = 0, firmwareMajor = 0, firmwareMinor = 0;
    // Zero means failure; the four numbers are used only after a nonzero result.
    if (monitor.read_identity(&productMajor, &productMinor, &firmwareMajor, &firmwareMinor) == 0) {
        const std::string detail = oneLine(monitor.last_identity_error());
        return ctx.fail(detail.empty() ? "no controller answered on " + path : detail);
    }
    if (ctx.args.has("--json")) {
        JsonWriter json;
        // The braces widen each 16-bit number to unsigned without permitting a narrowing
        // conversion.
        json.beginObject()
            .key("productMajor")
            .value(unsigned{productMajor})
            .key("productMinor")
            .value(unsigned{productMinor})
            .key("firmwareMajor")
            .value(unsigned{firmwareMajor})
            .key("firmwareMinor")
            .value(unsigned{firmwareMinor})
            .endObject();
        ctx.out << json.text() << "\n";
        return 0;
    }
    // The parts print as plain integers without padding: major 1 with minor 5 gives "1.5", minor
    // 10 gives "1.10".
    ctx.out << "Product Version: " << productMajor << "." << productMinor << "\n"
            << "Firmware Revision: " << firmwareMajor << "." << firmwareMinor << "\n";
    return 0;
}
