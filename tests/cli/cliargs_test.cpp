/*
 * Checks how CliArgs::parse splits a command line by a Spec, whose first list holds options that
 * take a value and whose second holds plain flags, and which error text it leaves when it refuses
 * one.
 */
#include "cliargs.h"

#include <gtest/gtest.h>

TEST(CliArgs, OptionsAnywhereAndDoubleDashEndsThem) {
    const CliArgs::Spec spec{{"--x"}, {"--json"}};
    std::string error;
    auto args = CliArgs::parse({"--x", "2", "--", "-X^2", "--json"}, spec, error);
    ASSERT_TRUE(args) << error;
    EXPECT_EQ(args->positionals(), (std::vector<std::string>{"-X^2", "--json"}));
    EXPECT_EQ(args->value("--x"), "2");
    EXPECT_FALSE(args->has("--json"));

    // --app-dir and --settings are accepted although the Spec does not list them, with the value
    // after "=" or in the next argument.
    args =
        CliArgs::parse({"1+2", "--json", "--app-dir=/tmp/a", "--settings", "s.ini"}, spec, error);
    ASSERT_TRUE(args) << error;
    EXPECT_TRUE(args->has("--json"));
    EXPECT_EQ(args->value("--app-dir"), "/tmp/a");
    EXPECT_EQ(args->value("--settings"), "s.ini");
}

TEST(CliArgs, RejectsUnknownOptionsAndMissingValues) {
    const CliArgs::Spec spec{{"--x"}, {"--json"}};
    std::string error;
    EXPECT_FALSE(CliArgs::parse({"--bogus"}, spec, error));
    EXPECT_EQ(error, "unknown option --bogus");
    EXPECT_FALSE(CliArgs::parse({"1", "--x"}, spec, error));
    EXPECT_EQ(error, "option --x needs a value");
    // A flag takes no value, so the whole word --json=1 counts as unknown.
    EXPECT_FALSE(CliArgs::parse({"--json=1"}, spec, error));
    EXPECT_EQ(error, "unknown option --json=1");
}
