/*
 * Runs the eval command as a separate program with an empty settings file and compares its output.
 * With --json an error in the formula is part of the object and the status stays 0. Without it the
 * value still goes to stdout, but the error goes to stderr and the status is 1. Arguments the
 * command cannot use give 2.
 */
#include "cliprocess.h"

#include <gtest/gtest.h>

TEST(CliEval, JsonObjectForResultsErrorsAndTheEmptyFormula) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // The values pin down the evaluator's own rules. Powers group from the left: 2^3^2 is 8^2, so
    // 64 and not 512. The minus sign binds before the power, so -X^2 with X = 2 is 4. A comma
    // serves as decimal point, making 3,5*2 equal 7, and a division by zero keeps the left
    // operand, here 5.
    const Case cases[] = {
        {{"eval", "2^3^2", "--json"},
         "{\"value\":\"64\",\"errorPosition\":0,\"errorText\":\"\"}\n"},
        {{"eval", "--json", "X/0", "--x", "5"},
         "{\"value\":\"5\",\"errorPosition\":0,\"errorText\":\" Divide by zero!\"}\n"},
        {{"eval", "1+2)", "--json"},
         "{\"value\":\"3\",\"errorPosition\":4,\"errorText\":\"Error found on position 4!\"}\n"},
        {{"eval", "", "--json"}, "{\"value\":\"0\",\"errorPosition\":0,\"errorText\":\"\"}\n"},
        {{"eval", "--simplify", "--json", "3,5*2"},
         "{\"value\":\"7\",\"errorPosition\":0,\"errorText\":\"\"}\n"},
        {{"eval", "--x", "2", "--json", "--", "-X^2"},
         "{\"value\":\"4\",\"errorPosition\":0,\"errorText\":\"\"}\n"},
        {{"eval", "1/3", "--json"},
         "{\"value\":\"0.33333333333333331\",\"errorPosition\":0,\"errorText\":\"\"}\n"},
        {{"eval", std::string(300, '(') + "1", "--json"},
         "{\"value\":\"0\",\"errorPosition\":257,\"errorText\":\"System Error: formula "
         "nested too deeply\"}\n"},
    };
    const CliSandbox cli;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const CliRun run = cli.run(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(CliEval, PlainOutputAndFailures) {
    const CliSandbox cli;
    CliRun run = cli.run({"eval", "2+3*4"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "14\n");

    // E is no exponent here: reading stops at character 2, and the 1 before it is still printed.
    run = cli.run({"eval", "1E3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1\n");
    EXPECT_EQ(run.err, "torquill-cli: Error found on position 2!\n");

    // A formula the evaluator refuses is a failure too, not a value of 0.
    run = cli.run({"eval", std::string(300, '(') + "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0\n");
    EXPECT_EQ(run.err, "torquill-cli: System Error: formula nested too deeply\n");

    run = cli.run({"eval", "1", "--x", "abc"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "torquill-cli: --x needs a number, not \"abc\"\n");

    // Only the presence of a message is checked, not its wording.
    run = cli.run({"eval"});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.err.empty());
}
