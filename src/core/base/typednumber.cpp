#include "base/typednumber.h"

#include "base/scannumber.h"

#include <charconv>

namespace typed {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number's characters with '.' as the decimal point; false when `text` is not one.
bool normalised(std::string_view text, std::string& out) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            out.push_back('-');
        ++i;
    }
    bool digits = false;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digits = true;
            out.push_back(c);
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            out.push_back('.');
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        out.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            out.push_back(text[i++]);
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i]))
            out.push_back(text[i++]);
        if (i == start)
            return false;
    }
    return i == text.size();
}

} // namespace

std::optional<double> parseNumber(std::string_view text) {
    text = scan::trimSpace(text);
    std::string number;
    if (!normalised(text, number))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt; // out of the range of a double
    return value;
}

std::vector<std::string_view> splitCells(std::string_view line) {
    line = scan::trimSpace(line);
    std::vector<std::string_view> cells;
    if (line.empty())
        return cells;
    const char cellSeparator = line.find('\t') != std::string_view::npos  ? '\t'
                               : line.find(';') != std::string_view::npos ? ';'
                                                                          : '\0';
    if (cellSeparator != '\0') {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = line.find(cellSeparator, start);
            cells.push_back(scan::trimSpace(line.substr(start, end - start)));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        return cells;
    }
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const bool end = i == line.size();
        const bool separates = end || scan::isSpace(line[i]) ||
                               (line[i] == ',' && !(i > 0 && isDigit(line[i - 1]) &&
                                                    i + 1 < line.size() && isDigit(line[i + 1])));
        if (!separates) {
            if (start == std::string_view::npos)
                start = i;
        } else if (start != std::string_view::npos) {
            cells.push_back(line.substr(start, i - start));
            start = std::string_view::npos;
        }
    }
    return cells;
}

NumberLine parseLine(std::string_view line) {
    NumberLine result;
    for (const std::string_view cell : splitCells(line)) {
        const std::optional<double> value = parseNumber(cell);
        if (!value) {
            result.badCell = std::string(cell);
            result.values.clear();
            return result;
        }
        result.values.push_back(*value);
    }
    return result;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace typed
