// controller report: the diagnostic report of the controller's learned values, as a text file
// and an HTML file.
#include "base/apppaths.h"
#include "base/inifile.h"
#include "clicontext.h"
#include "cliport.h"
#include "clitext.h"
#include "comm/xcu_monitor.h"
#include "commands.h"
#include "document/gdxdoc.h"
#include "report/diagnosticreport.h"

#include <memory>
#include <string>

// controller report --port PATH [--out-dir DIR]
int cmdControllerReport(CliContext& ctx) {
    const auto& args = ctx.args;
    // An --out-dir given with an empty value is refused here; only leaving the option out selects
    // the default report directory below.
    if (!args.positionals().empty() || args.value("--port").empty() ||
        (args.has("--out-dir") && args.value("--out-dir").empty()))
        return ctx.usageError("usage: controller report --port PATH [--out-dir DIR]");
    const std::string port = args.value("--port");
    const std::string directory =
        args.has("--out-dir") ? args.value("--out-dir") : AppPaths::reportDirectory(ctx.appDir);

    std::string error;
    auto link = openPortLink(port, error);
    if (!link)
        return ctx.fail(error);
    // Messages and settings are declared before the document that is given them, so they are
    // destroyed after it. Holding the messages lets a failed read quote the last error in its own
    // text.
    HeldMessages messages;
    IniFile settings(ctx.settingsFile);
    auto monitor = std::make_unique<CXCU_Monitor>(std::move(link), &messages);
    CGDXDoc doc(messages, settings, ctx.appDir, std::move(monitor));
    // The controller's product directory gives the flash layout the reads go through.
    if (!doc.IdentifyController(0, true)) {
        // The monitor was moved into the document, so its error text is reached through the
        // document.
        const std::string why = oneLine(doc.monitor()->last_identity_error());
        return ctx.fail(why.empty() ? "no controller answered on " + port : why);
    }

    CDiagnosticReport report(doc, directory);
    std::string name = CDiagnosticReport::BaseName;
    if (!report.WriteDiagnosticReport(name))
        return ctx.fail("cannot write " + report.TextPath(name) + " and " + report.HtmlPath(name));
    // Files that were written can still lack values: this case fails the command but leaves them
    // in place and points to the text file.
    if (!report.ReadsComplete())
        return ctx.fail("the controller could not be read in full (" +
                        messages.lastError("read failed") + "); " + report.TextPath(name) +
                        " marks what is missing");
    // Reached only after a complete report; the earlier failure exits do not pass the held
    // messages on.
    messages.passOn(ctx.notifier);
    ctx.out << report.TextPath(name) << "\n" << report.HtmlPath(name) << "\n";
    return 0;
}
