// def check: a small application directory with one product, clean, then with one fault at a
// time; the delivered data; usage and read errors.

#include "cliprocess.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The definition the tests start from. The number behind each entry is its line in main.def, one
// more than its index here; edits and expected messages use these numbers, so a line inserted or
// removed shifts them all. The values depend on each other: Code fixes image byte 0 to 0x42, which
// the fixture's signature file looks for, and Shift begins at image byte 32, the start of the
// dynamic block.
const std::vector<std::string> MainDef = {
    "[ApplicationID]",                                      // 1
    "LogicalName Main",                                     // 2
    "TransmissionType Main Type",                           // 3
    "ProdName Test Controller",                             // 4
    "ProdID 4",                                             // 5
    "",                                                     // 6
    "[Declarations]",                                       // 7
    "$TotalBlockSize 64",                                   // 8
    "$DynamicBlockSize 32",                                 // 9
    "$NumDynamicTableCells 10",                             // 10
    "$NumDynamicTableEntries 1",                            // 11
    "$DynamicBlockStart 32",                                // 12
    "$DynamicBlockLayout 0",                                // 13
    "$DynamicInterpolation 1",                              // 14
    "$StaticBlockSize 32",                                  // 15
    "$StaticBlockStart 0",                                  // 16
    "$NVMType 0 // polled EEPROM",                          // 17
    "Code  I8  1:0    Fix:0x42",                            // 18
    "Rate  I16 1:AUTO Def:1200",                            // 19
    "Shift T8  10:0   NVM:10:0:1 Def:1,2,3,4,5,6,7,8,9,10", // 20
    "",                                                     // 21
    "[DataItems]",                                          // 22
    "DataItem NumericValue {",                              // 23
    "    LogicalName Speed",                                // 24
    "    DisplayName Speed",                                // 25
    "    DisplayFormula %.0f = M:TPS:*I:Rate:/100",         // 26
    "}",                                                    // 27
    "",                                                     // 28
    "[ConfigurationDialog]",                                // 29
    "Tab0 Vehicle",                                         // 30
    "Text0 Vehicle",                                        // 31
    "",                                                     // 32
    "[Vehicle]",                                            // 33
    "LogicalName VehiclePage",                              // 34
    "DisplayName Vehicle",                                  // 35
    "UserOption PushButton {",                              // 36
    "    LogicalName Help",                                 // 37
    "    DisplayName Help",                                 // 38
    "    Execute Help.rtf",                                 // 39
    "}",                                                    // 40
    "UserOption CheckBox {",                                // 41
    "    LogicalName Fast",                                 // 42
    "    DisplayName Fast",                                 // 43
    "    BitValState0 @Rate I:0",                           // 44
    "    BitValState1 @Rate I:1200",                        // 45
    "}",                                                    // 46
};

// Builds a generic.init whose declarations repeat those of MainDef except for the total block
// size. With "64" the two layouts agree; another value, such as "128", gives exactly one
// difference to report.
std::string genericInit(const std::string& totalBlockSize) {
    std::string text = "[ApplicationID]\nLogicalName Generic\nTransmissionType None\n"
                       "ProdName Test Controller\nProdID 4\n\n";
    for (std::size_t i = 6; i < 17; ++i)
        text += (i == 7 ? "$TotalBlockSize " + totalBlockSize : MainDef[i]) + "\n";
    return text;
}

// Replaces one line by its number in MainDef, counted from 1. The text may hold line breaks: it
// then adds lines to the written file, but other edits still go by the original numbers, because
// all are applied before the lines are joined.
struct Edit {
    int line; // of main.def, replaced
    std::string text;
};

// The application directory: PID4/5 with generic.init, main.def and TransReadback.sig, the
// old type map and the help page the push button opens.
struct Fixture {
    ScratchDir dir;
    std::string product;

    // Takes the files by value because it fills in the missing ones. Names are relative to the
    // application directory.
    explicit Fixture(const std::vector<Edit>& edits = {},
                     std::map<std::string, std::string> files = {}) {
        std::vector<std::string> lines = MainDef;
        // The line must lie between 1 and 46, as the index is not checked.
        for (const Edit& e : edits)
            lines[static_cast<std::size_t>(e.line - 1)] = e.text;
        std::string def;
        for (const std::string& l : lines)
            def += l + "\n";
        // try_emplace leaves an existing entry alone, so a file given by the test wins over the
        // default one. A test that passes its own main.def therefore loses its edits. In the
        // default signature, byte 0 has to be 0x42, while the mask 0 of the second item lets byte
        // 1 hold anything.
        files.try_emplace("PID4/5/main.def", def);
        files.try_emplace("PID4/5/generic.init", genericInit("64"));
        files.try_emplace("PID4/5/TransReadback.sig", "@0:0x42:0xFF @1:0:0 = main.def\n");
        files.try_emplace("OldTypetoDef.map", "Main=main.def\n");
        files.try_emplace("Help.rtf", "{\\rtf1 Help}");
        for (const auto& [name, content] : files)
            dir.write(name, content);
        product = dir.path() + "/PID4/5";
    }
};

} // namespace

// The application directory, the product directory and the latter with a slash at its end must all
// be accepted, with status 0 and no output.
TEST(CliDefCheck, CleanDirectoriesPrintNothing) {
    const Fixture f;
    for (const std::string& dir : {f.dir.path(), f.product, f.product + "/"}) {
        const CliRun run = runCliProgram({"def", "check", dir});
        EXPECT_EQ(run.status, 0) << dir << "\n" << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    // The application directory of the build goes through the same check, so a fault in the real
    // definitions fails this test as well.
    const CliRun delivered = runCliProgram({"def", "check", TORQUILL_APP_DIR});
    EXPECT_EQ(delivered.status, 0) << delivered.out << delivered.err;
    EXPECT_EQ(delivered.out, "");
}

// The whole output is compared, so an edit must cause its one fault and no second complaint. That
// is why the signature cases with a bad second line keep a first line that still recognises the
// default image.
TEST(CliDefCheck, EachFaultIsOneLineWithFileAndLine) {
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        std::map<std::string, std::string> files;
        std::string expected; // after "<app dir>/"
    };
    const Case cases[] = {
        {"unresolved name",
         {{26, "DisplayFormula %.0f = M:TPS:*I:Rat:/100"}},
         {},
         "PID4/5/main.def:26: DataItem Speed DisplayFormula: Rat does not resolve as an integer "
         "variable"},
        {"overlapping image bytes",
         {{21, "Other I16 1:0x1F"}},
         {},
         "PID4/5/main.def:21: Other: image byte 32 also belongs to Shift"},
        {"missing named file",
         {{39, "Execute Missing.rtf"}},
         {},
         "PID4/5/main.def:39: [Vehicle] VehiclePage PushButton Help Execute: no file "
         "\"Missing.rtf\" in the application directory"},
        {"bad assignment item",
         {{45, "BitValState1 @Rate X:1200"}},
         {},
         "PID4/5/main.def:45: [Vehicle] VehiclePage CheckBox Fast BitValState1: an item is none "
         "of \"@name I:number\", \"@name M:mask I:number\", \"@name F:number\": \"@Rate "
         "X:1200\""},
        {"formula that does not parse",
         {{26, "DisplayFormula %.0f = M:TPS:+)"}},
         {},
         "PID4/5/main.def:26: DataItem Speed DisplayFormula: formula does not parse: "
         "\"M:TPS:+)\" (the parser stops at character 3 of \"1+)\")"},
        {"live value of a polled product",
         {{26, "DisplayFormula %.0f = D:\\0x10:"}},
         {},
         "PID4/5/main.def:26: DataItem Speed DisplayFormula: live value \\0x10 in a polled "
         "product, which sends no live frames"},
        {"bad signature line",
         {},
         {{"PID4/5/TransReadback.sig", "@0:0x42:0xFF = main.def\n@1 = main.def\n"}},
         "PID4/5/TransReadback.sig:2: not a list of @offset:value:mask items: \"@1\""},
        {"default image not recognised",
         {},
         {{"PID4/5/TransReadback.sig", "@0:0x41:0xFF = main.def\n"}},
         "PID4/5/TransReadback.sig: no line recognises the default image of main.def"},
        {"signature naming a missing file",
         {},
         {{"PID4/5/TransReadback.sig", "@0:0x42:0xFF = main.def\n@0:7 = gone.def\n"}},
         "PID4/5/TransReadback.sig:2: no file \"gone.def\" in this directory"},
        {"generic.init of another layout",
         {},
         {{"PID4/5/generic.init", genericInit("128")}},
         "PID4/5/main.def: [Declarations] layout differs from generic.init: $TotalBlockSize 64 "
         "(generic.init: 128)"},
        {"shift curve naming a gear the definition does not have",
         {{28, "[GraphicalTuning]\nForwardGears 1\nGraphElement Trace {\n    LogicalName Up12\n"
               "    DisplayName 1-2 Up\n    TraceNum 0\n    ShiftKind Up\n    ShiftFrom 1\n"
               "    ShiftTo 2\n}\n"}},
         {},
         "PID4/5/main.def:31: GraphElement Up12: ShiftTo 2 names a gear the definition does not "
         "have (ForwardGears 1)"},
        {"shift role that is none",
         {{26, "DisplayFormula %.0f = M:TPS:*I:Rate:/100\n    ShiftRole Sped"}},
         {},
         "PID4/5/main.def:24: DataItem Speed: ShiftRole \"Sped\" is no role of a shift"},
        {"old type shadowed by an earlier line",
         {},
         {{"OldTypetoDef.map", "Main=main.def\nMai=other.def\n"}},
         "OldTypetoDef.map:2: type \"Mai\" is found by an earlier line (main.def)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f(c.edits, c.files);
        const CliRun run = runCliProgram({"def", "check", f.dir.path()});
        // Status 1 means that faults were found; they are the command's result and go to stdout,
        // so stderr stays empty.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, f.dir.path() + "/" + c.expected + "\n");
        EXPECT_EQ(run.err, "");
    }
}

// The printed path starts with the directory as it was given, so the file appears directly below
// the product directory, without a second "PID4/5". The rest of the message has the same form as
// in a check of the whole application directory.
TEST(CliDefCheck, AProductDirectoryNamesItsFilesBelowIt) {
    const Fixture f({{26, "DisplayFormula %.0f = M:NOSUCH:"}});
    const CliRun run = runCliProgram({"def", "check", f.product});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, f.product + "/main.def:26: DataItem Speed DisplayFormula: M:NOSUCH: no "
                                   "RAM name\n");
}

// Status 2 tells a check that could not be made from one that found faults, and the reason goes to
// stderr instead of stdout.
TEST(CliDefCheck, UsageAndReadErrorsExitTwo) {
    const ScratchDir empty;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The second path does not exist. The third does and can be read, but holds nothing that would
    // make it either kind of directory.
    const Case cases[] = {
        {{"def", "check"}, "torquill-cli: usage: def check DIR\n"},
        {{"def", "check", empty.path() + "/none"},
         "torquill-cli: cannot read directory " + empty.path() + "/none\n"},
        {{"def", "check", empty.path()},
         "torquill-cli: " + empty.path() +
             " is neither a product directory (PID<n>/<fw>) nor an application directory\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCliProgram(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}
