// The calibration image passes, store and load formulas, pad rules, checksums and assignment
// lists.

#include "support/docfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;

// An image of `size` bytes inside a buffer with guard bytes after it.
struct GuardedImage {
    explicit GuardedImage(std::size_t size, std::uint8_t fill = 0xFF)
        : buffer(size + Guard, 0xA5), size(size) {
        std::fill_n(buffer.begin(), size, fill);
    }
    // The span stops at the image, so a write up to 64 bytes past it stays inside buffer, where
    // guardIntact finds it. It points into buffer and must not outlive this object.
    std::span<std::uint8_t> image() { return {buffer.data(), size}; }
    std::uint8_t& operator[](std::size_t i) { return buffer.at(i); }
    bool guardIntact() const {
        return std::all_of(buffer.begin() + static_cast<long>(size), buffer.end(),
                           [](std::uint8_t b) { return b == 0xA5; });
    }
    static constexpr std::size_t Guard = 64;
    std::vector<std::uint8_t> buffer;
    std::size_t size;
};

TEST(ImageStatic, ValuesLandLittleEndianAtTheStaticBlock) {
    DocFixture f;
    // The first number is the count, the second the offset in the static block, which starts at
    // 0x10 here. A at offset 4 lands at 0x14, and AUTO puts B behind it at offset 6, address 0x16.
    ASSERT_TRUE(f.define(testDefinition("A I16 1:4 Def:0x1234\n"
                                        "B I8 1:AUTO Def:0x56\n"
                                        "Zero I8 0:8 Def:9\n"
                                        "Two I8 2:9 Def:9\n"
                                        "Big I32 1:10 Def:0x0A0B0C0D\n"
                                        "Signed S16 1:14 Def:5")));
    GuardedImage g(64);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageStore));
    EXPECT_EQ(g[0x14], 0x34);
    EXPECT_EQ(g[0x15], 0x12);
    EXPECT_EQ(g[0x16], 0x56);
    EXPECT_EQ(g[0x18], 0xFF); // count 0: not in the image
    EXPECT_EQ(g[0x19], 0xFF); // count 2: not in the image
    EXPECT_EQ(g[0x1A], 0x0D);
    EXPECT_EQ(g[0x1D], 0x0A);
    EXPECT_EQ(g[0x1E], 0xFF); // signed kinds have no width
    EXPECT_TRUE(g.guardIntact());

    g[0x14] = 0x78;
    g[0x1A] = 0x01;
    f.value("Signed") = 77;
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageLoad));
    EXPECT_EQ(f.value("A"), 0x1278u);
    EXPECT_EQ(f.value("Big"), 0x0A0B0C01u);
    EXPECT_EQ(f.value("Signed"), 0u); // read with width 0
    EXPECT_EQ(f.value("Zero"), 9u);
}

TEST(ImageTables, InterpolatedCellsAreWrittenAndOnlyWholeCellsReadBack) {
    DocFixture f;
    TestLayout layout;
    layout.interpolation = 2;
    // NVM gives the image cells, their start in the dynamic block at 0x20 and the bytes per cell.
    // With factor 2, five image cells hold three whole cells and the two midpoints between them.
    ASSERT_TRUE(f.define(testDefinition("Tab T8 10:2 NVM:5:0:1 Def:10,20,30\n"
                                        "Wide T16 10:3 NVM:3:6:2 Def:300,40",
                                        layout)));
    GuardedImage g(64);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageStore));
    EXPECT_EQ(std::vector<std::uint8_t>(&g[0x20], &g[0x25]),
              (std::vector<std::uint8_t>{10, 15, 20, 25, 30}));
    // 16-bit cells: the native in the low byte, 0 above it (300 is clamped to 255).
    EXPECT_EQ(std::vector<std::uint8_t>(&g[0x26], &g[0x2C]),
              (std::vector<std::uint8_t>{255, 0, 170, 0, 40, 0}));

    g[0x20] = 40;
    // Odd positions are midpoints, which the load skips; a straight copy would bring the 99 into
    // cell 1.
    g[0x21] = 99;
    g[0x22] = 50;
    g[0x23] = 99;
    g[0x24] = 60;
    g[0x27] = 0x12; // high byte of a 16-bit cell: not part of the value
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageLoad));
    EXPECT_EQ(f.doc.tables().cell(2, 0), 40);
    EXPECT_EQ(f.doc.tables().cell(2, 1), 50);
    EXPECT_EQ(f.doc.tables().cell(2, 2), 60);
    EXPECT_EQ(f.doc.tables().cell(2, 3), 1600); // not in the image: unchanged
    EXPECT_EQ(f.doc.tables().cell(3, 0), 255);
    EXPECT_EQ(f.doc.tables().cell(3, 1), 40);
}

TEST(ImageTables, PadRuleAddsOnStoreAndSubtractsOnLoad) {
    DocFixture f;
    ASSERT_TRUE(f.define(testDefinition("Offset I16 0:0 Def:5\n"
                                        "Tab T8 10:1 NVM:10:0:1 Def:1,2,100,110,5")));
    // The rule reads: enabled, second number 0, variable Offset, cells 2 and 3. PadCell leaves the
    // table alone and returns 100 + 5 or 110 - 5; cell 4 is not listed, and a mode other than add
    // or subtract returns the plain cell.
    f.doc.traces().at(1).formulas[PadEnableText] = "1:0:Offset 2 3";
    EXPECT_EQ(f.doc.PadCell(1, 2, PadAdd), 105);
    EXPECT_EQ(f.doc.PadCell(1, 3, PadSubtract), 105);
    EXPECT_EQ(f.doc.PadCell(1, 4, PadAdd), 5);
    EXPECT_EQ(f.doc.PadCell(1, 2, 7), 100);

    GuardedImage g(64);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageStore));
    EXPECT_EQ(g[0x22], 105);
    EXPECT_EQ(g[0x23], 115);
    EXPECT_EQ(g[0x24], 5);
    // Zeroed so that 100 can come only from the image, as 105 - 5. Offset has count 0, so the load
    // subtracts the value the document holds, not one from the image.
    f.doc.tables().setCell(1, 2, 0);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageLoad));
    EXPECT_EQ(f.doc.tables().cell(1, 2), 100);
    EXPECT_EQ(f.doc.tables().cell(1, 3), 110);

    // The rule applies only when enabled, with a second number 0..99 and a known variable.
    for (const char* rule : {"0:0:Offset 2", "1:100:Offset 2", "1:0 Offset 2", "1:0:Nope 2"}) {
        f.doc.traces().at(1).formulas[PadEnableText] = rule;
        EXPECT_EQ(f.doc.PadCell(1, 2, PadAdd), 100) << rule;
    }
    // Only the unknown variable is reported; disabled, out-of-range and malformed rules are
    // ignored in silence.
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].caption, "Nope");
}

TEST(ImageChecksum, LanesAreSummedWithoutCarry) {
    const std::vector<std::uint8_t> bytes{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
    // The bytes form 16-bit little-endian words, added in turn to a low and a high lane: 1 + 3 = 4
    // below and 2 + 4 = 6 above make 0x60004.
    EXPECT_EQ(CGDXDoc::ImageChecksum32(bytes, 8), 0x60004u);
    EXPECT_EQ(CGDXDoc::ImageChecksum32(bytes, 3), 0x20001u); // a last odd byte stands alone
    EXPECT_EQ(CGDXDoc::ImageChecksum32(bytes, 100), 0x60004u);
    const std::vector<std::uint8_t> wrap{0xFF, 0xFF, 0, 0, 0x02, 0x00};
    // The low lane adds 0xFFFF and 2 and drops the carry, leaving 1; a plain 32-bit sum would give
    // 0x10001.
    EXPECT_EQ(CGDXDoc::ImageChecksum32(wrap, 6), 0x00001u);
}

TEST(ImageChecksum, CalChecksum32IsStoredAtItsAddress) {
    DocFixture f;
    // Count 0 keeps the checksum out of TransferImage, and 0x3C is an address in the whole image,
    // not an offset in the static block.
    ASSERT_TRUE(f.define(testDefinition("A I16 1:0 Def:0x0201\nCalChecksum32 I32 0:0x3C Def:7")));
    GuardedImage g(64, 0);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageStore));
    // An old checksum byte must not be summed: it would make 0x02EF of the 0x0201.
    g[0x3C] = 0xEE;
    std::uint32_t sum = 0;
    EXPECT_EQ(f.doc.CalChecksum32(g.image(), &sum), CalChecksumResult::Stored);
    EXPECT_EQ(sum, 0x0201u);
    EXPECT_EQ(g[0x3C], 0x01);
    EXPECT_EQ(g[0x3D], 0x02);
    EXPECT_EQ(g[0x3F], 0x00);
    EXPECT_EQ(f.value("CalChecksum32"), 7u);

    ASSERT_TRUE(f.define(testDefinition("CalChecksum32 I32 0:0x3E")));
    EXPECT_EQ(f.doc.CalChecksum32(g.image()), CalChecksumResult::OutsideImage);
    ASSERT_TRUE(f.define(testDefinition("Other I32 0:0x3E")));
    EXPECT_EQ(f.doc.CalChecksum32(g.image()), CalChecksumResult::NotDeclared);
    EXPECT_TRUE(g.guardIntact());
}

TEST(ImageFormulas, StoreAndLoadFormulasRunAroundThePasses) {
    DocFixture f;
    // Ratio has count 0 and is not in the image, so only the load formula can turn 1.5 into 30 /
    // 10 = 3. The store formula makes Out 10 * 1.5 = 15.
    ASSERT_TRUE(f.define(testDefinition("In I16 1:0 Def:10\nOut I16 1:2 Def:0\n"
                                        "Ratio F32 0:4 Def:1.5\n"
                                        "StoreFormulae:\nI@Out = I:In:*F:Ratio:\n"
                                        "LoadFormulae:\nF@Ratio = I:Out:/I:In:")));
    GuardedImage g(64);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageStore));
    EXPECT_EQ(f.value("Out"), 15u);
    EXPECT_EQ(g[0x12], 15); // the formula ran before the image was built
    g[0x12] = 30;
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageLoad));
    FloatRef ratio = f.doc.ResolveFloat("Ratio");
    EXPECT_EQ(ratio.get(), 3.0f); // the load formula saw the loaded value
}

// Signed store formulas round halves away from zero: a negative value that a formula reads
// and writes back stays the same however often it goes round. Unsigned ones add 0.5 and
// truncate, as before.
TEST(ImageFormulas, SignedValuesSurviveRoundTrips) {
    DocFixture f;
    ASSERT_TRUE(f.define(testDefinition("A I32 0:0")));
    std::string message;
    ASSERT_TRUE(f.doc.ExecuteFormulaLine("S@A = -50", message));
    for (int trip = 0; trip < 3; ++trip) {
        // Adding 0.5 and truncating would turn -50 into -49 on the first trip and climb further on
        // each one after.
        ASSERT_TRUE(f.doc.ExecuteFormulaLine("S@A = S:A:*10/10", message));
        EXPECT_EQ(static_cast<std::int32_t>(f.value("A")), -50) << trip;
    }
    const std::pair<const char*, std::int32_t> lines[] = {{"S@A = -2.5", -3}, {"S@A = -2.4", -2},
                                                          {"S@A = 2.5", 3},   {"I@A = 2.5", 3},
                                                          {"I@A = 2.4", 2},   {"I@A = -2.5", -2}};
    for (const auto& [line, value] : lines) {
        EXPECT_TRUE(f.doc.ExecuteFormulaLine(line, message));
        EXPECT_EQ(static_cast<std::int32_t>(f.value("A")), value) << line;
    }
}

TEST(ImageFormulas, FormulaLineTargetsAndMessages) {
    DocFixture f;
    ASSERT_TRUE(f.define(testDefinition("A I32 0:0\nR F32 0:0")));
    std::string message;
    struct Case {
        const char* line;
        bool ok;
        const char* message;
    };
    // Each line fails for another reason: no equals sign, nothing in front of it, an unknown type
    // letter, no '@'. The first two messages quote the whole line, the others only its target.
    const Case cases[] = {
        {"I@B 5", false, "Store variable not found for formula I@B 5"},
        {"=5", false, "Store variable not found for formula =5"},
        {"X@A = 1", false, "Store variable type 'X' not recognized for variable X@A"},
        {"IA = 1", false, "Store variable name not marked with '@' for variable IA"},
    };
    for (const Case& c : cases) {
        message.clear();
        EXPECT_EQ(f.doc.ExecuteFormulaLine(c.line, message), c.ok) << c.line;
        EXPECT_EQ(message, c.message);
    }
    // Blanks round the name are dropped; the next formula shows that the type letter may be lower
    // case and that text between it and the '@' is ignored.
    EXPECT_TRUE(f.doc.ExecuteFormulaLine("S@ A = -2.6", message));
    EXPECT_EQ(static_cast<std::int32_t>(f.value("A")), -3);
    EXPECT_TRUE(f.doc.ExecuteFormulaLine("i anything @A=2.5", message));
    EXPECT_EQ(f.value("A"), 3u);
    EXPECT_TRUE(f.doc.ExecuteFormulaLine("F@R=5/4", message));
    EXPECT_EQ(f.doc.ResolveFloat("R").get(), 1.25f);
    // An unresolved target shows the resolver's message and changes nothing.
    EXPECT_TRUE(f.doc.ExecuteFormulaLine("I@Nope=1", message));
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].caption, "Nope");
    EXPECT_EQ(f.value("A"), 3u);
    EXPECT_EQ(f.doc.ResolveFloat("R").get(), 1.25f);
}

TEST(ImageFormulas, FailingFormulasAreShownAndThePassGoesOn) {
    DocFixture f;
    // I@B has no equals sign and fails, yet I@A=7 after it must run, as the 7 at 0x10 shows. Each
    // pass reports its failure under its own caption.
    ASSERT_TRUE(f.define(testDefinition("A I8 1:0 Def:1\n"
                                        "StoreFormulae:\nI@B\nI@A=7\n"
                                        "LoadFormulae:\nQ@A=1")));
    GuardedImage g(64);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageStore));
    EXPECT_EQ(g[0x10], 7);
    ASSERT_TRUE(f.doc.TransferImage(g.image(), ImageLoad));
    ASSERT_EQ(f.notifier.messages.size(), 2u);
    EXPECT_EQ(f.notifier.messages[0].text, "Store variable not found for formula I@B");
    EXPECT_EQ(f.notifier.messages[0].caption, "Error in store formula");
    EXPECT_EQ(f.notifier.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(f.notifier.messages[1].caption, "Error in load formula");

    f.notifier.messages.clear();
    // Unlike one bad formula, a list over the limit refuses the whole transfer. These lines are
    // valid one by one, so only their number can be the cause.
    f.doc.variables().storeFormulas().assign(41, "I@A=1");
    EXPECT_FALSE(f.doc.TransferImage(g.image(), ImageStore));
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].text, "Too many store formulas (41) for array size");
    EXPECT_EQ(f.notifier.messages[0].caption, "Store formula array size exceeded");
}

TEST(ImageLimits, RowsOutsideTheImageOrTheStoreAreRefused) {
    struct Case {
        const char* name;
        const char* declarations;
        TestLayout layout;
        std::size_t imageSize;
    };
    TestLayout noInterpolation;
    noInterpolation.interpolation = 0;
    TestLayout staticAtEnd;
    staticAtEnd.staticBlockStart = 0x3E;
    TestLayout negativeStart;
    negativeStart.dynamicBlockStart = -40;
    // Each row breaks one bound. Ten one-byte cells from 0x20 need 42 bytes, more than the 40-byte
    // image; four bytes from 0x3E need 66. Offset 0x10 still lies inside the 64-byte image but
    // past the static block, so the block has a check of its own. At factor 1, 11 image cells have
    // no 11th table cell to come from.
    const Case cases[] = {
        {"no NVM start", "T T8 10:0", {}, 64},
        {"width 3", "T T8 10:0 NVM:10:0:3", {}, 64},
        {"width 0", "T T8 10:0 NVM:10:0:0", {}, 64},
        {"cells past the block", "T T8 10:0 NVM:10:0x18:1", {}, 64},
        {"more cells than the store", "T T8 10:0 NVM:11:0:1", {}, 64},
        {"table index 100", "T T8 10:100 NVM:10:0:1", {}, 64},
        {"interpolation 0", "T T8 10:0 NVM:10:0:1", noInterpolation, 64},
        {"start before the image", "T T8 10:0 NVM:10:0:1", negativeStart, 64},
        {"image smaller than the block", "T T8 10:0 NVM:10:0:1", {}, 40},
        {"static past the image", "A I32 1:0", staticAtEnd, 64},
        {"static past its block", "A I8 1:0x10", {}, 64},
    };
    for (const Case& c : cases) {
        DocFixture f;
        ASSERT_TRUE(f.define(testDefinition(c.declarations, c.layout))) << c.name;
        GuardedImage g(c.imageSize);
        EXPECT_FALSE(f.doc.TransferImage(g.image(), ImageStore)) << c.name;
        EXPECT_FALSE(f.doc.TransferImage(g.image(), ImageLoad)) << c.name;
        EXPECT_TRUE(g.guardIntact()) << c.name;
    }
}

TEST(ImageLimits, AHugeInterpolationFactorDoesNotWrapTheCellLimit) {
    // 9 * 477218589 + 1 does not fit an int; wrapped, it would refuse a 10-cell table.
    VariableEntry row;
    row.kind = VariableKind::T8;
    row.address = 0;
    row.count = 10;
    row.setTable({.nvmStart = 0, .cells = 10, .width = 1});
    BlockLayout layout;
    // The limit is 4294967302, which wraps to 6 in 32 bits, and ten cells would then look like too
    // many.
    layout.dynamicInterpolation = 477218589;
    EXPECT_EQ(PlaceImageRow(row, layout, 64).status, ImageRowStatus::InImage);
}

TEST(ImageLimits, RowsBeforeARefusedOneStayWritten) {
    DocFixture f;
    // Rows go in declaration order. A is written, B at offset 0x10 lies past the static block and
    // stops the pass, and C never gets its 2 into the image. A false result can therefore leave a
    // partly filled image.
    ASSERT_TRUE(f.define(testDefinition("A I8 1:0 Def:0x42\nB I8 1:0x10 Def:1\nC I8 1:1 Def:2")));
    GuardedImage g(64);
    EXPECT_FALSE(f.doc.TransferImage(g.image(), ImageStore));
    EXPECT_EQ(g[0x10], 0x42);
    EXPECT_EQ(g[0x11], 0xFF);
}

// A definition from the product data, with the trace attributes of its tuning curves.
struct ProductDoc : DocFixture {
    // EXPECT is used because gtest's fatal ASSERT cannot stand in a constructor; a failed step is
    // recorded and the rest still runs.
    ProductDoc(const std::string& file) : DocFixture(AppDir), engine(MaxTraces, 10) {
        doc.SetGraphEngine(&engine);
        EXPECT_TRUE(doc.LoadDefinitionText(AppDir + "/" + file));
        EXPECT_TRUE(doc.ReadApplicationID());
        EXPECT_TRUE(doc.ParseDeclarations(1));
        DefinitionText& d = doc.definition();
        std::string header;
        if (!d.FindSection("[GraphicalTuning]"))
            return;
        for (bool more = d.FindBlock("GraphElement", header); more;
             more = d.FindBlock("GraphElement", header, true)) {
            // The -1 is a placeholder: t is used only when the entry was read from this block with
            // result 1, so a Trace block without TraceNum is passed over.
            std::int32_t t = -1;
            if (header == "Trace" && d.ReadEntryInt("TraceNum", t, BlockScope) == 1)
                doc.ReadTraceAttributes(t);
        }
    }
    CGraphEngine engine;
};

class ProductRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(ProductRoundTrip, ImageThenLoadGivesBackVariablesAndCells) {
    // The same definition is loaded twice. Document a makes the image; b, wiped where the image
    // should supply data, must end up equal to a and then produce the same image.
    ProductDoc a(GetParam());
    ProductDoc b(GetParam());
    ASSERT_GT(a.doc.variables().variableCount(), 50u);
    // Values a calibration might hold: a pad offset and changed cells of every table in the
    // image; document b starts from zeros in all of them.
    a.value("WOTShiftExt") = 3;
    std::vector<int> tables;
    for (const VariableEntry& row : a.doc.variables().rows())
        if (isTableKind(row.kind) && row.count != 0)
            tables.push_back(row.address);
    ASSERT_FALSE(tables.empty());
    for (int t : tables) {
        a.doc.tables().setCell(t, 4, static_cast<std::int16_t>(a.doc.tables().cell(t, 4) + 1));
        b.doc.tables().table(t).fill(0);
    }
    // Both images start as 0xFF throughout, so bytes that no row covers match in the final
    // comparison.
    std::vector<std::uint8_t> image(
        static_cast<std::size_t>(a.doc.variables().layout().totalBlockSize), 0xFF);
    ASSERT_TRUE(a.doc.TransferImage(image, ImageStore));
    // Only rows with count 1 are wiped, since other counts are not in the image and would stay 0.
    // The 3 in WOTShiftExt was set in a alone, so it reaches b only through the image.
    for (VariableEntry& row : b.doc.variables().rows())
        if (row.count == 1 && !isTableKind(row.kind))
            row.value = 0;
    ASSERT_TRUE(b.doc.TransferImage(image, ImageLoad));

    ASSERT_EQ(a.doc.variables().variableCount(), b.doc.variables().variableCount());
    for (std::size_t i = 0; i < a.doc.variables().variableCount(); ++i) {
        const VariableEntry& ra = a.doc.variables().row(i);
        const VariableEntry& rb = b.doc.variables().row(i);
        EXPECT_EQ(ra.value, rb.value) << ra.name;
    }
    for (int t = 0; t < MaxTables; ++t)
        EXPECT_EQ(a.doc.tables().table(t), b.doc.tables().table(t)) << "table " << t;

    std::vector<std::uint8_t> again(image.size(), 0xFF);
    ASSERT_TRUE(b.doc.TransferImage(again, ImageStore));
    EXPECT_EQ(again, image);
    EXPECT_TRUE(a.notifier.messages.empty());
    EXPECT_TRUE(b.notifier.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Products, ProductRoundTrip,
                         ::testing::Values("PID4/5/4L60E.def", "PID4/5/4L80E.def",
                                           "PID6/3/6SpeedRWD.def"));

class Assignments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            f.define(testDefinition("A I16 0:0 Def:0\nOpt I8 0:0 Def:0xF3\nRate F32 0:0 Def:1", {},
                                    "[Lists]\n"
                                    "Set @A I:2 @Opt M:0x0C I:0x04 @Rate F:1.5\n"
                                    "FromV @A I:V @Rate F:V\n"
                                    "Other @A I:W\n"
                                    "Broken @A I:2 @Opt Q:1 @Rate F:9\n"
                                    "Unknown @Nope I:1 @A I:5\n"
                                    "BitValState0 @A I:0\n"
                                    "BitValState1 @A I:1\n"
                                    "BitValState3 @A I:3\n")));
        // Leaves the text positioned in [Lists], which is where the SectionScope lookups of the
        // tests search.
        ASSERT_TRUE(f.doc.definition().FindSection("[Lists]"));
        f.hooks.calls.clear();
    }
    DocFixture f;
};

TEST_F(Assignments, WriteModeSetsValuesAndMarksModified) {
    // A null last argument means plain write mode. Opt changes only under the mask 0x0C: 0xF3 has
    // both bits clear, and 0x04 sets one of them, giving 0xF7.
    EXPECT_EQ(f.doc.ApplyAssignments("Set", SectionScope, nullptr, nullptr), 1);
    EXPECT_EQ(f.value("A"), 2u);
    EXPECT_EQ(f.value("Opt"), 0xF7u);
    EXPECT_EQ(f.doc.ResolveFloat("Rate").get(), 1.5f);
    EXPECT_TRUE(f.doc.IsModified());

    f.doc.SetModifiedFlag(false);
    int match = 1; // write mode, reporting whether everything already held
    EXPECT_EQ(f.doc.ApplyAssignments("Set", SectionScope, nullptr, &match), 1);
    EXPECT_EQ(match, 1);
    EXPECT_FALSE(f.doc.IsModified());
}

TEST_F(Assignments, CompareOnlyNeverWrites) {
    // The value passed in selects the mode: 0 compares and 1 writes. On return it tells whether
    // all items held, while the function's own 1 says only that the list could be processed.
    int match = 0;
    EXPECT_EQ(f.doc.ApplyAssignments("Set", SectionScope, nullptr, &match), 1);
    EXPECT_EQ(match, 0);
    EXPECT_EQ(f.value("A"), 0u);
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_TRUE(f.hooks.calls.empty());
}

TEST_F(Assignments, CallerValueItems) {
    AssignmentValue v = AssignmentValue::fromInt(9);
    EXPECT_EQ(f.doc.ApplyAssignments("FromV", SectionScope, &v, nullptr), 1);
    EXPECT_EQ(f.value("A"), 9u);
    // F:V takes the caller's 32 bits as they are: Rate gets the float with bit pattern 9, a tiny
    // number, not 9.0.
    EXPECT_EQ(f.doc.ResolveFloat("Rate").get(), std::bit_cast<float>(9u));
    // "V" items need a caller value; another word after I: is taken and ignored.
    EXPECT_EQ(f.doc.ApplyAssignments("FromV", SectionScope, nullptr, nullptr), 0);
    EXPECT_EQ(f.doc.ApplyAssignments("Other", SectionScope, &v, nullptr), 1);
    EXPECT_EQ(f.value("A"), 9u);
}

TEST_F(Assignments, BrokenListsAndMissingKeys) {
    int match = 1;
    // The bad item Q ends the list, so Rate is not reached. A keeps its 2, nothing is rolled back,
    // and the modified flag does not show it.
    EXPECT_EQ(f.doc.ApplyAssignments("Broken", SectionScope, nullptr, &match), 0);
    EXPECT_EQ(f.value("A"), 2u); // the item before the broken one took effect
    EXPECT_EQ(f.doc.ResolveFloat("Rate").get(), 1.0f);
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(f.doc.ApplyAssignments("Absent", SectionScope, nullptr, nullptr), -1000);

    EXPECT_EQ(f.doc.ApplyAssignments("Unknown", SectionScope, nullptr, nullptr), 1);
    EXPECT_EQ(f.value("A"), 5u);
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].caption, "Nope");
}

TEST_F(Assignments, MatchingStateStopsAtTheFirstMissingNumber) {
    int state = 0;
    f.value("A") = 1;
    EXPECT_TRUE(f.doc.FindMatchingState("BitValState%d", SectionScope, state));
    EXPECT_EQ(state, 1);
    f.value("A") = 3;
    state = 0;
    // State 3 would match, but counting stops at the absent BitValState2; the caller's number is
    // left as it was.
    EXPECT_FALSE(f.doc.FindMatchingState("BitValState%d", SectionScope, state));
    EXPECT_EQ(state, 0);
    state = 3; // the given state is tried first
    EXPECT_TRUE(f.doc.FindMatchingState("BitValState%d", SectionScope, state));
    EXPECT_EQ(state, 3);
    // A is still 3 and state 3 would match, so the refusal comes from the pattern, which has %s
    // where the calls above have %d.
    EXPECT_FALSE(f.doc.FindMatchingState("BitValState%s", SectionScope, state));
    EXPECT_FALSE(f.doc.IsModified());
}

} // namespace
