// Numbers as people type or paste them: either decimal separator, blanks around, nothing else.
#include "base/typednumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(TypedNumber, EitherDecimalSeparatorAndNothingAfterTheNumber) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty optional marks text that must be refused. A lone comma counts as the decimal
    // separator, so "3,73" gives 3.73, but "1,000.50" holds both separators and is no number.
    // "1e999" is refused because it exceeds the range of a double.
    const Case cases[] = {
        {"3,73", 3.73}, {"3.73", 3.73},  {" \t2,5 ", 2.5}, {"-4", -4.0}, {"+.5", 0.5},
        {"5.", 5.0},    {"1e3", 1000.0}, {"2,5E-1", 0.25}, {"3.7x", {}}, {"1,000.50", {}},
        {"", {}},       {"  ", {}},      {"-", {}},        {".", {}},    {"inf", {}},
        {"nan", {}},    {"1e", {}},      {"0x10", {}},     {"1 2", {}},  {"1e999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> value = typed::parseNumber(c.text);
        // Stops the test on a mismatch, so that *c.value below is read only when both sides hold a
        // number.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
    }
}

TEST(TypedNumber, LinesSplitAsSpreadsheetsAndPeopleWriteThem) {
    using Cells = std::vector<std::string_view>;
    struct Case {
        const char* line;
        Cells cells;
    };
    // In "1;2,5; 3" the semicolons separate, the comma stays in "2,5" and the blank before 3 is
    // dropped. A run of blanks separates once, whereas two tabs enclose an empty cell.
    const Case cases[] = {
        {"20\t25,5\t30", {"20", "25,5", "30"}}, // tabs: a comma is a decimal comma
        {"1;2,5; 3", {"1", "2,5", "3"}},
        {"20, 25, 30", {"20", "25", "30"}}, // a comma followed by a blank separates
        {"2,5 3,5", {"2,5", "3,5"}},
        {"  7   8 ", {"7", "8"}},
        {"1\t\t3", {"1", "", "3"}}, // an empty spreadsheet cell is kept
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(typed::splitCells(c.line), c.cells);
    }

    const typed::NumberLine good = typed::parseLine("1\t2,5\t-3");
    EXPECT_EQ(good.values, (std::vector<double>{1.0, 2.5, -3.0}));
    EXPECT_FALSE(good.badCell);
    const typed::NumberLine bad = typed::parseLine("hello world");
    EXPECT_TRUE(bad.values.empty());
    EXPECT_EQ(bad.badCell, std::optional<std::string>("hello"));

    // A CR before the line feed is dropped and the blank line in the middle is kept, but the final
    // line feed adds no empty line.
    EXPECT_EQ(typed::splitLines("a\r\nb\n\nc\n"), (Cells{"a", "b", "", "c"}));
}

} // namespace
