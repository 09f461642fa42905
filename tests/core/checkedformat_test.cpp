/*
 * Checks that FormatChecked accepts a printf-style format only when each conversion fits the
 * argument in its position. The table cases share one list of five arguments, and a refused format
 * must return false and leave an empty string. A separate test covers output longer than the
 * buffer, which is cut but still counts as success.
 */
#include "graph/checkedformat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
    const char* format;
    bool ok;
    const char* text;
};

class CheckedFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CheckedFormatTest, FormatsOnlyWhatFitsTheArguments) {
    const FormatCase& c = GetParam();
    // The order matters to the table: "%d" alone is refused because the first argument is text.
    // Unused arguments are fine, as the empty format shows.
    const FormatArg args[] = {FormatArg::Text("30%"), FormatArg::Real(12.5), FormatArg::Text("WOT"),
                              FormatArg::Integer(120), FormatArg::Integer(-7)};
    char out[100];
    EXPECT_EQ(FormatChecked(out, sizeof out, c.format, args), c.ok);
    EXPECT_STREQ(out, c.text);
}

// The argument -7 becomes fffffff9 through %x and 249 (256 - 7) through %hhu.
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
    // Of the 1001 characters asked for, seven fit before the terminator: "xy" and five spaces of
    // the padding.
    EXPECT_TRUE(FormatChecked(out, sizeof out, "xy%999s", args));
    EXPECT_EQ(std::string(out), "xy     ");
    EXPECT_TRUE(FormatChecked(out, sizeof out, "0123456789%s", args));
    EXPECT_EQ(std::string(out), "0123456");
}

} // namespace
