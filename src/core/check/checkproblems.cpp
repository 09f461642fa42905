/*
 * Formats problems and collects them without repeats. The formatted text is the identity, so the
 * same message on another line counts as a new problem.
 */
#include "check/checkproblems.h"

std::string ProblemText(const CheckProblem& problem) {
    if (problem.line > 0)
        return problem.file + ":" + std::to_string(problem.line) + ": " + problem.message;
    return problem.file + ": " + problem.message;
}

void ProblemList::add(const std::string& file, int line, std::string message) {
    // Done before the text is compared, so messages differing just in line break or blank count as
    // one.
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    CheckProblem problem{file, line, std::move(message)};
    if (seen_.insert(ProblemText(problem)).second)
        problems_.push_back(std::move(problem));
}

std::string Quoted(std::string_view text, std::size_t max) {
    std::string out(text.substr(0, max));
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    if (text.size() > max)
        out += "...";
    return "\"" + out + "\"";
}
