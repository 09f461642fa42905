// References in formulas, trace conversion and option values.

#include "base/memorynames.h"
#include "calibration/livevalues.h"
#include "items/recordformula.h"
#include "support/docfixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks how references inside formulas become numbers, and what trace conversion makes of the
// resulting formulas. The References fixture loads a small definition and attaches a FakeLive
// source; TraceConversion derives from it, so trace formulas see the same variables and table.
// Values come from variables, table cells, the live source or a logged record, and -1000 is the
// result of a failed substitution. The OptionValues tests stand apart: they follow one text string
// through reads, additions and replacements.
constexpr const char* UnresolvedIntegerText =
    "Definition file error:\n\nCould not resolve integer variable listed above. Please contact "
    "us for assistance.";

// Live values served from fixed answers.
class FakeLive : public LiveValueSource {
public:
    // Keeps the names in call order, so a test can tell which memory was asked for, and answers
    // each with the same number.
    int ReadMemory(std::string_view name) override {
        reads.emplace_back(name);
        return memory;
    }
    std::int32_t LiveValue(std::string_view name, bool isSigned,
                           std::span<const std::uint8_t> record) override {
        // A record takes precedence over the fixed answers, so tests that pass one exercise the
        // real decoding.
        if (!record.empty())
            return MemoryNames::liveValueIn(name, isSigned, record);
        return isSigned ? signedValue : unsignedValue;
    }
    int memory = 77;
    std::int32_t signedValue = -5;
    // 2^30 + 1 is not representable as a float; the nearest one is 1073741824. That shows whether
    // a value passed through float.
    std::int32_t unsignedValue = 0x40000001;
    std::vector<std::string> reads;
};

class References : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running. Neg is -1 because its signed
        // and unsigned readings differ, and Tiny is small enough to be printed with an exponent.
        ASSERT_TRUE(f.define(testDefinition("A I32 1:0 Def:300\n"
                                            "Neg I32 1:4 Def:-1\n"
                                            "Tiny F32 1:8 Def:0.00001\n"
                                            "Tab T8 10:5 NVM:10:0:1 Def:1,2,7,10")));
        f.doc.setLiveValueSource(&live);
    }
    // Takes the formula by value and returns the rewritten text, while the number goes to result
    // if one is given. After a failure the text may be partly replaced.
    std::string substitute(std::string formula, float cell = 0.0f, int* result = nullptr,
                           std::span<const std::uint8_t> record = {}) {
        const int r = f.doc.SubstituteReferences(formula, cell, record);
        if (result != nullptr)
            *result = r;
        return formula;
    }

    DocFixture f;
    FakeLive live;
};

TEST_F(References, VariablesAndCellsBecomeNumbers) {
    int result = 0;
    EXPECT_EQ(substitute("I:A:", 0, &result), "300");
    // 1000 means that all references were replaced and none of them was live.
    EXPECT_EQ(result, 1000);
    // The same stored -1 is read signed by S and unsigned by i, which gives 2^32 - 1.
    EXPECT_EQ(substitute("S:Neg:+i:Neg:"), "-1+4294967295");
    // (7 + 10) / 2 = 8.5 is cut to 8.
    EXPECT_EQ(substitute("T:Tab:", 2.5f), "8"); // mean of cells 2 and 3
    EXPECT_EQ(substitute("t:Tab:*2", 2.0f), "7*2");
    EXPECT_EQ(substitute("T:Tab:", 9.5f), "700"); // (cell 9 + no cell 10) / 2
    EXPECT_EQ(substitute("X*I:A:+I:A:/2"), "X*300+300/2");
    EXPECT_TRUE(f.notifier.messages.empty());
}

TEST_F(References, FloatUsesShortestFormAndTheParserStopsAtItsExponent) {
    const std::string text = substitute("F:Tiny:");
    EXPECT_EQ(text, "1e-05");
    int errorPosition = 0;
    std::string errorText;
    f.doc.parser().Evaluate(text, 1.0, errorPosition, errorText, true);
    EXPECT_EQ(errorPosition, 2);
}

TEST_F(References, UnresolvedNameFailsWithOneMessage) {
    int result = 0;
    // Replacement runs from left to right and stops at the first failure: the first I:A: is
    // already 300, while the one after Missing stays as written.
    EXPECT_EQ(substitute("I:A:+I:Missing:+I:A:", 0, &result), "300+I:Missing:+I:A:");
    EXPECT_EQ(result, -1000);
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].text, UnresolvedIntegerText);
    EXPECT_EQ(f.notifier.messages[0].caption, "Missing");
    EXPECT_EQ(f.notifier.messages[0].icon, MessageIcon::Warning);
}

// No letter before the colon, an unknown letter, and a digit in its place. Unlike an unresolved
// name, these fail without a message.
TEST_F(References, MalformedReferencesFail) {
    for (const char* formula : {":A:+1", "Q:A:", "5:A:"}) {
        int result = 0;
        substitute(formula, 0, &result);
        EXPECT_EQ(result, -1000) << formula;
    }
    EXPECT_TRUE(f.notifier.messages.empty());
}

TEST_F(References, LiveReferencesReturnTheLastLiveValue) {
    int result = 0;
    EXPECT_EQ(substitute("M:TPS:+1", 0, &result), "77+1");
    EXPECT_EQ(result, 77);
    EXPECT_EQ(live.reads, std::vector<std::string>{"TPS"});
    EXPECT_EQ(substitute("D:\\1:+U:\\2:", 0, &result), "-5+1073741825");
    // With several live references the last one gives the result, here U after D.
    EXPECT_EQ(result, 0x40000001);
    EXPECT_EQ(substitute("L:\\3:", 0, &result), "1073741824.000000");
    EXPECT_EQ(result, 1073741824);

    std::array<std::uint8_t, 128> record{};
    // The low byte comes first: 0x34 at 6 and 0x12 at 7 are read as 0x1234 = 4660. The name \20
    // reads a single byte, and 0xF0 signed is -16.
    record[6] = 0x34;
    record[7] = 0x12;
    record[20] = 0xF0;
    EXPECT_EQ(substitute("U:\\0x4006:/D:\\20:", 0, &result, record), "4660/-16");
    EXPECT_EQ(result, -16);

    // -1000 from the source counts as a failed read, so the reference stays in the text.
    live.memory = -1000;
    EXPECT_EQ(substitute("M:TPS:", 0, &result), "M:TPS:");
    EXPECT_EQ(result, -1000);
}

// No live source is set here. A memory reference then has nothing to ask, but live values are
// decoded from the record alone: 0xFE signed is -2.
TEST(ReferencesWithoutMonitor, MemoryFailsAndRecordsStillServeLiveValues) {
    DocFixture f;
    std::string formula = "M:TPS:";
    EXPECT_EQ(f.doc.SubstituteReferences(formula, 0.0f), -1000);
    std::array<std::uint8_t, 64> record{};
    record[35] = 0xFE; // current gear -2: reverse
    formula = "D:\\35:";
    EXPECT_EQ(f.doc.SubstituteReferences(formula, 0.0f, record), -2);
    EXPECT_EQ(formula, "-2");
}

// A formula bound once gives, on every record, the text and the result of substituting it on
// that record, however its references are written. A formula without a bound form fails on
// records anyway (it reads memory, or a reference cannot be served), or holds the marker.
TEST_F(References, BoundFormulasSubstituteAsTheText) {
    RecordFormula formula(f.doc.variables(), f.doc.tables());
    const char* bindable[] = {
        "U:\\0x4006:/10",
        "%5.0f = D:\\0x400E:",
        "L:\\0x8040:/3+l:\\0x8008:",
        "u:\\6:d:\\7:", // adjacent values run together
        "(U:\\0x14:-40)*I:A:+S:Neg:-F:Tiny:+T:Tab:",
        "U:Bogus:+U:\\0x23", // an unknown name, a reference without its end
        "3*2",               // no reference: the result 1000
        "",
    };
    // One reference that cannot be served spoils the whole formula. F:Tiny: becomes 1e-05, so its
    // final 5 stands before the next colon, like the malformed 5:A: above.
    const char* failing[] = {
        "M:TPS:+U:\\6:",
        "U:\\6:+I:Missing:",
        "X:\\6:",
        ":U:\\6:",
        "F:Tiny::U:\\6:",      // the colon after a value is read as a reference...
        "U:\\6::",             // ... with the value's last digit as its letter
        "U:\\6 +2:+D:\\0x23:", // a name cut at the blank leaves "+2:"
        "U: \\0x4006:+1",      // a blank before the name leaves its colon
    };
    // Record 0 stays all zeros and record 1 is all ones. Record 2 varies from byte to byte (11,
    // 48, 85, ...), so a wrong offset shows. Record 3 alternates 0x80 and 0x7F, which puts bytes
    // and words next to their sign limits.
    std::vector<LogFormat::Record> records(4);
    records[1].fill(0xFF);
    for (std::size_t i = 0; i < LogFormat::RecordSize; ++i) {
        records[2][i] = static_cast<std::uint8_t>(i * 37 + 11);
        records[3][i] = static_cast<std::uint8_t>(i % 2 == 0 ? 0x80 : 0x7F);
    }
    // One bound object and two strings serve all formulas, so Bind and Substitute must replace old
    // contents rather than add to them.
    RecordFormula::Bound bound;
    std::string expected, got;
    for (const char* text : bindable) {
        ASSERT_TRUE(formula.Bind(text, bound)) << text;
        for (const LogFormat::Record& r : records) {
            const std::int32_t raw = formula.Substitute(text, r, expected);
            EXPECT_EQ(formula.Substitute(bound, r, got), raw) << text;
            EXPECT_EQ(got, expected) << text;
        }
    }
    for (const char* text : failing) {
        EXPECT_FALSE(formula.Bind(text, bound)) << text;
        EXPECT_EQ(formula.Substitute(text, records[2], expected), -1000) << text;
    }
    // The reference is well formed; the byte 0x01 after it is what makes Bind refuse.
    EXPECT_FALSE(formula.Bind("U:\\6:+\x01", bound));
}

class TraceConversion : public References {
protected:
    // Returns a reference, so assigning to its fields changes the document's own trace.
    TraceAttributes& trace(int t) { return f.doc.traces().at(t); }
};

TEST_F(TraceConversion, DirectModeRoundsAndClampsByTheLimitFormulas) {
    trace(0).maxNativeFormula = "200";
    EXPECT_EQ(f.doc.TraceValueToNative(0, 250.4f, StoreToIntFormula, 0, 0), 200);
    EXPECT_EQ(f.doc.TraceValueToNative(0, 99.5f, StoreToIntFormula, 0, 0), 100);
    // The fourth argument is a native offset: 99.5 less 150 is negative and is raised to the
    // minimum.
    EXPECT_EQ(f.doc.TraceValueToNative(0, 99.5f, StoreToIntFormula, -150, 0), 0); // min "0"
    trace(0).minNativeFormula = "T:Tab:*3";
    // The last argument is the cell used by the limit formulas: cell 3 holds 10, so the minimum is
    // 10*3 = 30 and the value 1 is raised to it.
    EXPECT_EQ(f.doc.TraceValueToNative(0, 1.0f, StoreToIntFormula, 0, 3.0f), 30);
    // Native values leave as their low 8 bits.
    trace(0).maxNativeFormula = "1000";
    // 300 is within the limit of 1000, and its low 8 bits are 44.
    EXPECT_EQ(f.doc.TraceValueToNative(0, 300.0f, StoreToIntFormula, 0, 0), 300 & 0xFF);
    EXPECT_EQ(f.doc.TraceNativeToValue(0, 37, IntToStoreFormula), 37.0f);
    // Halves round away from zero on both sides, so a whole negative value stays itself.
    trace(0).minNativeFormula = "-100";
    const std::pair<float, int> rounded[] = {
        {-50.0f, -50}, {-2.5f, -3}, {-2.4f, -2}, {2.5f, 3}, {2.4f, 2}};
    // The mask applies to negative values too: -2.5 rounds to -3 and comes back as 253.
    for (const auto& [value, native] : rounded)
        EXPECT_EQ(f.doc.TraceValueToNative(0, value, StoreToIntFormula, 0, 0), native & 0xFF)
            << value;
}

TEST_F(TraceConversion, FormulaModeTruncatesThenClamps) {
    trace(1).mode = TraceModeFormulas;
    trace(1).formulas[DispToIntFormula] = "X*2";
    trace(1).formulas[IntToDispFormula] = "X*I:A:";
    // 10.2*2 = 20.4 is cut to 20. In the next check 200*2 = 400 is held at 255.
    EXPECT_EQ(f.doc.TraceValueToNative(1, 10.2f, DispToIntFormula, 0, 0), 20);
    EXPECT_EQ(f.doc.TraceValueToNative(1, 200.0f, DispToIntFormula, 0, 0), 255);
    EXPECT_EQ(f.doc.TraceNativeToValue(1, 100, IntToDispFormula), 30000.0f);
    // 200*300 = 60000 is held at 32767; below, 100 - 300 = -200 is held at 0.
    EXPECT_EQ(f.doc.TraceNativeToValue(1, 200, IntToDispFormula), 32767.0f);
    trace(1).formulas[IntToDispFormula] = "X-300";
    EXPECT_EQ(f.doc.TraceNativeToValue(1, 100, IntToDispFormula), 0.0f);
    // An empty formula evaluates to 0; a broken reference keeps the value computed so far.
    EXPECT_EQ(f.doc.TraceNativeToValue(1, 100, IntToStoreFormula), 0.0f);
    trace(1).formulas[IntToStoreFormula] = "X+I:Nope:";
    EXPECT_EQ(f.doc.TraceNativeToValue(1, 100, IntToStoreFormula), 100.0f);
    // The single message belongs to Nope; the conversions before it raised none.
    EXPECT_EQ(f.notifier.messages.size(), 1u);
}

TEST_F(TraceConversion, NoneModeAndProxy) {
    trace(2).mode = TraceModeNone;
    // The offset of 5 is not applied either: the mode gives 0 whatever the input.
    EXPECT_EQ(f.doc.TraceValueToNative(2, 50.0f, StoreToIntFormula, 5, 0), 0);
    EXPECT_EQ(f.doc.TraceNativeToValue(2, 50, IntToStoreFormula), 0.0f);
    trace(2).proxy = 1;
    trace(2).formulas[ProxyFormula] = "X/2";
    // The proxy formula applies although the mode is still None: 50/2 = 25, plus the offset 5, is
    // 30.
    EXPECT_EQ(f.doc.TraceValueToNative(2, 50.0f, StoreToIntFormula, 5, 0), 30);
    EXPECT_EQ(f.doc.TraceValueToNative(200, 50.0f, StoreToIntFormula, 0, 0), 0);
}

TEST_F(TraceConversion, MovedPointGoesThroughNativeValues) {
    TraceAttributes& t = trace(4);
    t.mode = TraceModeFormulas;
    t.formulas[StoreToIntFormula] = "X/2";
    t.formulas[IntToStoreFormula] = "X*2";
    t.formulas[DispToIntFormula] = "X";
    t.formulas[IntToDispFormula] = "X*10";
    f.doc.tables().setCell(4, 0, 100); // native 50
    f.doc.tables().setCell(4, 1, 40);  // native 20
    // Stored 100 becomes native 50 by X/2 and is displayed as 500 by X*10.
    EXPECT_EQ(f.doc.GraphPointValue(4, 0), 500.0f);

    std::int16_t offset = 0;
    // Displayed 60 becomes native 60, which is 10 above the old 50. That difference is left in
    // offset, 120 is stored, and the value returned is 60*10 = 600.
    EXPECT_EQ(f.doc.GraphValueChanged(4, 0, 60.0f, offset), 600.0f);
    EXPECT_EQ(offset, 10);
    EXPECT_EQ(f.doc.tables().cell(4, 0), 120);
    // A point moved along keeps the first one's native offset.
    EXPECT_EQ(f.doc.GraphValueChanged(4, 1, 1234.0f, offset), 300.0f);
    EXPECT_EQ(f.doc.tables().cell(4, 1), 60);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.doc.GraphStoreValue(4, 1), 60);

    f.doc.setShowDisplayUnits(false);
    // Zero makes the next call take its value as a first point again; the old 10 would move the
    // cell and ignore 35. Native 35 is stored as 70, which is now returned without the display
    // formula.
    offset = 0;
    EXPECT_EQ(f.doc.GraphValueChanged(4, 1, 35.0f, offset), 70.0f);
    EXPECT_EQ(f.doc.GraphPointValue(4, 1), 70.0f);
}

TEST_F(TraceConversion, AttributesReadFromABlockNeedAGraphEngine) {
    const std::string block = "[GraphicalTuning]\nGraphElement Trace {\nTraceMode 1\nLink 7\n"
                              "StoreToIntFormula X/4\nPadEnable 1:0:A 9\n"
                              "MaxNativeValueFormula I:A:/2\nConvTable 0 1.5, 10 2.5,bad 3\n}";
    f.doc.definition().LoadDefinitionContent(block);
    // The section and then the block must be found first, because ReadTraceAttributes takes no
    // text and reads from the block found.
    ASSERT_TRUE(f.doc.definition().FindSection("[GraphicalTuning]"));
    std::string header;
    ASSERT_TRUE(f.doc.definition().FindBlock("GraphElement", header));
    // A telltale: the refused read leaves it at 1, and the successful one below sets it to 0.
    trace(3).proxy = 1;
    EXPECT_FALSE(f.doc.ReadTraceAttributes(3));
    EXPECT_EQ(trace(3).proxy, 1);

    CGraphEngine engine(MaxTraces, 10);
    f.doc.SetGraphEngine(&engine);
    ASSERT_TRUE(f.doc.ReadTraceAttributes(3));
    const TraceAttributes& t = trace(3);
    EXPECT_EQ(t.mode, TraceModeFormulas);
    EXPECT_EQ(t.proxy, 0);
    EXPECT_EQ(t.formulas[StoreToIntFormula], "X/4");
    // Keys missing from the block get defaults: an empty formula here, "0" for the minimum.
    EXPECT_EQ(t.formulas[IntToStoreFormula], "");
    EXPECT_EQ(t.formulas[PadEnableText], "1:0:A 9");
    EXPECT_EQ(t.maxNativeFormula, "I:A:/2");
    EXPECT_EQ(t.minNativeFormula, "0");
    EXPECT_EQ(t.convTable[0], (ConvPair{0, 1.5f}));
    EXPECT_EQ(t.convTable[1], (ConvPair{10, 2.5f}));
    // The entry "bad 3" does not parse, so its slot stays at the default pair.
    EXPECT_EQ(t.convTable[2], ConvPair{});
    // The link is kept in the graph engine's trace, not in the attributes, and a reset points it
    // back to the trace's own number.
    EXPECT_EQ(engine.GetTrace(3)->link, 7);

    EXPECT_TRUE(f.doc.ResetTraceAttributes(3));
    EXPECT_EQ(engine.GetTrace(3)->link, 3);
    EXPECT_EQ(trace(3).mode, TraceModeDirect);
    EXPECT_EQ(trace(3).convTable[0], ConvPair{});
}

TEST(OptionValues, ModesOfTheExchange) {
    OptionValues o;
    std::int32_t v = 42;
    EXPECT_EQ(o.ExchangeOptionInt("Page", "Ctrl", v, OptionGet), 0); // absent
    // The failed read above left v at 42, and that is the value added here.
    EXPECT_EQ(o.ExchangeOptionInt("Page", "Ctrl", v, OptionGetOrAdd), 1);
    EXPECT_EQ(o.text(), ":Page:Ctrl 42; ");
    v = 0;
    EXPECT_EQ(o.ExchangeOptionInt("Page", "Ctrl", v, OptionGet), 1);
    EXPECT_EQ(v, 42);
    v = 7;
    // The entry exists, so 7 is not stored but overwritten with the stored 42.
    EXPECT_EQ(o.ExchangeOptionInt("Page", "Ctrl", v, OptionGetOrAdd), 1); // present: read
    EXPECT_EQ(v, 42);

    float rate = 1.25f;
    EXPECT_EQ(o.ExchangeOptionFloat("Page", "Rate", rate, OptionSet), 1);
    std::int16_t s = -3;
    EXPECT_EQ(o.ExchangeOptionShort("Page", "Ctrl", s, OptionSet), 1);
    // Setting replaces the value in place: Ctrl keeps its position before Rate.
    EXPECT_EQ(o.text(), ":Page:Ctrl -3; :Page:Rate 1.25; ");

    std::string text = "abc";
    EXPECT_TRUE(o.ExchangeOptionText("Page", "Rate", text, OptionSet));
    v = 9;
    EXPECT_EQ(o.ExchangeOptionInt("Page", "Rate", v, OptionGet), 0); // not a number
    EXPECT_EQ(v, 9);
}

TEST(OptionValues, MalformedEntryIsRewrittenAtTheEnd) {
    OptionValues o;
    // The colon inside 1:2 makes the value of C malformed, while D stays readable.
    o.setText(":P:C 1:2; :P:D 5; ");
    std::string value = "x";
    EXPECT_FALSE(o.ExchangeOptionText("P", "C", value, OptionGet));
    // The key is present, so nothing is added, although its value cannot be read.
    EXPECT_FALSE(o.ExchangeOptionText("P", "C", value, OptionGetOrAdd));
    EXPECT_EQ(value, "x");
    value = "9";
    EXPECT_TRUE(o.ExchangeOptionText("P", "C", value, OptionSet));
    // Setting cuts out the key :P:C alone. The old value 1:2 stays behind as loose text, and the
    // new entry goes to the end, where it can be read again.
    EXPECT_EQ(o.text(), "1:2; :P:D 5; :P:C 9; ");
    EXPECT_TRUE(o.ExchangeOptionText("P", "C", value, OptionGet));
    EXPECT_EQ(value, "9");
}

TEST(OptionValues, KeysAndAppendedValuesAreCut) {
    OptionValues o;
    const std::string owner(70, 'o');
    std::string value(80, 'v');
    EXPECT_TRUE(o.ExchangeOptionText(owner, "N", value, OptionSet));
    // ":" + 60 owner characters + ":N " is the key; 50 value characters are kept.
    EXPECT_EQ(o.text(), ":" + std::string(60, 'o') + ":N " + std::string(50, 'v') + "; ");
    std::string read;
    // The longer owner is cut to the same 60 characters and finds the same entry, so owners that
    // differ only after that point share their values.
    EXPECT_TRUE(o.ExchangeOptionText(owner + "zz", "N", read, OptionGet));
    EXPECT_EQ(read, std::string(50, 'v'));
}

} // namespace
