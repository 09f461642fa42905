#pragma once

#include "app/notifier.h"

#include <string>
#include <vector>

// A message for one line of stderr: each run of line breaks becomes one blank, trailing
// blanks are dropped.
std::string oneLine(const std::string& text);

// Holds the core's messages until a command's outcome is known: a failure is reported as one
// line, a success passes them on (as warnings).
class HeldMessages : public Notifier {
public:
    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    void status(const std::string&) override {}

    // The last error message as "caption text" on one line; `fallback` without one.
    std::string lastError(const std::string& fallback) const;
    // Shows the held messages through `to` and forgets them.
    void passOn(Notifier& to);

private:
    struct Held {
        std::string text;
        std::string caption;
        MessageIcon icon;
        MessageButtons buttons;
    };
    std::vector<Held> held_;
};
