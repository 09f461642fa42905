#pragma once

#include "base/notifier.h"

#include <string>
#include <vector>

// Keeps the messages of work done on another thread until the thread that talks to the user
// passes them on; answers OK meanwhile. Used by one thread at a time.
class DeferredNotifier : public Notifier {
public:
    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons) override {
        held_.push_back({text, caption, icon});
        return MessageResult::Ok;
    }
    void status(const std::string&) override {}

    // Shows the held messages through `to` and forgets them.
    void passOn(Notifier& to) {
        for (const Held& h : held_)
            to.message(h.text, h.caption, h.icon);
        held_.clear();
    }

private:
    struct Held {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    std::vector<Held> held_;
};
