// The curves as a table of numbers: rows of the shown curves, operations on a selection
// written as a drag writes, paste and copy of rectangles, the names of the undo steps.
#include "graph/graphengine.h"
#include "support/docfixture.h"
#include "support/tuningdef.h"
#include "tuning/curvegrid.h"
#include "tuning/graphcontrols.h"

#include <gtest/gtest.h>

namespace {

using Cell = CurveGrid::Cell;
using Op = CurveGrid::Operation;

// Trace 0 "1-2 Up" shows twice its native value (cells 20, 25 .. 65: 40, 50 .. 130), native
// 0..255; trace 1 "2-1 Down" is shown with it.
struct GridFixture : DocFixture {
    GridFixture() {
        doc.SetGraphEngine(&engine);
        EXPECT_TRUE(define(tuningDefinition()));
        doc.displayState().Reset();
        doc.setShowDisplayUnits(true);
        GraphControls::Build(doc, engine);
        doc.FillGraph();
        grid.refresh();
    }
    int cell(int t, int c) const { return doc.tables().cell(t, c); }
    // Cells of row `row` from column `from` to `to`.
    static std::vector<Cell> span(int row, int from, int to) {
        std::vector<Cell> cells;
        for (int c = from; c <= to; ++c)
            cells.push_back({row, c});
        return cells;
    }

    CGraphEngine engine{100, 10};
    CurveGrid grid{doc, engine};
};

TEST(CurveGrid, RowsAreTheShownCurvesWithTheGraphsValues) {
    GridFixture f;
    ASSERT_EQ(f.grid.rowCount(), 2);
    EXPECT_EQ(f.grid.rowName(0), "1-2 Up");
    EXPECT_EQ(f.grid.rowName(1), "2-1 Down");
    EXPECT_EQ(f.grid.trace(1), 1);
    EXPECT_EQ(f.grid.rowOf(2), -1);
    EXPECT_EQ(f.grid.value({0, 3}), 70.0);
    EXPECT_EQ(f.grid.text({0, 9}), "130");
    EXPECT_EQ(CurveGrid::columnName(0), "Idle");
    EXPECT_EQ(CurveGrid::columnName(4), "40%");
    EXPECT_EQ(CurveGrid::columnName(9), "WOT");
    EXPECT_EQ(CurveGrid::formatNumber(52.4000015), "52.4");
    EXPECT_EQ(CurveGrid::formatNumber(-0.001), "0");

    // Another curve shown: another row, in trace order.
    f.engine.SetTraceVisible(2, true);
    f.grid.refresh();
    EXPECT_EQ(f.grid.rowCount(), 3);
    EXPECT_EQ(f.grid.rowName(2), "2-3 Up");
}

// Each operation converts and clamps every value as a drag does: display 2 x native, stored
// as the native value, so an odd display value lands on the even one below it.
TEST(CurveGrid, OperationsWriteAsADragDoes) {
    struct Case {
        const char* what;
        Op op;
        std::vector<Cell> cells;
        double argument;
        std::vector<int> cells0; // trace 0's cells afterwards
    };
    const std::vector<int> before{20, 25, 30, 35, 40, 45, 50, 55, 60, 65};
    const Case cases[] = {
        {"set", Op::Set, GridFixture::span(0, 1, 3), 101, {20, 50, 50, 50, 40, 45, 50, 55, 60, 65}},
        {"add", Op::Add, {{0, 0}}, 10, {25, 25, 30, 35, 40, 45, 50, 55, 60, 65}},
        {"scale", Op::Scale, {{0, 0}, {0, 9}}, 150, {30, 25, 30, 35, 40, 45, 50, 55, 60, 97}},
        {"above the native range",
         Op::Set,
         {{0, 5}},
         9999,
         {20, 25, 30, 35, 40, 255, 50, 55, 60, 65}},
        {"below it", Op::Add, {{0, 5}}, -500, {20, 25, 30, 35, 40, 0, 50, 55, 60, 65}},
        // 40 .. 130 is a straight line already: interpolating keeps it.
        {"interpolate", Op::Interpolate, GridFixture::span(0, 0, 9), 0, before},
        {"smooth of a line", Op::Smooth, GridFixture::span(0, 1, 8), 0, before},
        // At Idle the missing neighbour is the cell itself: (40 + 80 + 50) / 4 = 42.5.
        {"smooth at Idle", Op::Smooth, {{0, 0}}, 0, {21, 25, 30, 35, 40, 45, 50, 55, 60, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridFixture f;
        f.grid.write(f.grid.propose(c.op, c.cells, c.argument));
        std::vector<int> cells;
        for (int col = 0; col < CurveGrid::Columns; ++col)
            cells.push_back(f.cell(0, col));
        EXPECT_EQ(cells, c.cells0);
        // The graph shows what the controller stores.
        for (int col = 0; col < CurveGrid::Columns; ++col)
            EXPECT_NEAR(f.engine.GetColumnValue(0, col), 2.0 * c.cells0[col], 1e-3);
        EXPECT_EQ(f.cell(1, 0), 10); // the other curve stays
    }
}

TEST(CurveGrid, InterpolateAndSmoothBendTheRowBetweenItsEnds) {
    GridFixture f;
    f.grid.write(f.grid.propose(Op::Set, {{0, 4}}, 200)); // 60 70 [200] 90 100 around it
    // Smoothing column 4: (70 + 2 x 200 + 90) / 4 = 140.
    f.grid.write(f.grid.propose(Op::Smooth, {{0, 4}}));
    EXPECT_EQ(f.cell(0, 4), 70);
    // Interpolating columns 2 to 6 puts 4 back on the line from 60 to 100.
    f.grid.write(f.grid.propose(Op::Interpolate, GridFixture::span(0, 2, 6)));
    EXPECT_EQ(f.cell(0, 4), 40);
    EXPECT_EQ(f.cell(0, 2), 30); // the ends stay
    EXPECT_EQ(f.cell(0, 6), 50);
    // Two selected cells have nothing between them.
    EXPECT_TRUE(f.grid.propose(Op::Interpolate, {{0, 2}, {0, 3}}).empty());
}

TEST(CurveGrid, CellsAtTheNativeLimitsAreMarked) {
    GridFixture f;
    EXPECT_EQ(f.grid.limit({0, 5}), CurveGrid::Limit::None);
    f.grid.write(f.grid.propose(Op::Set, {{0, 5}, {0, 6}}, 9999));
    EXPECT_EQ(f.grid.limit({0, 5}), CurveGrid::Limit::Top);
    EXPECT_EQ(f.grid.value({0, 5}), 510.0); // where a drag stops
    f.grid.write(f.grid.propose(Op::Set, {{0, 6}}, -3));
    EXPECT_EQ(f.grid.limit({0, 6}), CurveGrid::Limit::Bottom);
}

TEST(CurveGrid, RectanglesPasteFromSpreadsheetsAndCopyBack) {
    GridFixture f;
    std::vector<CurveGrid::Proposal> proposals;
    // Two lines of two cells from row 0 at 80%, a decimal comma in one of them.
    ASSERT_FALSE(f.grid.proposePaste("100\t110,5\r\n30\t40\r\n", {0, 8}, proposals));
    ASSERT_EQ(proposals.size(), 4u);
    EXPECT_EQ(f.grid.pasteName(proposals), "Paste into 1-2 Up and 1 more curve");
    f.grid.write(proposals);
    EXPECT_EQ(f.cell(0, 8), 50);
    EXPECT_EQ(f.cell(0, 9), 55); // 110.5 / 2, truncated as a drag does
    EXPECT_EQ(f.grid.copyText({{0, 8}, {1, 9}}),
              "100\t110\n" + f.grid.text({1, 8}) + "\t" + f.grid.text({1, 9}) + "\n");

    // Refused, proposing nothing: too wide from there, too many rows, a word, no numbers.
    struct Refusal {
        const char* text;
        Cell at;
        const char* message;
    };
    const Refusal refusals[] = {
        {"1\t2\t3", {0, 8}, "The 1 x 3 numbers do not fit from 1-2 Up at 80%"},
        {"1\n2\n3", {0, 0}, "The 3 x 1 numbers do not fit from 1-2 Up at Idle"},
        {"1\thello", {0, 0}, "\"hello\" is not a number."},
        {"\n\n", {0, 0}, "The clipboard holds no numbers."},
        {"1", {5, 0}, "Select the cell where the pasted numbers begin."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        const std::optional<std::string> refusal = f.grid.proposePaste(r.text, r.at, proposals);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->rfind(r.message, 0), 0u) << *refusal;
        EXPECT_TRUE(proposals.empty());
    }
}

TEST(CurveGrid, OperationsAreNamedAfterTheirCurves) {
    GridFixture f;
    EXPECT_EQ(f.grid.operationName(Op::Set, {{0, 1}, {0, 2}}, 40), "Set 1-2 Up to 40");
    EXPECT_EQ(f.grid.operationName(Op::Add, {{0, 1}, {1, 2}}, -2.5),
              "Add -2.5 to 1-2 Up and 1 more curve");
    EXPECT_EQ(f.grid.operationName(Op::Scale, {{1, 1}}, 110), "Scale 2-1 Down by 110%");
    EXPECT_EQ(f.grid.operationName(Op::Interpolate, {{0, 1}}), "Interpolate 1-2 Up");
    EXPECT_EQ(f.grid.operationName(Op::Smooth, {{1, 1}}), "Smooth 2-1 Down");
}

} // namespace
