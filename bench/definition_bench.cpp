// Loading and parsing a large definition: 4000 declarations of every kind with value lists,
// 40 store and 40 load formulas, and the lookups later code runs on every use.
#include "base/notifier.h"
#include "definition/definitiontext.h"
#include "definition/variabletable.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int Declarations = 4000;
// The strings come first, then the tables, and the remaining 3870 declarations are floats and
// integers. The index ranges below depend on this order.
constexpr int Strings = 40;
constexpr int Tables = 90;

std::string generatedDefinition() {
    std::string text = "// Generated definition for benchmarks\n[ApplicationID]\n"
                       "LogicalName Bench\nTransmissionType 6L80\nProdName Bench Unit\n\n"
                       "[Declarations]\n$TotalBlockSize 0x2000\n$DynamicBlockSize 0x800\n"
                       "$NumDynamicTableCells 10\n$NumDynamicTableEntries 90\n"
                       "$DynamicBlockStart 0x1800\n$DynamicBlockLayout 1\n"
                       "$DynamicInterpolation 1\n$StaticBlockSize 0x1800\n$StaticBlockStart 0\n"
                       "$NVMType 0x40001\n";
    const char* const integerTypes[] = {"I8", "I16", "I32", "S16"};
    for (int i = 0; i < Declarations; ++i) {
        const std::string name = "Variable" + std::to_string(i);
        if (i < Strings) {
            text += name + "\tSTR 1:AUTO Def:Label text number " + std::to_string(i) + "\n";
        } else if (i < Strings + Tables) {
            // Tables alternate between T8 and T16, 20 apart, which is room for ten two-byte cells.
            // Variable41 is table 1, a T16 at 0x1800 + 20 = 6164; the last starts at 7924 and ends
            // before 0x2000.
            const int t = i - Strings;
            text += name + " T" + (t % 2 ? "16" : "8") + " 10:" + std::to_string(t) +
                    " NVM:10:" + std::to_string(0x1800 + 20 * t) +
                    " Def:10,20,30,40,50,60,70,80,90,100\n";
        } else if (i % 10 == 0) {
            // The trailing comment is there on purpose: the parser has to separate it from the
            // value. Variable130 becomes an F32 with the default 130.25.
            text += name + " F32 1:AUTO Def:" + std::to_string(i) + ".25   // scaled value\n";
        } else {
            // Every seventh index adds the longer form. Variable133 becomes "I16 1:AUTO
            // Def:133:0x0F Fix:0x80:0x80", as 133 % 4 is 1 and 133 is a multiple of 7.
            text += name + " " + integerTypes[i % 4] + " 1:AUTO Def:" + std::to_string(i % 200) +
                    (i % 7 == 0 ? ":0x0F Fix:0x80:0x80" : "") + "\n";
        }
    }
    text += "StoreFormulae:\n";
    // Variable200 to Variable239 lie past the strings and tables (indices below 130), so the
    // formulas name only integers and floats.
    for (int i = 0; i < 40; ++i)
        text += "@Variable" + std::to_string(200 + i) + " = I:Variable" + std::to_string(200 + i) +
                ":*2\n";
    text += "LoadFormulae:\n";
    for (int i = 0; i < 40; ++i)
        text += "@Variable" + std::to_string(200 + i) + " = X/2\n";
    // Kept at the end of the text, because BM_ReadEntryInLastSection measures how long it takes to
    // reach a section behind all the declarations.
    text += "[DataItems]\nDataItem Speed {\nLogicalName Speed\n}\n";
    return text;
}

std::string definitionFile() {
    // The file is written on the first call only; later calls return the path.
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "torquill_bench_definition.def").string();
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before any caller gets the path.
        std::ofstream(p, std::ios::binary) << generatedDefinition();
        return p;
    }();
    return path;
}

struct Loaded {
    Loaded() {
        def.LoadDefinitionText(definitionFile());
        vars.ParseDeclarations(def, 1);
    }
    // tables and notifier must be declared before vars, whose initialiser uses both. The
    // constructor's body parses only once all four members exist.
    DefinitionText def;
    TableStore tables;
    SilentNotifier notifier;
    VariableTable vars{tables, &notifier};
};

void BM_LoadDefinitionText(benchmark::State& state) {
    // Fetched before the loop, so that generating and writing the text is not timed.
    const std::string path = definitionFile();
    DefinitionText def;
    for (auto _ : state)
        benchmark::DoNotOptimize(def.LoadDefinitionText(path));
    // The size of one file times the iterations, from which the library derives bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadDefinitionText)->Unit(benchmark::kMillisecond);

void BM_ParseDeclarationsRebuild(benchmark::State& state) {
    Loaded l;
    for (auto _ : state) {
        // Without the clearing, the second and later iterations would parse into a table that is
        // already full, which is the case BM_ParseDeclarationsMerge measures. The clearing is part
        // of the measured time.
        l.vars.ClearVariables(2);
        benchmark::DoNotOptimize(l.vars.ParseDeclarations(l.def, 1));
    }
    state.counters["variables"] = static_cast<double>(l.vars.variableCount());
}
BENCHMARK(BM_ParseDeclarationsRebuild)->Unit(benchmark::kMillisecond);

void BM_ParseDeclarationsMerge(benchmark::State& state) {
    Loaded l;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.vars.ParseDeclarations(l.def, 0));
}
BENCHMARK(BM_ParseDeclarationsMerge)->Unit(benchmark::kMillisecond);

// The last declared integer: the longest scan a lookup makes.
void BM_ResolveIntegerLast(benchmark::State& state) {
    Loaded l;
    // This is Variable3999. It is an integer because 3999 is not a multiple of 10; with another
    // count of declarations the last one could be an F32.
    const std::string name = "Variable" + std::to_string(Declarations - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(l.vars.ResolveInteger(name).get());
}
BENCHMARK(BM_ResolveIntegerLast);

void BM_ReadEntryInLastSection(benchmark::State& state) {
    Loaded l;
    std::string value;
    for (auto _ : state) {
        // The section and block are selected again in each iteration, in this order, as
        // LogicalName also occurs in [ApplicationID]. The entry meant here is the one in the Speed
        // block.
        l.def.FindSection("[DataItems]");
        benchmark::DoNotOptimize(l.def.FindBlock("DataItem", value));
        benchmark::DoNotOptimize(l.def.ReadEntry("LogicalName", value, BlockScope));
    }
}
BENCHMARK(BM_ReadEntryInLastSection);

} // namespace

BENCHMARK_MAIN();
