/*
 * Checks how a definition text is turned into variable rows, table cells, formula lists and a
 * block layout. The fixture loads a text into `def` and has `vars` parse it; table values land in
 * `tables`, problems in `notifier` and progress calls in `listener`, and the tests read these
 * back. State carries over from one parse to the next inside a test, so the order of the parse
 * calls matters: a merge (rebuild 0) keeps edited values, a rebuild (1) applies the declared
 * defaults again. Lookups by name either give a usable result in silence or fail with one message,
 * which is why several tests check that the message list is still empty before they provoke a
 * failure.
 */
#include "definition/definitiontext.h"
#include "definition/variabletable.h"
#include "support/recordingnotifier.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The test bodies are appended to this text, so their lines still belong to [Declarations].
// LayoutKeys searches it for "$StaticBlockStart 0x10" and "$NVMType 1" letter by letter, so
// changing those two values here means changing them there.
const std::string Layout = "[Declarations]\n$TotalBlockSize 0x400\n$DynamicBlockSize 0x200\n"
                           "$NumDynamicTableCells 10\n$NumDynamicTableEntries 20\n"
                           "$DynamicBlockStart 0x200\n$DynamicBlockLayout 1\n"
                           "$DynamicInterpolation 2\n$StaticBlockSize 0x200\n"
                           "$StaticBlockStart 0x10\n$NVMType 1\n";

// Writes both callbacks into one string, so a single comparison checks the calls, their arguments
// and their order.
class Listener : public DeclarationsListener {
public:
    void nvmTypeDeclared(std::uint16_t type, std::uint16_t tables) override {
        calls += "nvm " + std::to_string(type) + "/" + std::to_string(tables) + ";";
    }
    void declarationsParsed() override { calls += "parsed;"; }
    std::string calls;
};

class DefinitionVariables : public testing::Test {
protected:
    // The body runs after all members are built, so `listener` exists by now although it is
    // declared after `vars`.
    DefinitionVariables() { vars.setListener(&listener); }

    // Loads Layout plus `body` and parses it. With `rebuild` 1 a "Def" value is applied to a row
    // that already exists; with 0 such a row keeps its value. A text that does not load is
    // recorded as a failure, but the parse is still tried.
    bool parse(const std::string& body, int rebuild = 1, DeclarationsResult* result = nullptr) {
        EXPECT_TRUE(def.LoadDefinitionContent(Layout + body));
        return vars.ParseDeclarations(def, rebuild, result);
    }
    // Finds a row by its declared name, whatever its kind; the first match wins when a name has
    // several rows.
    const VariableEntry& row(std::string_view name) {
        for (const VariableEntry& r : vars.rows())
            if (r.name == name)
                return r;
        ADD_FAILURE() << "no row " << name;
        // Static, so the returned reference stays valid after the return. The test is already
        // marked as failed and can go on comparing without reading a row that is not there.
        static const VariableEntry none;
        return none;
    }
    // Goes through the integer lookup and not through row(), so it suits names with an unsigned
    // integer kind; signed rows are refused there.
    std::uint32_t intValue(std::string_view name) { return vars.ResolveInteger(name).get(); }

    // `tables` and `notifier` must stay above `vars`, since members are built in this order and
    // `vars` is given both.
    TableStore tables;
    RecordingNotifier notifier;
    VariableTable vars{tables, &notifier};
    DefinitionText def;
    Listener listener;
};

} // namespace

TEST_F(DefinitionVariables, AddressesKindsAndValueLists) {
    // AUTO continues behind the previous row: 0x40 + 4 gives A 0x44, + 2 gives B 0x46, + 2 gives C
    // 0x48. C is signed and adds nothing, so D gets 0x48 as well. Numbers follow C notation, so
    // "0x10" is 16 and "010" is octal 8.
    ASSERT_TRUE(parse("Gain F32 1:0x40 Def:1.5\n"
                      "A I16 1:AUTO Def:1200 // Fix:7\n"
                      "B I16 1:auto Def:0x10\n"
                      "C S16 1:AUTO Def:5\n"
                      "D I8 1:AUTO Def:0x1F:0x0F Fix:0x100:0x100\n"
                      "E I32 1:0x50 Def:-1\n"
                      "F I16 1:bogus Def:3\n"
                      "G I8 1:AUTO\n"
                      "H Word 1:0x60 Def:010\n"));
    struct Expect {
        const char* name;
        VariableKind kind;
        std::uint16_t address;
        std::uint32_t value;
    };
    // D shows both masks at work. "Fix" comes first and sets bit 0x100; "Def" then writes 0x1F
    // through mask 0x0F, which changes the low four bits to 0x0F and leaves the rest, giving
    // 0x10F. The result is wider than eight bits, so a row's value is not cut to its kind here.
    const Expect expected[] = {
        {"Gain", VariableKind::F32, 0x40, 0x3FC00000}, // 1.5f
        {"A", VariableKind::I16, 0x44, 1200},          // after the F32's 4 bytes; comment gone
        {"B", VariableKind::I16, 0x46, 16},
        {"C", VariableKind::S16, 0x48, 0},    // signed kinds take no "Def" value ...
        {"D", VariableKind::I8, 0x48, 0x10F}, // ... and do not move AUTO on; masks apply
        {"E", VariableKind::I32, 0x50, 0xFFFFFFFF},
        {"F", VariableKind::I16, 0xFFFF, 3}, // unreadable address
        {"G", VariableKind::I8, 0x0001, 0},  // 0xFFFF + 2, in 16 bits
        {"H", VariableKind::I8, 0x60, 8},    // unknown type word: I8
    };
    // Fatal on purpose: the loop below indexes the rows by position and must not run past them.
    ASSERT_EQ(vars.variableCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const VariableEntry& r = vars.row(i);
        EXPECT_EQ(r.name, expected[i].name);
        EXPECT_EQ(r.kind, expected[i].kind);
        EXPECT_EQ(r.address, expected[i].address);
        EXPECT_EQ(r.value, expected[i].value);
        EXPECT_EQ(r.count, 1);
    }
    // The row holds the bit pattern 0x3FC00000; the float lookup reads those same bits back as
    // 1.5.
    EXPECT_EQ(vars.ResolveFloat("Gain").get(), 1.5f);
    EXPECT_TRUE(notifier.messages.empty());
    // The type is announced before the end of parsing. The layout names type 1 without a table
    // count, and the count then defaults to 2.
    EXPECT_EQ(listener.calls, "nvm 1/2;parsed;");
}

TEST_F(DefinitionVariables, MergeKeepsEditedValuesRebuildRestoresDefaults) {
    const std::string body = "A I16 1:0x10 Def:1200 Fix:0x8000:0x8000\nB I8 1:AUTO Def:4\n";
    // First parse: A is new, so "Fix" sets 0x8000 and the unmasked "Def" then replaces the whole
    // value with 1200.
    ASSERT_TRUE(parse(body));
    vars.ResolveInteger("A").set(77);
    ASSERT_TRUE(parse(body, 0));
    // The merge skips "Def" for the known row but still ORs in the "Fix" bit: 77 is 0x4D, so the
    // row ends as 0x804D.
    EXPECT_EQ(intValue("A"), 77u | 0x8000u); // "Fix" always applies
    ASSERT_TRUE(parse(body, 1));
    EXPECT_EQ(intValue("A"), 1200u); // "Def" comes after "Fix"

    // A definition without B: B keeps name and value, not its address. A, redeclared as
    // another integer kind, is the same row.
    vars.ResolveInteger("A").set(5);
    // Three cases in one merge: A is known and changes kind and address, B is absent, N is new and
    // goes to the end.
    ASSERT_TRUE(parse("A I32 1:0x20 Def:9\nN I8 1:AUTO Def:1\n", 0));
    ASSERT_EQ(vars.variableCount(), 3u);
    EXPECT_EQ(vars.row(0).kind, VariableKind::I32);
    EXPECT_EQ(vars.row(0).address, 0x20);
    // Still the value set by hand. "Def:9" is passed over because the row existed before this
    // parse.
    EXPECT_EQ(vars.row(0).value, 5u);
    EXPECT_EQ(vars.row(1).name, "B");
    // NoAddress marks a row that the latest definition did not declare.
    EXPECT_EQ(vars.row(1).address, NoAddress);
    EXPECT_EQ(vars.row(1).value, 4u);
    EXPECT_EQ(vars.row(2).name, "N");
    // AUTO follows A's new kind: 0x20 plus the four bytes of an I32.
    EXPECT_EQ(vars.row(2).address, 0x24);

    // A name declared again with an incompatible kind gets a new row.
    ASSERT_TRUE(parse("A F32 1:0x20 Def:2.5\n", 0));
    // The F32 row is added behind the old ones, so two rows are now called A.
    EXPECT_EQ(vars.variableCount(), 4u);
    EXPECT_EQ(vars.row(3).kind, VariableKind::F32);
    // The lookup matches kind as well as name, so it passes over the F32 row and finds the old
    // integer with its 5.
    EXPECT_EQ(vars.ResolveInteger("A").get(), 5u);
}

TEST_F(DefinitionVariables, TablesTakeDescriptorsAndCellValues) {
    // The cells need known contents that differ from the "Def" lists; otherwise an untouched cell
    // could not be told from a written one.
    tables.fillInitialValues();
    // A full copy, taken after the fill and before the parse, as the reference for every cell that
    // must not change.
    const TableStore before = tables;
    // For tables the number after the count is the table index, not an address. The NVM part reads
    // cells, start address and width, so Shift gets 10 cells at 0x1C0 with width 1.
    ASSERT_TRUE(parse("Shift T8 10:3 NVM:10:0x1C0:1 Def:10,20,30,40,50,60,70,80,90,100,110\n"
                      "Short T16 3:4 NVM:12:0x200 Def:1,2,3,4,\n"
                      "Bad T8 10:7 NVM:5 Def:9,x,3\n"
                      "Outside T8 10:0x100 Def:5,6\n"));
    const TableDescriptor shift = row("Shift").table();
    EXPECT_EQ(shift.nvmStart, 0x1C0);
    EXPECT_EQ(shift.cells, 10);
    EXPECT_EQ(shift.width, 1);
    for (int c = 0; c < CellsPerTable; ++c)
        EXPECT_EQ(tables.cell(3, c), 10 * (c + 1));

    // The width is left out here and becomes 2 for a T16. The NVM cell count of 12 is independent
    // of the declared count of 3, which limits the "Def" values.
    const TableDescriptor shortTable = row("Short").table();
    EXPECT_EQ(shortTable.nvmStart, 0x200);
    EXPECT_EQ(shortTable.cells, 12);
    EXPECT_EQ(shortTable.width, 2);
    EXPECT_EQ(tables.cell(4, 2), 3); // count 3: three values
    // The fourth value in the list, 4, lies beyond the count and must not arrive.
    EXPECT_EQ(tables.cell(4, 3), before.cell(4, 3));

    const TableDescriptor bad = row("Bad").table(); // one NVM number is not enough
    // Without a start address the whole NVM part is dropped: the "5" is not taken as the cell
    // count either, which stays at 10.
    EXPECT_EQ(bad.nvmStart, 0xFFFF);
    EXPECT_EQ(bad.cells, 10);
    EXPECT_EQ(tables.cell(7, 0), 9);
    // The 3 behind "x" is not stored in this cell or moved up to fill the gap.
    EXPECT_EQ(tables.cell(7, 1), before.cell(7, 1)); // the list ends at "x"

    // The result is the table's index in the store, 3, and not the row's position, which is 0.
    EXPECT_EQ(vars.ResolveTable("Shift"), 3);
    EXPECT_TRUE(notifier.messages.empty());
    // Table 0x100 is outside the store: its values go nowhere and it does not resolve.
    EXPECT_EQ(vars.ResolveTable("Outside"), -1);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].caption, "Outside");
    // Covers the whole store, so a value that spilled into a neighbour, or an index 0x100 wrapped
    // round to table 0, would show up.
    for (int t = 0; t < MaxTables; ++t) {
        if (t != 3 && t != 4 && t != 7) {
            EXPECT_EQ(tables.table(t), before.table(t)) << t;
        }
    }
}

TEST_F(DefinitionVariables, StringsAndPairsUseTwoRows) {
    ASSERT_TRUE(parse("Title STR 1:AUTO Def:Hello world\nPair I16 2:0x60\nAfter I8 1:AUTO\n"));
    // Title takes rows 0 and 1, Pair rows 2 and 3, After row 4.
    ASSERT_EQ(vars.variableCount(), 5u);
    EXPECT_EQ(vars.row(0).kind, VariableKind::Str);
    EXPECT_EQ(vars.row(1).kind, VariableKind::Text);
    // A string's text is kept in the name field of its second row.
    EXPECT_EQ(vars.row(1).name, "Hello world");
    // Gives the row that holds the text, not the row named Title, so the caller can use its name
    // directly.
    EXPECT_EQ(vars.ResolveString("Title"), 1);
    EXPECT_EQ(vars.row(3).kind, VariableKind::Text);
    // The second row of a pair takes no address space: 0x60 plus the two bytes of one I16.
    EXPECT_EQ(vars.row(4).address, 0x62);
    // Re-parsing keeps one pSTR row and updates its text.
    ASSERT_TRUE(parse("Title STR 1:AUTO Def:Bye\n"));
    EXPECT_EQ(vars.variableCount(), 5u);
    EXPECT_EQ(vars.row(1).name, "Bye");
}

TEST_F(DefinitionVariables, ResolversReportUnresolvedNames) {
    std::uint16_t identificationValue = 0;
    // NumNVMTables is not declared in the text; the lookup can find it because this variable is
    // bound to the name.
    vars.bindNumNvmTables(&identificationValue);
    ASSERT_TRUE(parse("A I16 1:0x30 Def:1\nS S16 1:0x32\nT STR 1:0 Def:x\n"));
    std::uint16_t address = 0;
    IntegerRef a = vars.ResolveInteger("A", &address);
    ASSERT_TRUE(a);
    EXPECT_EQ(address, 0x30);
    IntegerRef tablesRef = vars.ResolveInteger("NumNVMTables");
    ASSERT_TRUE(tablesRef);
    tablesRef.set(0x12345);
    // The bound variable has 16 bits, so the upper part of 0x12345 is lost.
    EXPECT_EQ(identificationValue, 0x2345);
    identificationValue = 0xFFFF;
    // The reference reads the variable afresh on each get(), so a change made past it is seen, and
    // 0xFFFF comes back unsigned.
    EXPECT_EQ(tablesRef.get(), 0xFFFFu);
    EXPECT_TRUE(notifier.messages.empty());

    // These four failing lookups must stay in this order: the checks below match their messages by
    // position with `texts`.
    EXPECT_FALSE(vars.ResolveInteger("S")); // signed rows are not integers to lookups
    EXPECT_FALSE(vars.ResolveFloat("A"));
    EXPECT_EQ(vars.ResolveTable("A"), -1);
    EXPECT_EQ(vars.ResolveString("A"), -1);
    const char* const texts[] = {
        "Definition file error:\n\nCould not resolve integer variable listed above. Please "
        "contact us for assistance.",
        "Definition file error:\n\nCould not resolve floating point variable listed above. "
        "Please contact us for assistance.",
        "Definition file error:\n\nCould not resolve table index listed above. Please contact "
        "us for assistance.",
        "Definition file error:\n\nCould not resolve string index listed above. Please contact "
        "us for assistance.",
    };
    // Fatal, because the loop reads four messages by index.
    ASSERT_EQ(notifier.messages.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(notifier.messages[i].text, texts[i]);
        // The caption carries the name that was looked up, which is S for the first lookup and A
        // for the other three.
        EXPECT_EQ(notifier.messages[i].caption, i == 0 ? "S" : "A");
        EXPECT_EQ(notifier.messages[i].icon, MessageIcon::Warning);
    }
}

TEST_F(DefinitionVariables, LayoutKeys) {
    ASSERT_TRUE(parse("A I8 1:0\n"));
    BlockLayout layout = vars.layout();
    EXPECT_EQ(layout.totalBlockSize, 0x400);
    EXPECT_EQ(layout.dynamicInterpolation, 2);
    EXPECT_EQ(layout.staticBlockStart, 0x10);
    // The upper 16 bits hold the table count and the lower 16 the type, so 0x20001 is two tables
    // of type 1.
    EXPECT_EQ(layout.nvmType, 0x20001); // no table count given: 2
    // From here on the values are defaults, since Layout does not name these keys.
    EXPECT_EQ(layout.calBufferStart, 256);
    EXPECT_EQ(layout.calNvmStart, 0x7000);
    EXPECT_EQ(layout.calNvmPageSize, 1024);
    EXPECT_EQ(layout.calPsvBase, -1);
    EXPECT_EQ(layout.flashBlockSize, 64);
    EXPECT_EQ(layout.calBufferSize, 512);

    ASSERT_TRUE(def.LoadDefinitionContent(
        "[Declarations]\n$TotalBlockSize -2\n$DynamicBlockSize 1\n$NumDynamicTableCells 2\n"
        "$NumDynamicTableEntries 3\n$DynamicBlockStart 4\n$DynamicBlockLayout 5\n"
        "$DynamicInterpolation 6\n$StaticBlockSize 7\n$StaticBlockStart 8\n$NVMType 0x40003\n"
        "$CalBufferStart 0x100000\n$CalNVMStart 9\n$CalNVMPageSize 10\n$CalPSVBase 11\n"
        "$FlashBlockSize 12\n$CalBufferSize 13\n"));
    listener.calls.clear();
    // Called directly because parse() would put Layout in front and so give the keys twice.
    ASSERT_TRUE(vars.ParseDeclarations(def, 0));
    layout = vars.layout();
    // Layout values are signed, so -2 is kept as it is.
    EXPECT_EQ(layout.totalBlockSize, -2);
    EXPECT_EQ(layout.nvmType, 0x40003);
    EXPECT_EQ(layout.calBufferStart, 0x100000);
    EXPECT_EQ(layout.calPsvBase, 11);
    EXPECT_EQ(layout.calBufferSize, 13);
    // 0x40003 split into its halves: type 3 with four tables. Here the count is given, so the
    // default of 2 does not apply.
    EXPECT_EQ(listener.calls, "nvm 3/4;parsed;");
    EXPECT_EQ(vars.variableCount(), 1u); // A kept, undeclared
    EXPECT_EQ(vars.row(0).address, NoAddress);

    // A missing or unreadable required key changes nothing.
    const std::string broken[] = {"$StaticBlockStart 0x10", "$NVMType 1"};
    for (const std::string& key : broken) {
        std::string text = Layout + "B I8 1:0\n";
        // Keeps the key and swaps its value for "x", for example "$NVMType 1" into "$NVMType x".
        // replace() throws if the key is not found in the text, so `broken` has to match Layout.
        text.replace(text.find(key), key.size(), key.substr(0, key.find(' ')) + " x");
        ASSERT_TRUE(def.LoadDefinitionContent(text));
        DeclarationsResult result{};
        // The keys are checked before any row is touched: even with a rebuild asked for, the old
        // row and layout stay and B is not added.
        EXPECT_FALSE(vars.ParseDeclarations(def, 1, &result)) << key;
        EXPECT_EQ(result, DeclarationsResult::MissingLayoutKey);
        EXPECT_EQ(vars.layout(), layout);
        EXPECT_EQ(vars.variableCount(), 1u);
    }
    ASSERT_TRUE(def.LoadDefinitionContent("[Other]\nA I8 1:0"));
    DeclarationsResult result{};
    EXPECT_FALSE(vars.ParseDeclarations(def, 1, &result));
    EXPECT_EQ(result, DeclarationsResult::NoSection);
    // Both kinds of failure are told through the result alone; the user gets no message from the
    // parser.
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(DefinitionVariables, FormulaListsAndTheirLimits) {
    // After a marker a line without "@" counts as a formula too, so "Not I8 1:0" declares no
    // variable, while the "$" line is skipped. The store list is offered 43 entries: @A, Not and
    // S1 to S41.
    std::string body = "A I8 1:0\nStoreFormulae:\n@A = I:A:*2\n$Skipped 1\nNot I8 1:0\n";
    for (int i = 1; i < 42; ++i)
        body += "@S" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    body += "LoadFormulae:\n@A = X/2\n";
    for (int i = 1; i < 41; ++i)
        body += "@L" + std::to_string(i) + " = X\n";
    body += "StoreFormulae:\n@Late = 1\n";
    ASSERT_TRUE(parse(body));
    EXPECT_EQ(vars.variableCount(), 1u); // declarations end at the first marker
    ASSERT_EQ(vars.storeFormulas().size(), MaxFormulas);
    // The first space of each line is lost and later ones stay, hence "@A=" and, below, "NotI8".
    EXPECT_EQ(vars.storeFormulas()[0], "@A= I:A:*2");
    EXPECT_EQ(vars.storeFormulas()[1], "NotI8 1:0");
    // Two entries come before S1, so index 39, the last place, holds S38.
    EXPECT_EQ(vars.storeFormulas()[39], "@S38= 38");
    ASSERT_EQ(vars.loadFormulas().size(), MaxFormulas);
    EXPECT_EQ(vars.loadFormulas()[0], "@A= X/2");
    // One entry comes before L1, so the last place holds L39; L40 is the one too many.
    EXPECT_EQ(vars.loadFormulas()[39], "@L39= X");
    // One message for each marker whose lines do not fit, however many lines are dropped. @Late
    // alone causes the third, because its marker goes on filling a list that is already full.
    ASSERT_EQ(notifier.messages.size(), 3u); // store, load, store again after a new marker
    EXPECT_EQ(notifier.messages[0].text,
              "Too many store formulas for array size, truncating to maximum number.");
    EXPECT_EQ(notifier.messages[0].caption, "Error reading store formulas from definition file:");
    EXPECT_EQ(notifier.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(notifier.messages[1].text,
              "Too many load formulas for array size, truncating to maximum number.");
    EXPECT_EQ(notifier.messages[1].caption, "Error reading load formulas from definition file:");
    EXPECT_EQ(notifier.messages[2].caption, notifier.messages[0].caption);
}

TEST_F(DefinitionVariables, TooManyVariables) {
    std::string body;
    for (int i = 0; i < 10000; ++i)
        body += "V" + std::to_string(i) + " I16 1:AUTO Def:" + std::to_string(i) + "\n";
    DeclarationsResult result{};
    // Fails, but keeps what fits: rows 0 to 4095 are usable afterwards.
    EXPECT_FALSE(parse(body, 1, &result));
    EXPECT_EQ(result, DeclarationsResult::TooManyVariables);
    EXPECT_EQ(vars.variableCount(), MaxVariables);
    // A single message stands for all 5904 surplus declarations.
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text,
              "This definition file declares more variables than the program can keep (4096); "
              "the variables beyond that were not read.");
    EXPECT_EQ(notifier.messages[0].caption, "Too Many Variables");
    EXPECT_EQ(notifier.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(vars.row(4095).name, "V4095");
    EXPECT_EQ(listener.calls, "nvm 1/2;"); // the connection is not dropped on failure
}

TEST_F(DefinitionVariables, MergeThatOverflowsRebuildsOnce) {
    std::string old;
    for (int i = 0; i < 4000; ++i)
        old += "Old" + std::to_string(i) + " I8 1:AUTO\n";
    ASSERT_TRUE(parse(old));
    // An edit that tells the two ways apart: a merge would keep the 9, a rebuild brings the
    // declared 3.
    vars.ResolveInteger("Old1").set(9);
    std::string fresh = "Old1 I8 1:AUTO Def:3\n";
    for (int i = 0; i < 200; ++i)
        fresh += "New" + std::to_string(i) + " I8 1:AUTO\n";
    // Merging would need 4000 + 200 rows, more than 4096. The parse then starts over as a rebuild,
    // which needs just 201 rows and therefore succeeds without a message.
    ASSERT_TRUE(parse(fresh, 0));
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(vars.variableCount(), 201u);
    EXPECT_EQ(vars.row(0).name, "Old1");
    EXPECT_EQ(vars.row(0).value, 3u); // rebuilt: "Def" applied
    // AUTO begins at 0 for Old1, and each I8 takes one byte.
    EXPECT_EQ(vars.row(200).address, 200);
}

TEST_F(DefinitionVariables, ClearLevels) {
    ASSERT_TRUE(parse("A I16 1:0x10 Def:5\nStoreFormulae:\n@A = 1\n"));
    // Level 0 drops formulas, addresses and counts but keeps names and values, the same state in
    // which a merge leaves an undeclared row.
    vars.ClearVariables(0);
    EXPECT_TRUE(vars.storeFormulas().empty());
    EXPECT_EQ(vars.row(0).name, "A");
    EXPECT_EQ(vars.row(0).value, 5u);
    EXPECT_EQ(vars.row(0).address, NoAddress);
    EXPECT_EQ(vars.row(0).count, 0);
    // Level 1 also blanks names and values, yet the rows themselves remain and are still counted.
    vars.ClearVariables(1);
    EXPECT_EQ(vars.row(0).name, "");
    EXPECT_EQ(vars.row(0).value, 0u);
    EXPECT_EQ(vars.variableCount(), 1u);
    // Level 2 removes the rows and sets the layout's sizes and starts to zero.
    vars.ClearVariables(2);
    EXPECT_EQ(vars.variableCount(), 0u);
    EXPECT_EQ(vars.layout().totalBlockSize, 0);
    EXPECT_EQ(vars.layout().staticBlockStart, 0);
    EXPECT_EQ(vars.layout().dynamicInterpolation, 2); // not a size or start
    EXPECT_EQ(vars.layout().nvmType, 0x20001);
}

TEST_F(DefinitionVariables, ListingFormats) {
    tables.fillInitialValues();
    // Out-of-range defaults show the width of each kind in the listing: 0xFFFFF appears as 65535
    // for an I16, -1 as 255 for an I8.
    ASSERT_TRUE(parse("Gain F32 1:0x40 Def:1.5\nA I16 1:AUTO Def:0xFFFFF\nB I8 1:AUTO Def:-1\n"
                      "C I32 1:AUTO Def:-2\nSa S8 1:3\nSb S16 1:4\nSc S32 1:5\n"
                      "Title STR 1:6 Def:Hi there\n"
                      "Shift T16 10:98 NVM:12:0x1C0:2 Def:1,2,3,4,5,6,7,8,9,10\n"
                      "Last T8 10:99 NVM:12:0x200\nFar T8 10:100\n"));
    // Rows 4 to 6 are Sa, Sb and Sc. Signed kinds take no "Def" value, so the bit patterns are set
    // by hand; 0xFF must print as -1 for eight bits and 0x8000 as -32768 for sixteen.
    vars.row(4).value = 0xFF;
    vars.row(5).value = 0x8000;
    vars.row(6).value = 0xFFFFFFFE;
    std::ostringstream out;
    vars.WriteVariableListing(out, "/cal/My.gdc", "/app/PID4/5", "generic.init");
    // "%-48s " of the name.
    auto name = [](std::string n) { return n + std::string(49 - n.size(), ' '); };
    // For tables the address column shows the table index, so 98 is 0x0062. Shift prints 12 cells:
    // its own ten and then 500 and 600 from table 99. Last also asks for 12 but stops after ten at
    // the end of the store, and Far, with index 100, lies outside it and gets no line of values.
    EXPECT_EQ(out.str(),
              "Current Cal File: /cal/My.gdc\n"
              "Current Def File: /app/PID4/5/generic.init\n\n"
              "Variable Name:                                   Type:  Addr:  Value:\n"
              "-------------------------------------------------------------------------------\n" +
                  name("Gain") + "F32    0x0040 1.500000\n" + name("A") +
                  "I16    0x0044 65535 / 0xffff\n" + name("B") + "I8     0x0046 255 / 0xff\n" +
                  name("C") + "I32    0x0047 4294967294 / 0xfffffffe\n" + name("Sa") +
                  "S8     0x0003 -1\n" + name("Sb") + "S16    0x0004 -32768\n" + name("Sc") +
                  "S32    0x0005 -2\n" + name("Title") + "pSTR   0x0006 \n" + name("Hi there") +
                  "STR    0xffff \n" + name("Shift") +
                  "T16    0x0062 Number of cells: 12, Start Address: 0x1c0, Offset: 2\n"
                  // cells past the tenth continue into the next table ...
                  "Table Values: C0:1 C1:2 C2:3 C3:4 C4:5 C5:6 C6:7 C7:8 C8:9 C9:10 C10:500 "
                  "C11:600\n" +
                  name("Last") +
                  "T8     0x0063 Number of cells: 12, Start Address: 0x200, Offset: 1\n"
                  // ... and end with the store
                  "Table Values: C0:500 C1:600 C2:700 C3:800 C4:900 C5:1000 C6:1100 C7:1200 "
                  "C8:1300 C9:1400\n" +
                  name("Far") +
                  "T8     0x0064 Number of cells: 10, Start Address: 0xffff, Offset: 1\n");
}
