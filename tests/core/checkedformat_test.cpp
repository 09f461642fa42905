/*
 * Checks FormatChecked, which formats a run-time format string against a typed argument list and
 * returns false when the two do not fit. One table of formats shares a single argument list, so
 * each row shows how far its conversions may go before they are refused. The other tests fix what
 * a short buffer receives, and compare number output character by character with snprintf for the
 * same format, value and buffer size.
 */
#include "graph/checkedformat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// One row: the format, whether it must be accepted, and the exact text expected. Refused rows
// expect an empty text.
struct FormatCase {
    const char* format;
    bool ok;
    const char* text;
};

class CheckedFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CheckedFormatTest, FormatsOnlyWhatFitsTheArguments) {
    const FormatCase& c = GetParam();
    // Conversions take these in order, so a row must start with %s to be accepted if it has any
    // conversion. Arguments left over are allowed: "%s: %.1f mph" uses only the first two. The
    // "30%" also shows that a percent sign inside an argument is copied and not read as a
    // conversion.
    const FormatArg args[] = {FormatArg::Text("30%"), FormatArg::Real(12.5), FormatArg::Text("WOT"),
                              FormatArg::Integer(120), FormatArg::Integer(-7)};
    // Left uninitialised, so the comparison below also proves that a refused format still writes a
    // terminated empty string.
    char out[100];
    EXPECT_EQ(FormatChecked(out, sizeof out, c.format, args), c.ok);
    EXPECT_STREQ(out, c.text);
}

// Integers are 32 bits wide: -7 under %+x gives fffffff9, and under %hhu only its low byte is
// left, 256 - 7 = 249. Refused rows cover a wrong type, a sixth conversion for five arguments,
// widths taken from arguments, positions, and a lone percent sign at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedFormatTest,
    ::testing::Values(FormatCase{"", true, ""}, FormatCase{"plain 100%%", true, "plain 100%"},
                      FormatCase{"%s: %.1f mph", true, "30%: 12.5 mph"},
                      FormatCase{"%-5s|%8.3e|%s|%04d|%+x", true,
                                 "30%  |1.250e+01|WOT|0120|fffffff9"},
                      FormatCase{"%s %lf %s %hd %hhu", true, "30% 12.500000 WOT 120 249"},
                      FormatCase{"%s %G", true, "30% 12.5"}, FormatCase{"%d", false, ""},
                      FormatCase{"%s %d", false, ""}, FormatCase{"%s %f %f", false, ""},
                      FormatCase{"%s %f %s %d %s", false, ""},
                      FormatCase{"%s %f %s %d %d %d", false, ""}, FormatCase{"%n", false, ""},
                      FormatCase{"%*s", false, ""}, FormatCase{"%1$s", false, ""},
                      FormatCase{"%ls", false, ""}, FormatCase{"%s %Lf", false, ""},
                      FormatCase{"%s %f %s %ld", false, ""}, FormatCase{"%1000s", false, ""},
                      FormatCase{"%s %p", false, ""}, FormatCase{"50%", false, ""}));

TEST(CheckedFormat, LongResultsAreCutToTheBuffer) {
    const FormatArg args[] = {FormatArg::Text("abcdefghij")};
    char out[8];
    EXPECT_TRUE(FormatChecked(out, sizeof out, "%s%s", args) == false);
    // Being cut is no failure. The width 999 is accepted, and of "xy" plus its padding the 8-byte
    // buffer keeps 7 characters and the terminator.
    EXPECT_TRUE(FormatChecked(out, sizeof out, "xy%999s", args));
    EXPECT_EQ(std::string(out), "xy     ");
    // Here the cut falls in the plain text, before the argument is reached.
    EXPECT_TRUE(FormatChecked(out, sizeof out, "0123456789%s", args));
    EXPECT_EQ(std::string(out), "0123456");
}

} // namespace

// The common conversions are formatted without printf: every text, cut or not, is printf's.
TEST(CheckedFormat, NumbersAsPrintfGivesThem) {
    // Halves go to the even neighbour: under %.0f, 0.5 gives 0 while 1.5 and 2.5 both give 2. Near
    // halves follow the stored binary value, so 2.675 under %.2f gives 2.67.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each with both signs: exact halves, near halves, the extremes, no numbers, and whole
    // numbers about 2^53.
    std::vector<double> reals = {0.0,  0.004, 7.0,   0.5,  1.5,    2.5,      0.125,  0.375, 0.05,
                                 0.15, 1.005, 2.675, 1e22, 1234.5, 99999.95, 5e-324, inf,   nan};
    reals.insert(reals.end(),
                 {0.3333333333333333, 0.6666666666666666, 1000000000000000.5, 123456789012.345,
                  4294967295.0, 1.7976931348623157e308, 2.2250738585072014e-308, 9007199254740991.0,
                  9007199254740992.0, 9007199254740993.0});
    const char* realFormats[] = {"%f",      "%.0f",  "%.1f",     "%.2f",   "%5.1f",   "%10.0f",
                                 "%-8.3f|", "%.15f", "%.20f",    "%.999f", "%999.2f", "%-999f",
                                 "%lf ms",  "%4.f",  "x%.1f%%y", "%0.3f"};
    const int integers[] = {0,   1,    -1,     7,     -7,         42,
                            255, 4095, -32768, 65535, 2147483647, std::numeric_limits<int>::min()};
    const char* integerFormats[] = {"%d",     "%i",     "%u",    "%x",  "%X",
                                    "0x%02X", "%04x",   "%08X",  "%5d", "%-6d|",
                                    "%05d",   "%-05d|", "%d ms", "%0d", "%999d"};
    // The longest text, the negative of the largest double under %.999f, has 1 + 309 + 1 + 999 =
    // 1310 characters, so 1500 holds every result whole. 128 cuts only the long ones, and 6 cuts
    // many ordinary ones.
    for (const std::size_t size : {std::size_t{128}, std::size_t{1500}, std::size_t{6}}) {
        std::vector<char> out(size);
        std::vector<char> expected(size);
        for (const char* format : realFormats)
            for (const double r : reals)
                for (const double x : {r, -r}) {
                    const FormatArg arg = FormatArg::Real(x);
                    ASSERT_TRUE(FormatChecked(out.data(), size, format, {&arg, 1}));
                    std::snprintf(expected.data(), size, format, x);
                    EXPECT_STREQ(out.data(), expected.data()) << format << " " << x << " " << size;
                }
        for (const char* format : integerFormats)
            for (const int n : integers) {
                const FormatArg arg = FormatArg::Integer(n);
                ASSERT_TRUE(FormatChecked(out.data(), size, format, {&arg, 1}));
                std::snprintf(expected.data(), size, format, n);
                EXPECT_STREQ(out.data(), expected.data()) << format << " " << n << " " << size;
            }
    }
}
