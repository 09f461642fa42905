#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbers as people type them into a box or paste them from a spreadsheet, whatever the
// locale: blanks around, an optional sign, digits with at most one decimal separator ('.' or
// ','), an optional exponent (e or E, sign, digits). The whole text must be the number:
// "3.7x", "1,000.50", "inf" and "" are not numbers.
namespace typed {

std::optional<double> parseNumber(std::string_view text);

// The cells of one line of numbers: split at tabs when the line has one (a spreadsheet row;
// a comma inside a cell is a decimal comma), else at semicolons when it has one, else at runs
// of white space and at commas that do not stand between two digits ("20, 25, 30" is three
// cells, "2,5 3,5" two). Empty cells of a tab or semicolon line are kept (they are not
// numbers); blank ends of the line are not cells.
std::vector<std::string_view> splitCells(std::string_view line);

// One line of numbers: the values, or the first cell that is not a number.
struct NumberLine {
    std::vector<double> values;
    std::optional<std::string> badCell; // set: nothing in `values` is to be used
};
NumberLine parseLine(std::string_view line);

// The lines of a pasted text (LF or CR LF), without a last empty line.
std::vector<std::string_view> splitLines(std::string_view text);

} // namespace typed
