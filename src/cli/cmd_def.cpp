#include "base/apppaths.h"
#include "base/inifile.h"
#include "check/datacheck.h"
#include "clicontext.h"
#include "clitext.h"
#include "commands.h"
#include "definition/definitiontext.h"
#include "definition/variabletable.h"

#include <filesystem>
#include <system_error>

// def listing [--def FILE.def]: the variable listing of a definition, read as a new
// calibration reads it (full rebuild). Without --def: generic.init of the product directory
// that the settings' HardwareProfile names.
int cmdDefListing(CliContext& ctx) {
    if (!ctx.args.positionals().empty())
        return ctx.usageError("def listing takes no arguments besides --def FILE.def");
    std::string path;
    std::string productDirectory;
    std::string fileName;
    if (ctx.args.has("--def")) {
        path = ctx.args.value("--def");
        productDirectory = AppPaths::directoryOf(path);
        if (productDirectory.empty())
            productDirectory = ".";
        fileName = AppPaths::baseName(path);
    } else {
        const IniFile settings(ctx.settingsFile);
        productDirectory = AppPaths::productDirectory(
            ctx.appDir, settings.getInt("HardwareProfile", "DeviceType", 4),
            settings.getInt("HardwareProfile", "FirmwareVersion", 5));
        fileName = "generic.init";
        path = productDirectory + "/" + fileName;
    }

    DefinitionText definition;
    if (!definition.LoadDefinitionText(path)) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size > MaxDefinitionFileSize)
            return ctx.fail("definition file " + path + " is larger than " +
                            std::to_string(MaxDefinitionFileSize) + " bytes");
        return ctx.fail(inputFailure(path, "cannot read definition file " + path));
    }
    ApplicationIdentity identity;
    definition.ReadApplicationID(identity);

    HeldMessages messages;
    TableStore tables;
    VariableTable variables(tables, &messages);
    DeclarationsResult result = DeclarationsResult::Parsed;
    variables.ParseDeclarations(definition, 1, &result);
    switch (result) {
    case DeclarationsResult::NoSection:
        return ctx.fail(path + " has no [Declarations] section");
    case DeclarationsResult::MissingLayoutKey:
        return ctx.fail(path + ": [Declarations] lacks a required $ key or its number");
    case DeclarationsResult::TooManyVariables:
        return ctx.fail(path + ": " + messages.lastLine("too many variables"));
    case DeclarationsResult::Parsed:
        break;
    }
    messages.passOn(ctx.notifier);
    variables.WriteVariableListing(ctx.out, "", productDirectory, fileName);
    return 0;
}

// def check DIR: the problems of the product data in a product directory or an application
// directory, one line each. Exit 0 without problems, 1 with problems, 2 on a usage or read
// error.
int cmdDefCheck(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1) {
        ctx.err << "torquill-cli: usage: def check DIR\n";
        return 2;
    }
    std::vector<CheckProblem> problems;
    std::string error;
    if (!CheckDataDirectory(ctx.args.positionals()[0], problems, error)) {
        ctx.err << "torquill-cli: " << error << "\n";
        return 2;
    }
    for (const CheckProblem& problem : problems)
        ctx.out << ProblemText(problem) << "\n";
    return problems.empty() ? 0 : 1;
}
