#pragma once

#include <string>

// The core's only way to talk to the user: message boxes and the status-bar prompt.
// The UI shows real boxes, the CLI prints to stderr, tests record every call.

enum class MessageIcon { None, Error, Warning, Information, Question };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class MessageResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

class Notifier {
public:
    virtual ~Notifier() = default;

    // A message box; returns the button the user chose. `caption` empty means the
    // application's title.
    virtual MessageResult message(const std::string& text, const std::string& caption,
                                  MessageIcon icon,
                                  MessageButtons buttons = MessageButtons::Ok) = 0;

    // Status-bar prompt text: a result or a step of a long operation.
    virtual void status(const std::string& text) = 0;

    // The controller's connection state for the status bar ("... connected: ...", "Controller
    // Disconnected"). A window keeps it as the text the status bar returns to once a result
    // has been shown long enough. `announce` false: a change that is not to be announced (a
    // stream lost after a transfer) is taken without replacing the text now shown. Without a
    // window an announced state is shown like any status text.
    virtual void connectionStatus(const std::string& text, bool announce) {
        if (announce)
            status(text);
    }

    // How far a long operation (a calibration transfer) has come: 0 to 1 while it runs, a
    // negative value when it has ended. The status text still carries the words.
    virtual void progress(double /*fraction*/) {}
};

// Swallows everything; answers OK. For callers that have nobody to tell.
class SilentNotifier : public Notifier {
public:
    MessageResult message(const std::string&, const std::string&, MessageIcon,
                          MessageButtons) override {
        return MessageResult::Ok;
    }
    void status(const std::string&) override {}
};
