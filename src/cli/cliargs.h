#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Arguments of one subcommand: positionals and options, where options may stand before or
// after the positionals and "--" ends the options. Every subcommand also takes --app-dir
// and --settings.
class CliArgs {
public:
    struct Spec {
        std::set<std::string> valueOptions; // "--out" and the like, followed by a value
        std::set<std::string> flags;        // "--json" and the like
    };

    // Parses `args`; on failure returns nothing and sets `error` to a one-line message.
    static std::optional<CliArgs> parse(const std::vector<std::string>& args, const Spec& spec,
                                        std::string& error);

    const std::vector<std::string>& positionals() const { return positionals_; }
    bool has(const std::string& option) const;
    std::string value(const std::string& option, const std::string& fallback = {}) const;

private:
    std::vector<std::string> positionals_;
    std::map<std::string, std::string> options_;
};
