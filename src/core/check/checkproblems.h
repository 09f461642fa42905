#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One problem the data check found: the file as the check names it, the file's line (0 when
// no line can be told) and what is wrong.
struct CheckProblem {
    std::string file;
    int line = 0;
    std::string message;
};

// "FILE:LINE: message", or "FILE: message" without a line.
std::string ProblemText(const CheckProblem& problem);

// The problems of a check in the order found, each reported once; message texts on one line.
class ProblemList {
public:
    void add(const std::string& file, int line, std::string message);
    const std::vector<CheckProblem>& problems() const { return problems_; }
    bool empty() const { return problems_.empty(); }

private:
    std::vector<CheckProblem> problems_;
    std::set<std::string> seen_;
};

// Text from a data file quoted in a message: on one line and cut to `max` characters.
std::string Quoted(std::string_view text, std::size_t max = 80);
