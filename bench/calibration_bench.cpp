// The calibration image passes on a full-size calibration: 4096 variables (100 tables of 19
// interpolated cells, 3996 static values of every width), 40 store and 40 load formulas with
// references, and tuning-curve conversions with reference-bearing limits and pad rules on
// every trace.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Tables and Statics together come to MaxVariables (100 + 3996 = 4096), so the constructor of
// Calibration can demand an exactly full variable table.
constexpr int Tables = MaxTables;
constexpr int Statics = static_cast<int>(MaxVariables) - Tables;

std::string generatedDefinition() {
    std::string text = "[ApplicationID]\nLogicalName Bench\nTransmissionType Bench\n"
                       "ProdName Bench Unit\n\n[Declarations]\n$TotalBlockSize 16384\n"
                       "$DynamicBlockSize 4096\n$NumDynamicTableCells 19\n"
                       "$NumDynamicTableEntries 100\n$DynamicBlockStart 12288\n"
                       "$DynamicBlockLayout 1\n$DynamicInterpolation 2\n"
                       "$StaticBlockSize 12288\n$StaticBlockStart 0\n$NVMType 0x40003\n"
                       "Value0 I8 1:0 Def:1\n";
    const char* const types[] = {"I8", "I16", "I32", "F32", "I16", "S16"};
    // Value0 already stands in the text above with a fixed address, and two named variables follow
    // the loop. Value1 to Value3993 therefore bring the statics to 1 + 3993 + 2 = 3996. Changing
    // the number of named variables means changing the bound too.
    for (int i = 1; i < Statics - 2; ++i)
        text += "Value" + std::to_string(i) + " " + types[i % 6] +
                " 1:AUTO Def:" + std::to_string(i % 200) + "\n";
    // The variables every cell conversion names come last: the slowest to look up.
    text += "ShiftSpeedLimit I16 1:AUTO Def:5000\nWOTShiftExt I16 1:AUTO Def:2\n";
    // Every tenth table is a T16. The stride of 40 leaves room for 19 two-byte cells (38), and the
    // last table starts at 3960, within the 4096 of $DynamicBlockSize.
    for (int t = 0; t < Tables; ++t)
        text += "Table" + std::to_string(t) + (t % 10 == 9 ? " T16 10:" : " T8 10:") +
                std::to_string(t) + " NVM:19:" + std::to_string(t * 40) +
                (t % 10 == 9 ? ":2" : ":1") + " Def:9,10,11,13,15,18,22,26,32,41\n";
    text += "StoreFormulae:\n";
    // The step of 6 equals the length of the type list, so each formula meets the same types: the
    // target Value100 is an I16, its sources Value102 an I8 and Value105 an F32.
    for (int i = 0; i < 40; ++i)
        text += "I@Value" + std::to_string(100 + i * 6) + " = I:Value" +
                std::to_string(102 + i * 6) + ":+F:Value" + std::to_string(105 + i * 6) + ":/4\n";
    text += "LoadFormulae:\n";
    // The same step gives I32 targets (Value2000) with I16 sources (Value2002). The highest name
    // used is Value2236, which the loop above has declared.
    for (int i = 0; i < 40; ++i)
        text += "I@Value" + std::to_string(2000 + i * 6) + " = I:Value" +
                std::to_string(2002 + i * 6) + ":*2\n";
    return text;
}

// Counts the messages a pass shows: a generated calibration must show none.
class CountingNotifier : public Notifier {
public:
    // Answers at once, so a message cannot stop a run; it shows up only in the count.
    MessageResult message(const std::string&, const std::string&, MessageIcon,
                          MessageButtons) override {
        ++messages;
        return MessageResult::Ok;
    }
    void status(const std::string&) override {}
    int messages = 0;
};

struct Calibration {
    Calibration() : doc(notifier, settings, std::filesystem::temp_directory_path().string()) {
        doc.definition().LoadDefinitionContent(generatedDefinition());
        doc.ReadApplicationID();
        // A definition that parsed only in part would still give timings, but for less work, so it
        // ends the run instead.
        if (!doc.ParseDeclarations(1) || doc.variables().variableCount() != MaxVariables)
            throw std::runtime_error("bench definition not parsed");
        for (int t = 0; t < Tables; ++t) {
            // Identity conversions keep the arithmetic trivial, while the upper limit and the pad
            // rule each name a variable. The default cells, 9 to 41, lie between the limits 3 and
            // 5000/32 = 156.25.
            TraceAttributes& a = doc.traces().at(t);
            a.mode = TraceModeFormulas;
            a.formulas[StoreToIntFormula] = "x";
            a.formulas[IntToStoreFormula] = "x";
            a.formulas[PadEnableText] = "1:0:WOTShiftExt 9";
            a.maxNativeFormula = "I:ShiftSpeedLimit:/32";
            a.minNativeFormula = "3";
        }
        image.assign(16384, 0xFF);
        // The store pass comes first so that the load pass reads an image this document wrote, not
        // the 0xFF fill. The message count is tested last and so covers both passes.
        if (!doc.TransferImage(image, ImageStore) || !doc.TransferImage(image, ImageLoad) ||
            notifier.messages != 0)
            throw std::runtime_error("passes failed or showed messages");
    }
    // notifier and settings must stay declared before doc: members are initialised in this order,
    // and the constructor hands both to doc.
    CountingNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
    std::vector<std::uint8_t> image;
};

Calibration& calibration() {
    // Built on first use, before the timed loop of whichever benchmark runs first, then shared. As
    // the constructor has already stored once, the load benchmark also works when it is run alone.
    static Calibration c;
    return c;
}

void BM_StorePass(benchmark::State& state) {
    Calibration& c = calibration();
    for (auto _ : state) {
        bool ok = c.doc.TransferImage(c.image, ImageStore);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_StorePass)->Unit(benchmark::kMillisecond);

void BM_LoadPass(benchmark::State& state) {
    Calibration& c = calibration();
    for (auto _ : state) {
        bool ok = c.doc.TransferImage(c.image, ImageLoad);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LoadPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
