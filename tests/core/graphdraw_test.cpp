/*
 * Checks what the graph engine draws by letting it paint onto a recording canvas and comparing the
 * recorded operations: their kind, order, coordinates, pen and brush. A test fills traces through
 * the fixture, calls draw(), then filters the operations by kind or colour. Tests of overlays such
 * as call-outs, cursor markers and gap markers draw the graph first, clear the recording and then
 * call the overlay's own draw method, so that only its operations remain. Expected positions come
 * from the fixture's or the engine's own mapping from column and value to pixels, so they follow
 * the plot's scale.
 */
#include "support/graphfixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;

// Matches on the pen's colour, not the brush's, and keeps the recorded order, so front and back of
// the result are the first and last operation drawn.
std::vector<Op> opsInColour(const RecordingCanvas& canvas, Kind kind, CanvasColour colour) {
    std::vector<Op> out;
    for (const Op& op : canvas.of(kind))
        if (op.pen.colour == colour)
            out.push_back(op);
    return out;
}

// Traces in the order their lines are drawn, told apart by colour.
std::vector<int> traceOrder(const RecordingCanvas& canvas, const CGraphEngine& engine) {
    std::vector<int> order;
    for (const Op& op : canvas.of(Kind::LineTo)) {
        // Traces 0 to 3 must exist, since the pointer is used unchecked, and must differ in
        // colour, or one line would count for several traces.
        for (int t = 0; t < 4; ++t) {
            // Consecutive segments of one trace collapse into one entry. A trace that resumed
            // after another would be listed twice, so an expected {2, 1, 0} also proves that no
            // trace's lines are interleaved with another's.
            if (op.pen.colour == engine.GetTrace(t)->colour && op.pen.width == 1 &&
                (order.empty() || order.back() != t))
                order.push_back(t);
        }
    }
    return order;
}

TEST(GraphDraw, CurrentTraceIsDrawnLastOverTheOthers) {
    GraphFixture g;
    g.fill(0, {0});
    // The last value given to fill carries on over the remaining columns, so this trace is a flat
    // line at 50 and can be hit at column 4 below.
    g.fill(1, {50});
    g.fill(2, {100});
    g.draw();
    EXPECT_EQ(traceOrder(g.canvas, g.engine), (std::vector<int>{2, 1, 0}));

    // The click lands on trace 1's point and makes it current. The other traces keep their
    // descending order, so only the current one moves to the end: 2, 1, 0 becomes 2, 0, 1.
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(4), g.y(50)));
    ASSERT_EQ(g.engine.GetCurrentTrace(), 1);
    g.draw();
    EXPECT_EQ(traceOrder(g.canvas, g.engine), (std::vector<int>{2, 0, 1}));
}

TEST(GraphDraw, LinePenHasTheTraceStyleWithSquareCaps) {
    GraphFixture g;
    g.fill(0, {0, 100});
    // The flat cap is there to be replaced: the recorded pen must have square caps while the
    // geometric, miter and dash bits come through unchanged.
    g.engine.SetTracePenStyle(0, kPenGeometric | kPenJoinMiter | kPenDash | kPenEndCapFlat);
    g.engine.SetTraceWidth(0, 3);
    const CanvasColour colour = g.engine.GetTrace(0)->colour;
    const auto lines = opsInColour(g.draw(), Kind::LineTo, colour);
    // Nine segments join ten points, the first running from column 0 to column 1.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].pen,
              (CanvasPen{kPenGeometric | kPenJoinMiter | kPenDash | kPenEndCapSquare, 3, colour}));
    EXPECT_EQ(lines[0].x1, g.x(0));
    EXPECT_EQ(lines[0].y1, g.y(0));
    EXPECT_EQ(lines[0].x2, g.x(1));
    EXPECT_EQ(lines[0].y2, g.y(100));
}

TEST(GraphDraw, DotsOnEveryPointAndSquaresOnSelectedOnes) {
    GraphFixture g;
    g.fill(0, {0, 100});
    g.engine.SetTraceWidth(0, 4); // dot radius 4 / 2 + 2
    g.engine.SelectPoint(0, 4, true);
    const CanvasColour colour = g.engine.GetTrace(0)->colour;
    RecordingCanvas& canvas = g.draw();

    const auto dots = canvas.of(Kind::Ellipse);
    ASSERT_EQ(dots.size(), 9u);
    EXPECT_EQ(dots[1].x1, g.x(1) - 4);
    EXPECT_EQ(dots[1].y1, g.y(100) - 4);
    EXPECT_EQ(dots[1].x2, g.x(1) + 4);
    EXPECT_EQ(dots[1].y2, g.y(100) + 4);
    EXPECT_EQ(dots[1].pen, (CanvasPen{kPenSolid, 2, colour}));
    EXPECT_EQ(dots[1].brush.colour, colour);

    // The pen colour singles out the selection square from other rectangles on the canvas. The
    // square's outline keeps the trace's colour and only its fill is the selection colour.
    const auto squares = opsInColour(canvas, Kind::Rectangle, colour);
    ASSERT_EQ(squares.size(), 1u);
    EXPECT_EQ(squares[0].x1, g.x(4) - 6);
    EXPECT_EQ(squares[0].y1, g.y(100) - 7);
    EXPECT_EQ(squares[0].x2, g.x(4) + 6);
    EXPECT_EQ(squares[0].y2, g.y(100) + 7);
    EXPECT_EQ(squares[0].brush.colour, canvasRgb(255, 128, 0));
}

// A viewer-style engine: values appended column by column, some missing.
struct Appended : GraphFixture {
    // Only the address matters, as the viewer pointer handed to the base constructor. A static
    // exists before the base is built, which an ordinary member would not.
    static inline int viewer = 0;
    Appended() : GraphFixture(1, 10, &viewer) {
        engine.ResetPoints();
        engine.SetTraceVisible(0, true);
    }
    void append(std::vector<std::pair<float, bool>> samples) {
        for (auto [value, missing] : samples) {
            // The value goes into the current column and Advance then moves to the next, so the
            // order matters: one Advance per sample, after its value. A missing sample still uses
            // up a column.
            engine.AppendValue(0, value, missing);
            engine.Advance();
        }
        // The range is worked out once, after the last sample, and must be updated before a test
        // reads the trace's maximum.
        engine.UpdateTraceRange(0);
    }
};

TEST(GraphDraw, MissingPointsBreakTheLineAndALoneLastPointStaysVisible) {
    Appended g;
    g.append({{0, false},
              {100, false},
              {50, false},
              {999, true},
              {60, false},
              {70, false},
              {80, false},
              {90, false},
              {999, true},
              {40, false}});
    RecordingCanvas& canvas = g.draw();
    const CanvasColour colour = g.engine.GetTrace(0)->colour;
    // Only line ends are collected. Columns 3 and 8 are missing, so column 4 merely starts a new
    // run and does not appear as an end, while column 9 has no neighbour to join and ends on
    // itself.
    std::vector<std::pair<int, int>> ends;
    for (const Op& op : opsInColour(canvas, Kind::LineTo, colour))
        ends.emplace_back(op.x2, op.y2);
    const std::vector<std::pair<int, int>> expected = {{g.x(1), g.y(100)}, {g.x(2), g.y(50)},
                                                       {g.x(5), g.y(70)},  {g.x(6), g.y(80)},
                                                       {g.x(7), g.y(90)},  {g.x(9), g.y(40)}};
    EXPECT_EQ(ends, expected);
    // The last point stands alone: a zero-length line that the square caps make a dot.
    const auto last = opsInColour(canvas, Kind::LineTo, colour).back();
    EXPECT_EQ(last.x1, last.x2);
    EXPECT_EQ(last.y1, last.y2);
    // A reset ring draws no dots.
    EXPECT_TRUE(canvas.of(Kind::Ellipse).empty());
    // The range ignores the missing values.
    EXPECT_EQ(g.engine.GetTrace(0)->maximum, 100.0f);
}

TEST(GraphDraw, CallOutOfTheTuningViewShowsValueAndStoreValue) {
    OwnedGraphFixture g;
    g.fill(0, {0, 100});
    // The conversions receive, in order, the column's label, the trace value, the label again, the
    // store value rounded to tens and the exact store value.
    g.engine.SetTraceText(0, "Line pressure", "%s: %.0f psi, %s duty %d (exact %d)");
    struct Case {
        int store;
        const char* text;
    };
    // The rounding to tens works on the unsigned cell value.
    const Case cases[] = {{123, "30: 100 psi, 30 duty 120 (exact 123)"},
                          {125, "30: 100 psi, 30 duty 130 (exact 125)"},
                          {-20, "30: 100 psi, 30 duty -16 (exact -20)"}};
    // Adding 5 and cutting to tens turns 123 into 120 and 125 into 130. As a 32-bit unsigned
    // number -20 is 4294967276, which rounds to 4294967280 and reads back as -16.
    for (const Case& c : cases) {
        g.owner.storeValue = c.store;
        ASSERT_TRUE(g.engine.SetCallOut(0, 3));
        // Clearing in each round leaves only this case's call-out, and the checks after the loop
        // look at the last case's operations.
        g.draw().ops.clear();
        g.engine.DrawCallOut(g.canvas);
        EXPECT_EQ(g.canvas.texts(), std::vector<std::string>{c.text});
    }

    // The text of the last case has 36 characters, counted here at 6 pixels each.
    const int textWidth = 6 * 36;
    const auto lines = g.canvas.of(Kind::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    // Leader from the text's end on the graph's top edge to the point, then back over it.
    EXPECT_EQ(lines[0].x1, GraphFixture::kPlotLeft + 1 + textWidth);
    EXPECT_EQ(lines[0].y1, 0);
    EXPECT_EQ(lines[0].x2, g.x(3));
    EXPECT_EQ(lines[0].y2, g.y(100));
    // The wide yellow stroke goes first and the thin black one returns over it, so the leader is a
    // black line with yellow edges. Swapping them would hide the black.
    EXPECT_EQ(lines[0].pen, (CanvasPen{kPenSolid, 3, canvasRgb(255, 255, 0)}));
    EXPECT_EQ(lines[1].x2, GraphFixture::kPlotLeft + 1 + textWidth);
    EXPECT_EQ(lines[1].pen, (CanvasPen{kPenSolid, 1, canvasRgb(0, 0, 0)}));
    const Op text = g.canvas.of(Kind::TextOut)[0];
    EXPECT_EQ(text.x1, GraphFixture::kPlotLeft + 1);
    EXPECT_EQ(text.y1, 0);
    EXPECT_EQ(text.align, (TextAlign{TextHAlign::Left, TextVAlign::Bottom}));
    EXPECT_EQ(text.backgroundMode, BackgroundMode::Opaque);
    EXPECT_EQ(text.backgroundColour, canvasRgb(255, 255, 0));
    EXPECT_TRUE(g.canvas.of(Kind::Ellipse).empty());

    // A selected point gets a circle in the selection colour.
    g.engine.SelectPoint(0, 3, true);
    g.draw().ops.clear();
    g.engine.DrawCallOut(g.canvas);
    const auto circles = g.canvas.of(Kind::Ellipse);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].x1, g.x(3) - 6);
    EXPECT_EQ(circles[0].brush.colour, canvasRgb(255, 128, 0));
}

TEST(GraphDraw, CallOutOfTheViewerDividesByTheMultiplier) {
    int viewer = 0;
    GraphFixture g(2, 10, &viewer);
    g.fill(1, {0, 50});
    // The stored value 50 is shown as 50 / 2 = 25. Both store value fields are 0 for this viewer.
    g.engine.SetTraceMultiplier(1, 2.0f);
    g.engine.SetTraceText(1, "Speed", "%s|%g|%s|%d|%d");
    g.engine.SetXLabel(4, "1.5");
    g.engine.SetCallOut(1, 4);
    g.draw().ops.clear();
    g.engine.DrawCallOut(g.canvas);
    EXPECT_EQ(g.canvas.texts(), std::vector<std::string>{"1.5|25|1.5|0|0"});
}

TEST(GraphDraw, CallOutWithoutTextOrWithABadFormatIsCleared) {
    // Apart from the empty text, these do not fit the arguments a call-out supplies: a number
    // where the label belongs, a string where the value belongs, a conversion that writes through
    // a pointer, one conversion too many, and a width taken from an argument.
    const char* formats[] = {"", "%d", "%s %s", "%n", "%s %f %s %d %d %d", "%*d"};
    for (const char* format : formats) {
        GraphFixture g;
        g.fill(0, {0, 100});
        g.engine.SetTraceText(0, "T", format);
        g.engine.SetCallOut(0, 2);
        g.draw().ops.clear();
        g.engine.DrawCallOut(g.canvas);
        // Starting from 0 makes sure that the -1 checked below was written by GetCallOut.
        int trace = 0;
        int point = 0;
        g.engine.GetCallOut(trace, point);
        SCOPED_TRACE(format);
        EXPECT_EQ(trace, -1);
        EXPECT_EQ(point, -1);
        EXPECT_TRUE(g.canvas.ops.empty());
    }

    GraphFixture g;
    GraphStyle style;
    // With the call-out flag off, SetCallOut itself refuses, whereas a bad format only shows its
    // effect once the call-out is drawn.
    style.flags = 0x7F & ~kGraphCallOuts;
    g.engine.SetStyle(style);
    EXPECT_FALSE(g.engine.SetCallOut(0, 2));
}

TEST(GraphDraw, CursorMarkerInvertsDiscsAndDrawsCrossHairAndCircles) {
    GraphFixture g;
    g.fill(0, {0, 100});
    // The third argument is the second circle's distance in columns: 4 + 1 puts it at column 5.
    ASSERT_TRUE(g.engine.SetCursorMarker(4, 50, 1));
    g.draw().ops.clear();
    g.engine.DrawCursorMarker(g.canvas);
    const int x = g.x(4);
    const int y = g.y(50);
    const int x2 = g.x(5);

    const auto discs = g.canvas.of(Kind::Ellipse);
    ASSERT_EQ(discs.size(), 2u);
    for (const Op& d : discs) {
        // XOR with white flips each colour bit, so the discs invert what lies beneath instead of
        // covering it.
        EXPECT_TRUE(d.xorMode);
        EXPECT_EQ(d.pen, (CanvasPen{kPenSolid, 2, canvasRgb(255, 255, 255)}));
        EXPECT_EQ(d.brush.colour, canvasRgb(255, 255, 255));
    }
    // The discs have radii 19 and 14, one pixel less than the circles of 20 and 15 drawn around
    // them.
    EXPECT_EQ(discs[0].x1, x - 19);
    EXPECT_EQ(discs[1].x1, x2 - 14);

    const auto arms = g.canvas.of(Kind::LineTo);
    ASSERT_EQ(arms.size(), 4u);
    // Each arm runs from 12 to 60 pixels off the centre, leaving the marked point itself
    // uncovered.
    const std::vector<std::vector<int>> expected = {{x + 12, y, x + 60, y},
                                                    {x - 12, y, x - 60, y},
                                                    {x, y + 12, x, y + 60},
                                                    {x, y - 12, x, y - 60}};
    for (std::size_t i = 0; i < arms.size(); ++i) {
        EXPECT_FALSE(arms[i].xorMode);
        EXPECT_EQ(arms[i].pen,
                  (CanvasPen{kPenGeometric | kPenDot | kPenEndCapSquare, 5, canvasRgb(255, 0, 0)}));
        EXPECT_EQ((std::vector<int>{arms[i].x1, arms[i].y1, arms[i].x2, arms[i].y2}), expected[i]);
    }

    const auto circles = g.canvas.of(Kind::Arc);
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_EQ((std::vector<int>{circles[0].x1, circles[0].y1, circles[0].x2, circles[0].y2}),
              (std::vector<int>{x - 20, y - 20, x + 20, y + 20}));
    EXPECT_EQ(circles[1].x1, x2 - 15);
    EXPECT_EQ(circles[2].x1, x2 - 8);
}

TEST(GraphDraw, CursorMarkerIsClampedAndItsArmReachesAFarSecondCircle) {
    GraphFixture g;
    g.fill(0, {0, 100});
    // Column 12 is held at 9.1 and value 500 at 125. An offset of 0 puts the second circle on the
    // first, so it is left out.
    g.engine.SetCursorMarker(12, 500, 0); // beyond column 9.1 and above the axis
    g.draw().ops.clear();
    g.engine.DrawCursorMarker(g.canvas);
    const auto arcs = g.canvas.of(Kind::Arc);
    ASSERT_EQ(arcs.size(), 1u); // no second circle at the same place
    EXPECT_EQ(arcs[0].x1, g.x(9.1f) - 20);
    EXPECT_EQ(arcs[0].y1, g.y(125) - 20);

    g.engine.SetCursorMarker(1, 50, 7);
    g.canvas.ops.clear();
    g.engine.DrawCursorMarker(g.canvas);
    const auto right = g.canvas.of(Kind::LineTo)[0];
    // The second circle is at column 1 + 7 = 8, and the right arm stretches to 14 pixels before
    // its centre instead of stopping at the usual 60.
    EXPECT_EQ(right.x2, g.x(8) - 7 - 7);
}

TEST(GraphDraw, GapMarkersStandHalfAColumnBeforeTheirColumn) {
    int viewer = 0;
    GraphFixture g(1, 200, &viewer);
    GraphStyle style;
    style.labelStep = 10;
    style.flags = 0xFF;
    g.engine.SetStyle(style);
    g.fill(0, {0, 100});
    // Marker 50 is set before marker 0, yet the lines come out in column order, two for each
    // marker: a wide pale band, then a dotted red line over it.
    g.engine.SetXMarker(50, true);
    g.engine.SetXMarker(0, true);
    g.draw().ops.clear();
    ASSERT_TRUE(g.engine.DrawGapMarkers(g.canvas));
    const float step = g.engine.GetScale().horizontalStep;
    const auto lines = g.canvas.of(Kind::LineTo);
    ASSERT_EQ(lines.size(), 4u);
    // Column 0 would stand left of the plot: it is moved to the plot's edge.
    EXPECT_EQ(lines[0].x1, g.engine.GetScale().plotLeft);
    EXPECT_EQ(lines[2].x1, static_cast<int>(50 * step + g.engine.GetScale().plotLeft - step / 2));
    // The width is the step plus one, cut to a whole number and raised to the next odd one: a step
    // of 3.2 gives 4, then 5. An odd width has a middle pixel for the dotted line.
    int width = static_cast<int>(step + 1);
    width += width % 2 == 0;
    EXPECT_EQ(lines[2].pen, (CanvasPen{kPenSolid, width, canvasRgb(255, 255, 160)}));
    EXPECT_EQ(lines[3].pen, (CanvasPen{kPenDot, 1, canvasRgb(255, 0, 0)}));
    EXPECT_EQ(lines[2].y1, g.engine.GetScale().plotBottom);
    EXPECT_EQ(lines[2].y2, g.y(125));

    // Gap markers depend on the vertical grid: without its flag nothing is drawn and the call
    // returns false.
    style.flags &= ~kGraphVerticalGrid;
    g.engine.SetStyle(style);
    g.canvas.ops.clear();
    EXPECT_FALSE(g.engine.DrawGapMarkers(g.canvas));
    EXPECT_TRUE(g.canvas.ops.empty());
}

// The viewer's gap bands: a run of marked columns is one band, drawn after the axes and before
// every trace (spans first, then lines), so that no marker covers data.
TEST(GraphDraw, GapBandsMergeAndLieBeneathSpansAndLines) {
    int viewer = 0;
    GraphFixture g(1, 200, &viewer);
    GraphStyle style;
    style.labelStep = 10;
    style.flags = 0xFF;
    g.engine.SetStyle(style);
    g.engine.SetGapBandsBeneath(true);
    g.fill(0, {0, 100, 50});
    // Drops the values filled above, so the trace holds just the three columns appended below: 0,
    // 100 and 0.
    g.engine.ResetPoints();
    for (int c = 0; c < 3; ++c) {
        g.engine.AppendValue(0, c == 1 ? 100.0f : 0.0f, false);
        // The range must be added before Advance to belong to the same column as the value.
        if (c == 2)
            g.engine.AppendRange(0, 20.0f, 120.0f);
        g.engine.Advance();
    }
    g.engine.UpdateTraceRange(0);
    EXPECT_FLOAT_EQ(g.engine.GetTrace(0)->maximum, 120.0f); // the span widens the scale
    for (int c : {1, 2, 3, 7})
        g.engine.SetXMarker(c, true);
    const auto& ops = g.draw().ops;
    // Positions in the full recording are kept rather than the operations, because the order
    // between different kinds is what is tested and a list for one kind would lose it.
    std::vector<std::size_t> bands, spans, lines;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == Kind::Rectangle && ops[i].brush.colour == canvasRgb(255, 255, 200))
            bands.push_back(i);
        else if (ops[i].kind == Kind::Rectangle && ops[i].pen.colour != 0)
            spans.push_back(i);
        else if (ops[i].kind == Kind::LineTo && ops[i].pen.colour == g.engine.GetTrace(0)->colour)
            lines.push_back(i);
    }
    ASSERT_EQ(bands.size(), 2u); // columns 1 to 3 merged, column 7 alone
    ASSERT_EQ(spans.size(), 1u);
    ASSERT_FALSE(lines.empty());
    // The positions ascend, so comparing the last of one group with the first of the next covers
    // both groups entirely.
    EXPECT_LT(bands.back(), spans.front());
    EXPECT_LT(spans.back(), lines.front());
    // A marker stands half a column before its column, and a band runs from its first marker to
    // its last: columns 1 to 3 give 0.5 to 2.5. Column 7 alone would have no width, so it is
    // widened to 3 pixels.
    EXPECT_EQ(ops[bands[0]].x1, g.engine.ColumnToX(0.5f));
    EXPECT_EQ(ops[bands[0]].x2, g.engine.ColumnToX(2.5f));
    EXPECT_EQ(ops[bands[1]].x2 - ops[bands[1]].x1, 3); // the narrowest band
    EXPECT_EQ(ops[spans[0]].y1, g.engine.ValueToY(120.0f));
    EXPECT_EQ(ops[spans[0]].y2, g.engine.ValueToY(20.0f) + 1);
    // A long run (a filtered log zoomed out) is a strip along the top, tinting no data.
    for (int c = 20; c < 60; ++c)
        g.engine.SetXMarker(c, true);
    // This is the same vector as ops, so the positions found above no longer apply after this
    // draw, and the final check looks at the new recording.
    const auto& withRun = g.draw().ops;
    const auto strip = std::find_if(withRun.begin(), withRun.end(), [](const auto& op) {
        return op.kind == Kind::Rectangle && op.brush.colour == canvasRgb(255, 200, 120);
    });
    ASSERT_NE(strip, withRun.end());
    // The 40 marked columns, 20 to 59, become a strip 6 pixels high in a colour of its own.
    EXPECT_EQ(strip->y2 - strip->y1, 6);
    EXPECT_EQ(strip->x1, g.engine.ColumnToX(19.5f));
    // No column-wide marker is drawn over the traces.
    EXPECT_FALSE(std::any_of(ops.begin(), ops.end(), [](const RecordingCanvas::Op& op) {
        // The pale colour that DrawGapMarkers uses for its wide line; with the bands beneath, it
        // must not turn up in a normal draw.
        return op.pen.colour == canvasRgb(255, 255, 160);
    }));
}

} // namespace
