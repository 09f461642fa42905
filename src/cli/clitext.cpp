/*
 * Builds the one-line texts of the command line and holds back the core's messages. The core
 * reports through HeldMessages::message(); the command later takes one line from it for an error,
 * or hands everything on with passOn().
 */
#include "clitext.h"

#include "base/inputfile.h"
#include "base/samefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Unlike in oneLine(), each break gives its own blank, so "\r\n" becomes two.
std::string breaksAsBlanks(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

std::string inputFailure(const std::string& path, const std::string& fallback) {
    return InputFile::isNotRegular(path) ? path + InputFile::NotRegularText : fallback;
}

std::string oneLine(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            line += text[i];
            continue;
        }
        // Skips to the last break of the run: "a\r\n\nb" becomes "a b".
        while (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r'))
            ++i;
        line += ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

std::string cannotWrite(const std::string& path) {
    // Saved first, because building the text could change errno.
    const int error = errno;
    return "cannot write " + path +
           (error != 0 ? " (" + std::string(std::strerror(error)) + ")" : "");
}

std::string outputOntoInput(const std::string& out, std::initializer_list<CommandInput> inputs) {
    for (const CommandInput& input : inputs)
        if (SameFile(out, input.path))
            return out + input.isText;
    return {};
}

std::string messageLine(const std::string& text, const std::string& caption) {
    std::string line = caption.empty() ? text : caption + ": " + text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

MessageResult HeldMessages::message(const std::string& text, const std::string& caption,
                                    MessageIcon icon, MessageButtons buttons) {
    held_.push_back({text, caption, icon, buttons});
    // The caller needs an answer before anyone sees the message, so it is Ok whatever the buttons.
    return MessageResult::Ok;
}

std::string HeldMessages::lastError(const std::string& fallback) const {
    // The search runs from the newest message back and passes over warnings that came after the
    // error.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if (it->icon == MessageIcon::Error)
            return oneLine(it->caption.empty() ? it->text : it->caption + " " + it->text);
    return fallback;
}

std::string HeldMessages::lastText(const std::string& fallback) const {
    return held_.empty() || held_.back().text.empty() ? fallback
                                                      : breaksAsBlanks(held_.back().text);
}

std::string HeldMessages::lastLine(const std::string& fallback) const {
    return held_.empty() ? fallback : messageLine(held_.back().text, held_.back().caption);
}

void HeldMessages::passOn(Notifier& to) {
    for (const Held& m : held_)
        to.message(m.text, m.caption, m.icon, m.buttons);
    // A second call then does not show the same messages again.
    held_.clear();
}
