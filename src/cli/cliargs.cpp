/*
 * Splits a subcommand's words into positionals and options, refusing option names that the Spec
 * does not admit. has() and value() then look options up by their full spelling, dashes included.
 */
#include "cliargs.h"

std::optional<CliArgs> CliArgs::parse(const std::vector<std::string>& args, const Spec& spec,
                                      std::string& error) {
    CliArgs result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and a word such as "-5" lack the two dashes, so they are positionals.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            result.positionals_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Only the first '=' splits: "--out=a=b" gives "--out" the value "a=b".
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const bool takesValue =
            spec.valueOptions.count(name) != 0 || name == "--app-dir" || name == "--settings";
        if (takesValue) {
            if (inlineValue) {
                result.options_[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it looks like, even "--json"; a repeated option
                // keeps its last value.
                result.options_[name] = args[++i];
            } else {
                error = "option " + name + " needs a value";
                return std::nullopt;
            }
        } else if (spec.flags.count(name) != 0 && !inlineValue) {
            // A flag written as "--json=1" does not get here and is refused as unknown.
            result.options_[name] = "";
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return result;
}

bool CliArgs::has(const std::string& option) const {
    return options_.count(option) != 0;
}

std::string CliArgs::value(const std::string& option, const std::string& fallback) const {
    const auto it = options_.find(option);
    return it == options_.end() ? fallback : it->second;
}
