/*
 * Stands in for the user: a message box is logged and answered at once, so nothing waits for
 * input. Tests queue answers in the order the boxes will come, then read back what was logged.
 */
#pragma once

#include "base/notifier.h"

#include <deque>
#include <string>
#include <vector>

// Records every message box and status text; answers from a script, then with `fallback`.
class RecordingNotifier : public Notifier {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
        MessageButtons buttons;
    };

    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override {
        messages.push_back({text, caption, icon, buttons});
        // With two queued answers, the third box gets fallback, which stays in force from then on.
        if (answers.empty())
            return fallback;
        const MessageResult r = answers.front();
        answers.pop_front();
        return r;
    }
    void status(const std::string& text) override { statusTexts.push_back(text); }

    std::vector<Message> messages;
    std::vector<std::string> statusTexts;
    std::deque<MessageResult> answers;
    MessageResult fallback = MessageResult::Ok;
};
