/*
 * Evaluates one formula, with an optional x, through CFormulaParser and prints the result with 17
 * significant digits, enough to restore the same double. With --json the error position and text
 * are part of the output and the exit code is 0; in plain text the error goes to the error stream
 * and helps decide the exit code.
 */
#include "clicontext.h"
#include "clitext.h"
#include "commands.h"
#include "json.h"

#include "formula/formulaparser.h"

#include <cstdlib>

// eval FORMULA [--x VALUE] [--simplify] [--json]
int cmdEval(CliContext& ctx) {
    const auto& positionals = ctx.args.positionals();
    if (positionals.size() != 1)
        return ctx.usageError("eval needs exactly one FORMULA");
    double x = 0.0;
    if (ctx.args.has("--x")) {
        const std::string text = ctx.args.value("--x");
        char* end = nullptr;
        x = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "1.5k" leaves end on the k. An
        // empty text needs its own test, because end then already points at the terminator.
        if (text.empty() || *end != '\0')
            return ctx.usageError("--x needs a number, not \"" + text + "\"");
    }
    CFormulaParser parser(&ctx.notifier);
    int errorPosition = 0;
    std::string errorText;
    const double value =
        parser.Evaluate(positionals[0], x, errorPosition, errorText, ctx.args.has("--simplify"));

    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.beginObject()
            .key("value")
            .value(printfText("%.17g", value))
            .key("errorPosition")
            .value(errorPosition)
            .key("errorText")
            .value(errorText)
            .endObject();
        ctx.out << json.text() << "\n";
        return 0;
    }
    ctx.out << printfText("%.17g", value) << "\n";
    if (errorText.empty())
        return 0;
    const auto start = errorText.find_first_not_of(' ');
    ctx.err << "torquill-cli: " << errorText.substr(start == std::string::npos ? 0 : start) << "\n";
    // A message alone does not fail the command: exit 1 needs a nonzero error position or a
    // refusal by the parser.
    return errorPosition != 0 || parser.Refused() ? 1 : 0;
}
