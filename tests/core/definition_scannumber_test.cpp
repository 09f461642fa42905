/*
 * Runs the scan functions against the C library's sscanf, so the expected results come from the
 * library and not from a table. The first test puts each entry of Inputs through five pairs of
 * format and scanner, and a shared helper compares conversion count, value and characters used.
 * The second test covers what that comparison leaves out: a view that ends before its buffer does,
 * outputs after a failure, and words with a length limit.
 */
#include "base/scannumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Inputs where scanf's rules are easy to get wrong: prefixes, bases, signs, overflow,
// partial words, exponents, hexadecimal floats, special values.
const char* const Inputs[] = {
    "0x10",
    "010",
    "abc",
    "0x",
    "0xg",
    "08",
    "-0x10",
    "+",
    "-",
    " \t12abc",
    "+-1",
    "  -  1",
    "0X1f",
    "  \t-010",
    "1e5",
    "1.5.3",
    "5.",
    ".5",
    "1e",
    "1e+",
    "1e-",
    "-.e1",
    "e5",
    "inf",
    "-INF",
    "infi",
    "infinit",
    "InFiNiTy",
    "nan",
    "nanx",
    "na",
    "0x1p3",
    "0x1p",
    "0x.8",
    "0x.",
    "0xp1",
    "-0x",
    "0x1.8p1",
    "4294967295",
    "70000",
    "-70000",
    "0x80000000",
    "99999999999",
    "-99999999999",
    "99999999999999999999999",
    "-99999999999999999999999",
    "-9223372036854775808",
    "9223372036854775808",
    "",
    "   ",
    "1200 Def:5",
    "0x40:AUTO",
    "-0",
    "+0x7fff",
    "0xffff",
    "1,5",
    "12e3x",
};

// T must be the type the format writes, such as std::int16_t for %hi, because sscanf stores
// through a plain pointer.
template <typename T, typename Scan>
void expectLikeSscanf(const char* input, const char* format, Scan scanner) {
    T expected{};
    int expectedUsed = -1;
    // %n stores the number of characters read so far and doesn't add to the returned count, so a
    // successful scan still gives 1.
    const std::string withCount = std::string(format) + "%n";
    int expectedN = std::sscanf(input, withCount.c_str(), &expected, &expectedUsed);
    if (expectedN < 0)
        expectedN = 0; // end of input counts as no conversion here
    T actual{};
    std::size_t used = 99;
    const int n = scanner(input, actual, &used);
    EXPECT_EQ(n, expectedN) << format;
    // After a failed conversion sscanf doesn't reach %n, so expectedUsed is still -1 and there is
    // no value to compare.
    if (n != 1 || expectedN != 1)
        return;
    if constexpr (std::is_floating_point_v<T>) {
        // NaN is unequal to itself, so EXPECT_EQ would fail on two matching NaNs.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual)) << format;
        else
            EXPECT_EQ(actual, expected) << format;
    } else {
        EXPECT_EQ(actual, expected) << format;
    }
    EXPECT_EQ(used, static_cast<std::size_t>(expectedUsed)) << format;
}

} // namespace

TEST(ScanNumber, BehavesLikeTheCLibrarysScanf) {
    for (const char* input : Inputs) {
        SCOPED_TRACE(std::string("input \"") + input + "\"");
        expectLikeSscanf<std::int32_t>(input, "%i",
                                       [](std::string_view s, std::int32_t& v, std::size_t* u) {
                                           return scan::scanInt(s, v, u);
                                       });
        expectLikeSscanf<std::int16_t>(input, "%hi",
                                       [](std::string_view s, std::int16_t& v, std::size_t* u) {
                                           return scan::scanShort(s, v, u);
                                       });
        // Unlike %i, %d takes no base from a prefix: "0x10" gives 16 with %i, but 0 with one
        // character used here.
        expectLikeSscanf<std::int32_t>(input, "%d",
                                       [](std::string_view s, std::int32_t& v, std::size_t* u) {
                                           return scan::scanDecimal(s, v, u);
                                       });
        expectLikeSscanf<float>(input, "%g", [](std::string_view s, float& v, std::size_t* u) {
            return scan::scanFloat(s, v, u);
        });
        expectLikeSscanf<double>(input, "%lg", [](std::string_view s, double& v, std::size_t* u) {
            return scan::scanDouble(s, v, u);
        });
    }
}

TEST(ScanNumber, StopsAtTheEndOfTheViewAndLeavesOutputOnFailure) {
    std::int32_t v = 0;
    std::size_t used = 0;
    // The literal goes on after the view's three characters; a scanner that ran to the terminator
    // would return 123456.
    EXPECT_EQ(scan::scanInt(std::string_view("123456", 3), v, &used), 1);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(used, 3u);
    float f = 0;
    EXPECT_EQ(scan::scanFloat(std::string_view("2.5e10", 3), f), 1);
    EXPECT_EQ(f, 2.5f);

    v = 77;
    EXPECT_EQ(scan::scanInt("x1", v, &used), 0);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(used, 0u);

    std::string_view word;
    EXPECT_EQ(scan::scanWord("  ABCDEFG rest", 4, word, &used), 1);
    EXPECT_EQ(word, "ABCD");
    // Two leading blanks plus the four letters the limit allows make 6.
    EXPECT_EQ(used, 6u);
    EXPECT_EQ(scan::scanWord(" \t ", 4, word), 0);
}
