// Evaluation throughput of typical definition formulas. Torquill parses the text on every
// evaluation; the comparison parses and evaluates the same text each time with muParser.
#include "formula/formulaparser.h"

#include <benchmark/benchmark.h>

#ifdef TORQUILL_HAVE_MUPARSER
#include <muParser.h>
#endif

#include <array>
#include <string>

namespace {

struct Formula {
    const char* torquill;
    const char* muparser; // the same formula in muParser's syntax
};

// Conversions as definition files write them: scalings, offsets, speeds from counts,
// temperatures, pressures, with functions, parentheses and X.
constexpr std::array<Formula, 10> Formulas{{
    {"X*0.390625", "X*0.390625"},
    {"(X*256+128)/100", "(X*256+128)/100"},
    {"(X-40)*9/5+32", "(X-40)*9/5+32"},
    {"X*3.6/1.609344", "X*3.6/1.609344"},
    {"SQRT(X*X+1)*2.5", "sqrt(X*X+1)*2.5"},
    {"ABS(X-128)*0.5+1", "abs(X-128)*0.5+1"},
    {"X/(2*PI*0.3429)*60", "X/(2*_pi*0.3429)*60"},
    {"(X*1000/(4.10*2.5))/63360*3600", "(X*1000/(4.10*2.5))/63360*3600"},
    {"LN(X+1)*10-EXP(X/100)", "ln(X+1)*10-exp(X/100)"},
    {"((X-0.5)*25)/(1+X/1000)", "((X-0.5)*25)/(1+X/1000)"},
}};

void BM_TorquillEvaluate(benchmark::State& state) {
    CFormulaParser parser;
    const Formula& f = Formulas[static_cast<std::size_t>(state.range(0))];
    int position = 0;
    std::string error;
    double x = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Evaluate(f.torquill, x, position, error, false));
        x += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(f.torquill);
}
BENCHMARK(BM_TorquillEvaluate)->DenseRange(0, Formulas.size() - 1);

// All formulas in turn; argument 1 simplifies each text before evaluating it.
void BM_TorquillEvaluateAll(benchmark::State& state) {
    CFormulaParser parser;
    const bool simplify = state.range(0) != 0;
    int position = 0;
    std::string error;
    double x = 1.0;
    for (auto _ : state) {
        for (const Formula& f : Formulas)
            benchmark::DoNotOptimize(parser.Evaluate(f.torquill, x, position, error, simplify));
        x += 1.0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Formulas.size()));
}
BENCHMARK(BM_TorquillEvaluateAll)->Arg(0)->Arg(1);

// Simplification of deeply nested brackets by nesting depth: linear when the time per bracket
// pair (the fitted complexity) stays flat. Wrapped: the whole text is enclosed, which the outer-
// pair rule peels; prefixed: "1+" in front leaves the brackets to the doubled-pair rule.
void simplifyNested(benchmark::State& state, const char* prefix) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    const std::string formula = prefix + std::string(depth, '(') + "x+1" + std::string(depth, ')');
    for (auto _ : state)
        benchmark::DoNotOptimize(CFormulaParser::Simplify(formula));
    state.SetComplexityN(state.range(0));
}

void BM_SimplifyWrapped(benchmark::State& state) {
    simplifyNested(state, "");
}
BENCHMARK(BM_SimplifyWrapped)->RangeMultiplier(2)->Range(1 << 10, 1 << 17)->Complexity();

void BM_SimplifyPrefixed(benchmark::State& state) {
    simplifyNested(state, "1+");
}
BENCHMARK(BM_SimplifyPrefixed)->RangeMultiplier(2)->Range(1 << 10, 1 << 17)->Complexity();

#ifdef TORQUILL_HAVE_MUPARSER
void BM_MuParserParseAndEvaluate(benchmark::State& state) {
    mu::Parser parser;
    double x = 1.0;
    parser.DefineVar("X", &x);
    const Formula& f = Formulas[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        parser.SetExpr(f.muparser);
        benchmark::DoNotOptimize(parser.Eval());
        x += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(f.muparser);
}
BENCHMARK(BM_MuParserParseAndEvaluate)->DenseRange(0, Formulas.size() - 1);

void BM_MuParserParseAndEvaluateAll(benchmark::State& state) {
    mu::Parser parser;
    double x = 1.0;
    parser.DefineVar("X", &x);
    for (auto _ : state) {
        for (const Formula& f : Formulas) {
            parser.SetExpr(f.muparser);
            benchmark::DoNotOptimize(parser.Eval());
        }
        x += 1.0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Formulas.size()));
}
BENCHMARK(BM_MuParserParseAndEvaluateAll);
#endif

} // namespace

BENCHMARK_MAIN();
