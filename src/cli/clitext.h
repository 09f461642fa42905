#pragma once

#include "base/notifier.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// printf formatting into a string of whatever length the result has.
template <class... Args> std::string printfText(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Refusals of an output path that names an input of the command ("<path>" + this).
inline constexpr const char* IsTheLogText = " is the log itself";
inline constexpr const char* IsTheCalibrationText = " is the calibration itself";
inline constexpr const char* IsTheDefinitionText = " is the definition file itself";
inline constexpr const char* IsTheImageText = " is the image itself";

// An input of a command, and the refusal of an output that names it.
struct CommandInput {
    const std::string& path;
    const char* isText; // IsTheLogText, ...
};

// Why `out` may not be written: it names one of `inputs` (the same file by device and inode,
// through any link), "<out>" + its isText; empty when it names none of them.
std::string outputOntoInput(const std::string& out, std::initializer_list<CommandInput> inputs);

// Why the input file `path` could not be read: that it is no regular file (a FIFO, device or
// directory, which is never opened), else `fallback`.
std::string inputFailure(const std::string& path, const std::string& fallback);

// "cannot write PATH", with the reason the last failed call left in errno ("(File too large)")
// when there is one. Call it right after the failed write; errno is cleared before the write.
std::string cannotWrite(const std::string& path);

// A message for one line of stderr: each run of line breaks becomes one blank, trailing
// blanks are dropped.
std::string oneLine(const std::string& text);

// A message box as the command line prints it: "caption: text" (the text alone without a
// caption), each line feed a blank.
std::string messageLine(const std::string& text, const std::string& caption);

// Holds the core's messages until a command's outcome is known: a failure is reported as one
// line, a success passes them on (as warnings).
class HeldMessages : public Notifier {
public:
    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    void status(const std::string&) override {}

    // The last error message as "caption text" on one line; `fallback` without one.
    std::string lastError(const std::string& fallback) const;
    // The last message's text, each line break a blank; `fallback` without one or when it is
    // empty.
    std::string lastText(const std::string& fallback) const;
    // The last message as messageLine() gives it; `fallback` without one.
    std::string lastLine(const std::string& fallback) const;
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
