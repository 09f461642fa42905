// controller read and controller write: a calibration to or from the controller's NVM tables.
#include "base/inifile.h"
#include "base/userchoices.h"
#include "clicontext.h"
#include "cliport.h"
#include "clitext.h"
#include "comm/xcu_monitor.h"
#include "commands.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "transfer/calibrationtransfer.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The answers of the command line: the table from --table or --all, the transmission type
// from --choose (1-based; without it the first, said on stderr), no saving of a modified
// calibration (the result goes to the output file).
class CliChoices : public UserChoices {
public:
    CliChoices(std::ostream& err, int table, int choose)
        : err_(err), table_(table), choose_(choose) {}

    int SelectTable(std::uint16_t, bool) override { return table_; }
    int ChooseTransmissionType(const std::vector<std::string>& texts) override {
        if (choose_ == 0) {
            err_ << "torquill-cli: transmission type: took 1 \"" << oneLine(texts.front())
                 << "\" of " << listed(texts) << " (--choose N takes another)\n";
            return 0;
        }
        if (choose_ > static_cast<int>(texts.size())) {
            chooseError_ = "--choose " + std::to_string(choose_) + ": the transmission types are " +
                           listed(texts);
            return -1;
        }
        return choose_ - 1;
    }
    bool SaveModified(const std::string&) override { return true; }
    // The command names the file to write: it is written as asked.
    bool WriteWithoutTransmissionType() override { return true; }

    const std::string& chooseError() const { return chooseError_; }

private:
    static std::string listed(const std::vector<std::string>& texts) {
        std::string list;
        for (std::size_t i = 0; i < texts.size(); ++i)
            list += (i > 0 ? ", " : "") + std::to_string(i + 1) + " \"" + oneLine(texts[i]) + "\"";
        return list;
    }

    std::ostream& err_;
    int table_;
    int choose_;
    std::string chooseError_;
};

// A positive number of an option, or 0 when the text is none.
int positiveOption(const std::string& text, int high) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > high)
        return 0;
    return static_cast<int>(v);
}

// The document of a transfer: its monitor on the serial device, over the settings file.
struct TransferSession {
    explicit TransferSession(const CliContext& ctx) : settings(ctx.settingsFile) {}

    // Opens the port and makes the document; false with `error` set.
    bool open(const CliContext& ctx, std::string& error) {
        const std::string port = ctx.args.value("--port");
        auto link = openPortLink(port, error);
        if (!link)
            return false;
        auto monitor = std::make_unique<CXCU_Monitor>(std::move(link), &messages);
        doc = std::make_unique<CGDXDoc>(messages, settings, ctx.appDir, std::move(monitor));
        return true;
    }

    // Identifies the controller, as the program does when it connects; false with `error`.
    bool identify(const CliContext& ctx, std::string& error) {
        if (doc->IdentifyController(0, true))
            return true;
        const std::string detail = oneLine(doc->monitor()->last_identity_error());
        error = detail.empty() ? "no controller answered on " + ctx.args.value("--port") : detail;
        return false;
    }

    // Whether the table choice fits the controller's table count word; false with `error`.
    bool tableFits(int table, std::string& error) const {
        const std::uint16_t word = doc->variables().layout().nvmTableCount();
        const int tables = TableSelection::asks(word) ? TableSelection::tableCount(word) : 1;
        if (table == TableChoiceAll) {
            if (tables >= 2 && tables <= MaxNvmTables)
                return true;
            error = "--all: the controller keeps " + std::to_string(tables) +
                    (tables == 1 ? " table" : " tables");
            return false;
        }
        if (table < tables && table < MaxNvmTables)
            return true;
        error = "--table " + std::to_string(table + 1) + ": the controller keeps " +
                std::to_string(tables) + (tables == 1 ? " table" : " tables");
        return false;
    }

    HeldMessages messages;
    IniFile settings;
    std::unique_ptr<CGDXDoc> doc;
};

std::string tableList(const std::vector<int>& tables) {
    std::string list;
    for (std::size_t i = 0; i < tables.size(); ++i)
        list += (i > 0 ? ", " : "") + std::to_string(tables[i] + 1);
    return list;
}

} // namespace

// controller write --port PATH (--table N | --all) [--no-verify] FILE.gdc: each written table
// is read back and compared with the image sent, unless --no-verify.
int cmdControllerWrite(CliContext& ctx) {
    const auto& args = ctx.args;
    if (args.positionals().size() != 1 || args.value("--port").empty() ||
        args.has("--table") == args.has("--all"))
        return ctx.usageError(
            "usage: controller write --port PATH (--table N | --all) [--no-verify] FILE.gdc");
    int table = TableChoiceAll;
    if (args.has("--table")) {
        table = positiveOption(args.value("--table"), MaxNvmTables) - 1;
        if (table < 0)
            return ctx.usageError("--table wants a table number from 1 to 4");
    }
    const std::string path = args.positionals()[0];

    TransferSession s(ctx);
    std::string error;
    if (!s.open(ctx, error))
        return ctx.fail(error);
    if (!OpenCalibrationFile(*s.doc, path).ok())
        return ctx.fail(path + ": " + s.messages.lastError("cannot be loaded"));
    if (!s.identify(ctx, error) || !s.tableFits(table, error))
        return ctx.fail(error);

    CliChoices choices(ctx.err, table, 0);
    CalibrationTransfer transfer(*s.doc, choices);
    transfer.setVerifyAfterWrite(!args.has("--no-verify"));
    const TransferSummary summary = transfer.OnWriteCalibration();
    if (!summary.refused.empty())
        return ctx.fail(path + ": " + oneLine(summary.refused));
    if (!summary.failed.empty())
        return ctx.fail((summary.failed.size() == 1 ? "table " : "tables ") +
                        tableList(summary.failed) +
                        " not written: " + s.messages.lastError("failed"));
    if (!summary.ok())
        return ctx.fail("nothing was written");
    s.messages.passOn(ctx.notifier);
    for (int t : summary.done)
        ctx.out << "Wrote table " << t + 1 << "\n";
    return 0;
}

// controller read --port PATH [--table N] [--cal BASE.gdc] [--choose N] --out FILE.gdc
int cmdControllerRead(CliContext& ctx) {
    const auto& args = ctx.args;
    if (!args.positionals().empty() || args.value("--port").empty() || !args.has("--out") ||
        args.value("--out").empty())
        return ctx.usageError("usage: controller read --port PATH [--table N] [--cal BASE.gdc] "
                              "[--choose N] --out FILE.gdc");
    int table = 0;
    if (args.has("--table")) {
        table = positiveOption(args.value("--table"), MaxNvmTables) - 1;
        if (table < 0)
            return ctx.usageError("--table wants a table number from 1 to 4");
    }
    int choose = 0;
    if (args.has("--choose")) {
        choose = positiveOption(args.value("--choose"), 1000);
        if (choose == 0)
            return ctx.usageError("--choose wants a number from 1");
    }

    const std::string out = args.value("--out");
    const std::string base = args.value("--cal");
    if (const std::string refused = outputOntoInput(out, {{base, IsTheCalibrationText}});
        args.has("--cal") && !refused.empty())
        return ctx.fail(refused);
    TransferSession s(ctx);
    std::string error;
    if (!s.open(ctx, error))
        return ctx.fail(error);
    if (args.has("--cal")) {
        if (!OpenCalibrationFile(*s.doc, base).ok())
            return ctx.fail(base + ": " + s.messages.lastError("cannot be loaded"));
    }
    if (!s.identify(ctx, error))
        return ctx.fail(error);
    // Without a base the read starts from a new calibration of the controller's product (the
    // identification keeps the controller's identity), free of another product's variables.
    if (!args.has("--cal"))
        s.doc->ResetCalibration();
    if (!s.tableFits(table, error))
        return ctx.fail(error);

    CliChoices choices(ctx.err, table, choose);
    CalibrationTransfer transfer(*s.doc, choices);
    const TransferSummary summary = transfer.OnReadCalibration();
    if (!choices.chooseError().empty())
        return ctx.fail(choices.chooseError());
    if (!summary.ok())
        return ctx.fail("table " + std::to_string(table + 1) +
                        " not read: " + s.messages.lastError("failed"));
    errno = 0;
    if (!SaveCalibrationFile(*s.doc, out))
        return ctx.fail(cannotWrite(out));
    s.messages.passOn(ctx.notifier);
    ctx.out << "Read table " << table + 1 << " (" << s.doc->identity().definitionFileName << ")\n";
    return 0;
}
