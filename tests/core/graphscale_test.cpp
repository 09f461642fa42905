/*
 * These tests draw a small graph onto a recording canvas, then check the scale the engine chose
 * and the drawing calls it made. Each test sets style, labels and data first and draws next,
 * because the scale and the recorded calls are examined as the result of that draw. Axis steps and
 * ends are checked from a table of cases, the rest through text, line and rectangle records.
 * Vertical alignment tells the two kinds of label apart: Bottom for the vertical axis, Top for the
 * columns.
 */
#include "support/graphfixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScaleCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    float lo, hi;
    bool visible;
    // 0xFF is 0x7F plus bit 0x80; the cases with that bit are the ones that expect a divisor above
    // 1.
    std::uint32_t flags;
    int step, minimum, maximum, divisor;
};

class GraphScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(GraphScaleTest, ChoosesStepAndAxisEnds) {
    const ScaleCase& c = GetParam();
    GraphFixture g;
    GraphStyle style;
    style.flags = c.flags;
    g.engine.SetStyle(style);
    g.fill(0, {c.lo, c.hi});
    // The midpoint lies between the two ends, so the second trace cannot widen the range. Both
    // traces must be hidden for the AllHidden case to leave no visible data.
    g.fill(1, {(c.lo + c.hi) / 2});
    for (int t : {0, 1})
        g.engine.SetTraceVisible(t, c.visible);
    g.draw();
    const GraphScale& s = g.engine.GetScale();
    EXPECT_EQ(s.verticalStep, c.step);
    EXPECT_EQ(s.verticalMinimum, c.minimum);
    EXPECT_EQ(s.verticalMaximum, c.maximum);
    EXPECT_EQ(s.labelDivisor, c.divisor);
}

// Where the axis does not start at zero, the expected ends match cutting each value towards zero
// to a multiple of the step, then going one step outwards. With step 5, 123 gives 120 and then
// 115, and 140 gives 145; -7 gives -5 and then -10.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphScaleTest,
    ::testing::Values(
        // An exact multiple of the step still gets one more step on top.
        ScaleCase{"ZeroToHundred", 0, 100, true, 0x7F, 25, 0, 125, 1},
        // The range (10) is not above the low end (120): the axis does not start at zero.
        ScaleCase{"NarrowHigh", 120, 130, true, 0x7F, 5, 115, 135, 1},
        ScaleCase{"LowNotOnStep", 123, 140, true, 0x7F, 5, 115, 145, 1},
        ScaleCase{"AcrossZero", -7, 3, true, 0x7F, 5, -10, 5, 1},
        ScaleCase{"NegativeOnStep", -10, 3, true, 0x7F, 5, -15, 5, 1},
        // A range above its low end starts at zero and takes the maximum as its span.
        ScaleCase{"FromZero", 10, 100, true, 0x7F, 25, 0, 125, 1},
        ScaleCase{"BelowTicks", 0, 5, true, 0x7F, 1, 0, 6, 1},
        ScaleCase{"AllHidden", 0, 100, false, 0x7F, 1, 0, 1, 1},
        ScaleCase{"Scaled", 0, 2900, true, 0xFF, 500, 0, 3000, 1000},
        ScaleCase{"ScaledSmall", 0, 20, true, 0xFF, 5, 0, 25, 10},
        // No step fits: 32767; the maximum is taken from 200000 cut to 16 bits (3392).
        ScaleCase{"NoStepFits", 0, 200000, true, 0x7F, 32767, 0, 32767, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the recorded order, so comparing the whole list also checks that labels run from the
// lowest value up.
std::vector<std::string> verticalLabels(const RecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const auto& op : canvas.of(RecordingCanvas::Kind::TextOut))
        if (op.align.vertical == TextVAlign::Bottom)
            out.push_back(op.text);
    return out;
}

TEST(GraphAxes, VerticalLabelsPlainAndScaled) {
    GraphFixture plain;
    plain.fill(0, {0, 100});
    EXPECT_EQ(verticalLabels(plain.draw()),
              (std::vector<std::string>{"0", "25", "50", "75", "100", "125"}));

    GraphFixture scaled;
    GraphStyle style;
    style.flags = 0xFF;
    scaled.engine.SetStyle(style);
    scaled.fill(0, {0, 2900});
    // Each label is the axis value over the divisor: 500 / 1000 reads "0.5", and whole results
    // carry no decimals.
    EXPECT_EQ(verticalLabels(scaled.draw()),
              (std::vector<std::string>{"0", "0.5", "1", "1.5", "2", "2.5", "3"}));
}

TEST(GraphAxes, LayoutFollowsLabelsMarginsAndGaps) {
    GraphFixture g;
    g.fill(0, {0, 100});
    g.draw();
    const GraphScale& s = g.engine.GetScale();
    // Text is 6 pixels a character here, so two characters take 12 and three take 18.
    EXPECT_EQ(s.xLabelWidth, 12); // "90"
    EXPECT_EQ(s.xLabelHeight, 10);
    EXPECT_EQ(s.verticalLabelWidth, 18); // "125"
    EXPECT_EQ(s.plotLeft, GraphFixture::kPlotLeft);
    EXPECT_EQ(s.plotBottom, GraphFixture::kPlotBottom);
    EXPECT_FLOAT_EQ(s.horizontalStep, 50.0f);
    EXPECT_FLOAT_EQ(s.verticalScale, 2.0f);
    // At 50 pixels a column, 177 is 27 + 3 * 50, and column 2.5 below lands on 27 + 125 = 152.
    EXPECT_EQ(g.x(3), 177);
    EXPECT_EQ(g.y(50), 150);
    EXPECT_EQ(g.x(2.5f), 152);

    // With scaled labels every label is measured: "0.5" is wider than "0" and "3".
    GraphStyle style;
    style.flags = 0xFF;
    g.engine.SetStyle(style);
    g.fill(0, {0, 2900});
    g.draw();
    EXPECT_EQ(g.engine.GetScale().verticalLabelWidth, 18);
}

// The single-bit cases show what each flag draws alone: 0x01 the bands, 0x02 column lines, 0x04
// row lines, 0x08 column labels, 0x10 row labels.
TEST(GraphAxes, GridLabelsAndBandsFollowFlags) {
    struct Case {
        std::uint32_t flags;
        std::size_t rectangles, lines, texts;
    };
    // 10 columns and 6 rows (0 ... 125 in steps of 25).
    const Case cases[] = {
        {0x7F, 2, 10 + 6, 10 + 6}, {0x01, 2, 0, 0},  {0x02, 0, 10, 0},
        {0x04, 0, 6, 0},           {0x08, 0, 0, 10}, {0x10, 0, 0, 6},
    };
    for (const Case& c : cases) {
        GraphFixture g;
        GraphStyle style;
        style.flags = c.flags;
        g.engine.SetStyle(style);
        g.fill(0, {0, 100});
        RecordingCanvas& canvas = g.draw();
        SCOPED_TRACE(c.flags);
        std::size_t gridLines = 0;
        // Counting by pen colour keeps lines drawn in other colours out of the grid total.
        for (const auto& op : canvas.of(RecordingCanvas::Kind::LineTo))
            gridLines += op.pen.colour == style.gridColour;
        EXPECT_EQ(canvas.of(RecordingCanvas::Kind::Rectangle).size(), c.rectangles);
        EXPECT_EQ(gridLines, c.lines);
        EXPECT_EQ(canvas.of(RecordingCanvas::Kind::TextOut).size(), c.texts);
    }
}

TEST(GraphAxes, LabelStepThinsColumnsAndNumericLabels) {
    GraphFixture g(1, 200);
    GraphStyle style;
    style.labelStep = 10;
    style.flags = 0xFF;
    g.engine.SetStyle(style);
    // Labelled columns get 5 + 0.1 * column, so column 10 reads 6 and column 190 reads 24.
    g.engine.SetNumericXLabels(5, 0.1);
    EXPECT_EQ(g.engine.GetXLabel(0)->view(), "5");
    EXPECT_EQ(g.engine.GetXLabel(10)->view(), "6");
    EXPECT_EQ(g.engine.GetXLabel(190)->view(), "24");
    EXPECT_EQ(g.engine.GetXLabel(11)->view(), "110"); // untouched: the default 10 x index
    g.engine.SetXLabel(3, "123456789");
    EXPECT_EQ(g.engine.GetXLabel(3)->view(), "12345678");

    RecordingCanvas& canvas = g.draw();
    std::size_t columnLabels = 0;
    for (const auto& op : canvas.of(RecordingCanvas::Kind::TextOut))
        columnLabels += op.align.vertical == TextVAlign::Top;
    // 200 columns at a label step of 10 give 20 labels, all short enough to fit.
    EXPECT_EQ(columnLabels, 20u);
}

// A label needs 42 pixels plus a 6 pixel digit, 48 in all. Two labelled columns span about 44, too
// few, and three about 66, so every third one is kept.
TEST(GraphAxes, ColumnLabelsThatWouldTouchAreLeftOutEvenly) {
    GraphFixture g(1, 200); // labelled columns about 22 pixels apart
    GraphStyle style;
    style.labelStep = 10;
    style.flags = 0xFF;
    g.engine.SetStyle(style);
    for (int c = 0; c < 200; c += 10)
        g.engine.SetXLabel(c, "1234.56"); // 42 pixels wide

    RecordingCanvas& canvas = g.draw();
    std::vector<int> xs;
    for (const auto& op : canvas.of(RecordingCanvas::Kind::TextOut))
        if (op.align.vertical == TextVAlign::Top)
            xs.push_back(op.x1);
    // Must stop the test on failure, since front() on an empty vector is undefined.
    ASSERT_EQ(xs.size(), 7u); // every third labelled column: 0, 30, ... 180
    // The first label, wider than the room left of column 0, stands inside the graph.
    EXPECT_GT(21, g.engine.ColumnToX(0));
    EXPECT_EQ(xs.front(), 21); // half of its 42 pixels from the graph's left edge
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_GE(xs[i] - xs[i - 1], 42 + g.canvas.charWidth) << i; // a digit apart
}

} // namespace
