#pragma once

#include "base/notifier.h"
#include "cliargs.h"

#include <ostream>
#include <string>

// Prints message boxes and status text to the error stream, one line each.
class StreamNotifier : public Notifier {
public:
    explicit StreamNotifier(std::ostream& err) : err_(err) {}
    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    void status(const std::string& text) override;

private:
    std::ostream& err_;
};

// What every subcommand gets: its parsed arguments, the resolved paths and the streams.
struct CliContext {
    CliArgs args;
    std::string appDir;
    std::string settingsFile;
    std::ostream& out;
    std::ostream& err;
    Notifier& notifier;

    // Writes "torquill-cli: <text>" to the error stream and returns 1.
    int fail(const std::string& text) const;
    // The same for a usage error (arguments or option values the command does not take):
    // returns 2.
    int usageError(const std::string& text) const;
};
