/*
 * Pins the formula evaluator and its text simplifier to exact results for fixed strings. The eval
 * helper builds a fresh parser for each call and returns the value together with the two outputs,
 * so no constant or refusal carries over between rows. The tests on constants and on refusal keep
 * a parser of their own, because they check what stays in it from one call to the next. Simplify
 * is checked on its text alone and then through the flag that makes Evaluate apply it first.
 */
#include "formula/formulaparser.h"

#include "support/recordingnotifier.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Result {
    double value;
    int position;
    std::string text;
};

Result eval(std::string_view formula, double x = 0.0, bool simplify = false) {
    CFormulaParser parser;
    // The start values are ones no table row expects, so an output that Evaluate leaves alone can
    // be told from one it sets. Position 0 would not do, since it is also the result for a good
    // formula.
    Result r{0.0, -7, "unchanged"};
    r.value = parser.Evaluate(formula, x, r.position, r.text, simplify);
    return r;
}

// Rows with an error still expect a value. Position is nonzero only for syntax errors; arithmetic
// errors show up in the text alone, with position 0.
struct Case {
    const char* formula;
    double x;
    double value;
    int position;
    const char* text;
};

// The leading blank belongs to the expected text, as the same message can follow a position
// message.
const char* const Div0 = " Divide by zero!";
const char* const NegRoot = " No SQRT from neg. values!";
const char* const Blocked = " General Parser Error blocked!";

} // namespace

TEST(FormulaParser, GrammarPrecedenceAndErrors) {
    // Positions count from 1. In "1/0+1E3" the division hands back its dividend 1, adding 1 gives
    // 2, and parsing stops at the E, the sixth character. With a zero or negative base, exponents
    // 2 and 3 compute, while 0, 1, -1 and 0.5 hand back the base with the root message.
    const Case cases[] = {
        {"2+3*4", 1, 14, 0, ""},
        {"2^3^2", 1, 64, 0, ""}, // left-associative
        {"-2^2", 1, 4, 0, ""},   // minus binds to the factor
        {"(-2)^3", 1, -8, 0, ""},
        {"0^2", 1, 0, 0, ""},
        {"0^1", 1, 0, 0, NegRoot},
        {"(-2)^0.5", 1, -2, 0, NegRoot},
        {"(-2)^-1", 1, -2, 0, NegRoot},
        {"0^0", 1, 0, 0, NegRoot},
        {"X/0", 5, 5, 0, Div0},
        {"SQRT(-4)", 1, -4, 0, Blocked},
        {"(1+2", 1, 3, 0, ""}, // missing ")" accepted
        {"1+2)", 1, 3, 4, "Error found on position 4!"},
        {"1E3", 1, 1, 2, "Error found on position 2!"},
        {"1/0+1E3", 1, 2, 6, "Error found on position 6! Divide by zero!"},
        {"+5", 1, 5, 0, ""},   // no unary plus: 0 + 5
        {"2*+3", 1, 3, 0, ""}, // 2*0 + 3
        {"(2*)", 1, 0, 0, ""},
        {"2*)", 1, 0, 3, "Error found on position 3!"},
        {"1 2", 1, 1, 0, ""}, // number text "1 2" converts to 1
        {"1.2.3", 1, 1.2, 0, ""},
        {" x * 2 ", 3, 6, 0, ""},
        {"--2", 1, -2, 0, ""}, // -(nothing) - 2
        {"PI*2", 1, 2 * 3.141592653589793, 0, ""},
        {"PI2", 1, 3.141592653589793, 0, ""},
        {"SIN X^2", 1, std::pow(std::sin(1.0), 2), 0, ""},
        {"sin(x)-SIN(X)", 0.5, 0, 0, ""},
        {"SINH(1)", 0, std::sinh(1.0), 0, ""},
        {"ARCSIN 1", 0, 1, 0, Blocked},
        {"EXP 42", 0, 42, 0, Blocked},
        {"LN 0", 0, -INFINITY, 0, ""},
        {"INT(-2.7)+SIGN(-3)", 0, -3, 0, ""},
        {"ABS(1-3)*DEG(RAD(90))", 0, 180, 0, ""},
        {"ARSINH(-1)", 0, -std::log(std::sqrt(2.0) + 1.0), 0, ""},
        {"ARTANH 2", 0, 2, 0, Blocked},
        {"KGV 7+GGT 8", 0, 15, 0, ""},
        {"#", 0, 0, 1, "Error found on position 1!"},
        {"A+h", 0, 0, 0, ""}, // constants start at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const Result r = eval(c.formula, c.x);
        // This comparison treats equal infinities as equal, which the "LN 0" row needs.
        EXPECT_DOUBLE_EQ(r.value, c.value);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(FormulaParser, ZeroXIsReplacedAndEmptyFormulaLeavesOutputs) {
    const Result r = eval("1/X", 0.0);
    EXPECT_DOUBLE_EQ(r.value, 1.0 / 1.1754943508222875e-38);
    EXPECT_EQ(r.text, "");

    const Result empty = eval("", 3.0);
    EXPECT_EQ(empty.value, 0.0);
    // An empty formula writes neither output, so a caller must initialise both.
    EXPECT_EQ(empty.position, -7);
    EXPECT_EQ(empty.text, "unchanged");
}

TEST(FormulaParser, Simplification) {
    EXPECT_EQ(CFormulaParser::Simplify("((x+1))"), "x+1");
    EXPECT_EQ(CFormulaParser::Simplify("(A)+(B)"), "(A)+(B)");
    EXPECT_EQ(CFormulaParser::Simplify("3,5*2"), "3.5*2");
    EXPECT_EQ(CFormulaParser::Simplify("2^(1)*3"), "2^3");
    // Square and curly brackets become round ones, and the leading plus goes with the blanks.
    EXPECT_EQ(CFormulaParser::Simplify(" + [x] * {2}"), "x*(2)");
    EXPECT_EQ(CFormulaParser::Simplify("(sin(x))*(x)"), "sin(x)*x");
    // Nested pairs shrink to one pair, which stays even around a lone 3.
    EXPECT_EQ(CFormulaParser::Simplify("2*(((x+1)))+((3))"), "2*(x+1)+(3)");
    EXPECT_EQ(CFormulaParser::Simplify("((x)+(1))"), "(x)+(1)");

    EXPECT_DOUBLE_EQ(eval("3,5*2", 1, true).value, 7.0);
    const Result r = eval("((x+1))", 2, true);
    EXPECT_DOUBLE_EQ(r.value, 3.0);
    EXPECT_EQ(r.position, 0);
    // Positions refer to the simplified text.
    EXPECT_EQ(eval("1 + 2 )", 1, true).position, 4);
}

// Enclosing pairs are peeled outermost first, and only while the first '(' matches the last ')'.
TEST(FormulaParser, SimplificationPeelsEnclosingPairs) {
    const std::pair<std::string, std::string> cases[] = {
        {"[{(x)}]", "x"},       {"((x)+(1))", "(x)+(1)"}, // the first '(' closes before the end
        {"((x+1)", "((x+1)"}, // unbalanced: nothing encloses the whole text
        {"(x+1))", "(x+1))"},   {"(()", "(()"},           {"()", ""},
        {"(( +x) )", "x"},      // blanks go first, the leading '+' after peeling
        {"(((1)))*2", "(1)*2"}, // not enclosing: the doubled pairs go
    };
    for (const auto& [formula, simplified] : cases)
        EXPECT_EQ(CFormulaParser::Simplify(formula), simplified) << formula;
    // Deep nesting, as a hostile definition file may hold it.
    const std::size_t depth = 100000;
    // Large enough to expose recursion per bracket or repeated rescanning of the text.
    const std::string open(depth, '('), close(depth, ')');
    EXPECT_EQ(CFormulaParser::Simplify(open + "x+1" + close), "x+1");
    EXPECT_EQ(CFormulaParser::Simplify("1+" + open + "x+1" + close), "1+(x+1)");
    // Peeling stops after 99999 pairs: the first remaining '(' then closes right after x.
    EXPECT_EQ(CFormulaParser::Simplify(open + "x)+(1" + close), "(x)+(1)");
}

TEST(FormulaParser, ConstantsAndTheirGuard) {
    RecordingNotifier notifier;
    CFormulaParser parser(&notifier);
    EXPECT_EQ(parser.SetFunctConst(1, 2.5), 1);
    EXPECT_EQ(parser.SetFunctConst(8, 4.0), 8);
    // The index comes back even when it is refused, so only the notifier's message tells the
    // caller.
    EXPECT_EQ(parser.SetFunctConst(10, 9.0), 10);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "ProgrammError in SetFunctConst()");
    int pos = 0;
    std::string text;
    // Index 1 is A and 8 is H, in either case: 2.5 * 4 = 10.
    EXPECT_DOUBLE_EQ(parser.Evaluate("a*H", 1, pos, text, false), 10.0);
}

TEST(FormulaParser, HostileTextsEndCleanly) {
    const std::string deep(100000, '(');
    Result r = eval(deep);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.text, "System Error: formula nested too deeply");
    EXPECT_EQ(r.position, 257); // the parenthesis one too deep
    // Refused, so a caller can tell the 0 from a value; the next evaluation starts afresh.
    CFormulaParser parser;
    int position = 0;
    std::string text;
    parser.Evaluate(deep, 0.0, position, text, false);
    EXPECT_TRUE(parser.Refused());
    // An ordinary syntax error still yields a value and does not count as a refusal.
    EXPECT_EQ(parser.Evaluate("1+)", 0.0, position, text, false), 1.0);
    EXPECT_FALSE(parser.Refused());

    // Functions nest without parentheses, so the depth limit has to cover them too.
    const std::string deepFunctions = [] {
        std::string s;
        for (int i = 0; i < 10000; ++i)
            s += "SIN ";
        return s + "1";
    }();
    EXPECT_EQ(eval(deepFunctions).text, "System Error: formula nested too deeply");

    // A NUL ends the text; huge numbers overflow to infinity as strtod does.
    EXPECT_EQ(eval(std::string_view("2+3\0+4", 6)).value, 5.0);
    EXPECT_EQ(eval(std::string(400, '9')).value, HUGE_VAL);
    // 1e-401 lies below the smallest double and underflows to 0.
    EXPECT_EQ(eval("." + std::string(400, '0') + "1").value, 0.0);
}
