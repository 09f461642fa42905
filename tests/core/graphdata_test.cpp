/*
 * Checks how CGraphEngine stores its data. The GraphData tests cover the defaults, the rules of
 * the trace setters, the value range and the cursor marker. The GraphRing tests drive the ring:
 * AppendValue writes the current column of one trace, then a single Advance closes that column for
 * the whole engine, and once the ring is full a further Advance scrolls the picture by one column.
 * The tests call UpdateTraceRange after storing values and only then read minimum and maximum.
 * GraphFixture pairs an engine with a recording canvas and turns columns and values into pixels.
 */
#include "support/graphfixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = RecordingCanvas::Kind;

TEST(GraphData, NewEngineHasDefaultsAndHiddenTraces) {
    CGraphEngine engine(kTuningTraceCount, kTuningPointCount);
    std::int16_t traces = 0;
    std::uint16_t points = 0;
    engine.GetCounts(traces, points);
    EXPECT_EQ(traces, 100);
    EXPECT_EQ(points, 10);
    const GraphTrace* t21 = engine.GetTrace(21);
    ASSERT_NE(t21, nullptr);
    EXPECT_EQ(t21->colour, canvasRgb(0, 255, 0)); // palette repeats every 20
    EXPECT_EQ(engine.GetTrace(19)->colour, canvasRgb(0, 128, 255));
    // A new trace is linked to itself; SetTraceLink with -1 goes back to this state.
    EXPECT_EQ(t21->link, 21);
    EXPECT_EQ(t21->width, 1);
    EXPECT_EQ(t21->multiplier, 1.0f);
    EXPECT_FALSE(t21->visible);
    EXPECT_EQ(engine.GetXLabel(0)->view(), "0");
    EXPECT_EQ(engine.GetXLabel(9)->view(), "90");
    // 0xFFFF is not a number of filled columns. Counting starts with ResetPoints, which also takes
    // the extra dot radius from 2 to 0.
    EXPECT_EQ(engine.GetValidCount(), 0xFFFF);
    EXPECT_EQ(engine.GetDotRadiusExtra(), 2);
    EXPECT_EQ(engine.GetBackgroundColour(), canvasRgb(255, 255, 255));
    // Indices run from 0 to 99, so the count itself is already out of range and gives null.
    EXPECT_EQ(engine.GetTrace(100), nullptr);

    CGraphEngine empty(0, 10);
    empty.GetCounts(traces, points);
    EXPECT_EQ(traces, 0);
    RecordingCanvas canvas;
    empty.Draw(canvas);
    EXPECT_FALSE(empty.OnMouseDown(0, 10, 10));
    EXPECT_TRUE(canvas.ops.empty());
}

TEST(GraphData, TraceSettersApplyTheirRules) {
    CGraphEngine engine(4, 10);
    // A width of -1 is not stored as it stands: a trace of width 1 ends up with width 2.
    engine.SetTraceWidth(1, -1);
    EXPECT_EQ(engine.GetTrace(1)->width, 2);
    // Zero must not get through, because the viewer's call-out divides the value by the
    // multiplier.
    engine.SetTraceMultiplier(1, 0.0f);
    EXPECT_EQ(engine.GetTrace(1)->multiplier, 1.0f);
    engine.SetTraceMultiplier(1, 0.5f);
    EXPECT_EQ(engine.GetTrace(1)->multiplier, 0.5f);
    // Longer texts are cut, the name to 30 characters and the call-out format to 80.
    engine.SetTraceText(1, std::string(40, 'n'), std::string(90, 'f'));
    EXPECT_EQ(engine.GetTrace(1)->name.size(), 30u);
    EXPECT_EQ(engine.GetTrace(1)->callOutFormat.size(), 80u);

    // Out-of-range traces are ignored.
    engine.SetTraceColour(4, 1);
    engine.SetTraceVisible(-1, true);
    engine.SetPointValue(4, 0, 1.0f);
    engine.SetPointValue(0, 10, 1.0f);
    EXPECT_EQ(engine.GetPoint(0, 10), nullptr);

    struct LinkCase {
        int trace, next, result;
    };
    // The cases run in order on one engine. A next of -2 only reads the link, which shows that the
    // refused link to 4 left the 3 in place. A next of -1 links trace 2 to itself again. Other bad
    // indices give -1.
    const LinkCase links[] = {
        {2, 3, 3},  {2, -2, 3}, {2, 4, -1}, {2, -2, 3},  {2, -3, -1},
        {2, -1, 2}, {2, -2, 2}, {4, 0, -1}, {-1, 0, -1},
    };
    for (const LinkCase& c : links) {
        SCOPED_TRACE(testing::Message() << c.trace << " -> " << c.next);
        EXPECT_EQ(engine.SetTraceLink(c.trace, c.next), c.result);
    }
}

TEST(GraphData, HidingATraceDropsItsSelection) {
    CGraphEngine engine(2, 10);
    engine.SetTraceVisible(1, true);
    engine.SelectPoint(1, 3, true);
    engine.SetTraceVisible(1, false);
    EXPECT_FALSE(engine.GetPoint(1, 3)->selected);
}

TEST(GraphData, RangeCoversNonMissingValues) {
    CGraphEngine engine(1, 4);
    engine.ResetPoints();
    engine.UpdateTraceRange(0);
    EXPECT_FALSE(engine.GetTrace(0)->hasData);
    EXPECT_EQ(engine.GetTrace(0)->maximum, 0.0f);
    // The 9 is marked missing, so the range of -4, 9 and 3 is -4 to 3.
    for (auto [v, missing] : {std::pair{-4.0f, false}, {9.0f, true}, {3.0f, false}}) {
        engine.AppendValue(0, v, missing);
        engine.Advance();
    }
    engine.UpdateTraceRange(0);
    EXPECT_TRUE(engine.GetTrace(0)->hasData);
    EXPECT_EQ(engine.GetTrace(0)->minimum, -4.0f);
    EXPECT_EQ(engine.GetTrace(0)->maximum, 3.0f);
}

TEST(GraphData, CursorMarkerRedrawsOnlyForChangesAbove2Percent) {
    CGraphEngine engine(1, 10);
    const float U = kGraphUnchanged;
    struct Step {
        float x, y, offset;
        bool redraw;
        float shownX; // x after the call
    };
    // The steps build on each other. From 5 to 5.05 is 1 percent, so there is no redraw and the
    // stored x stays 5; 5.2 is 4 percent away and is taken. U leaves a coordinate as it was.
    const Step steps[] = {
        {5, 60, 0, true, 5},      {5.05f, U, U, false, 5}, {U, 61, U, false, 5},
        {5.2f, U, U, true, 5.2f}, {U, U, U, false, 5.2f},  {U, -5, U, true, 5.2f},
        {U, -5, U, true, 5.2f},   {-1, -1, U, true, -1},   {-1, -1, U, false, -1},
        {U, U, 0.5f, true, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << ", " << s.y << ", " << s.offset);
        EXPECT_EQ(engine.SetCursorMarker(s.x, s.y, s.offset), s.redraw);
        float x = 0;
        float y = 0;
        float offset = 0;
        engine.GetCursorMarker(x, y, offset);
        EXPECT_EQ(x, s.shownX);
    }
    float x = 0;
    float y = 0;
    float offset = 0;
    engine.GetCursorMarker(x, y, offset);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(offset, 0.5f);

    GraphStyle style;
    // With these flags the marker is refused, and the stored x of -1 survives the call.
    style.flags = 0x3F;
    engine.SetStyle(style);
    EXPECT_FALSE(engine.SetCursorMarker(5, 60, 0));
    engine.GetCursorMarker(x, y, offset);
    EXPECT_EQ(x, -1.0f);
}

// The data viewer's live picture: 200 columns filled from the left, then scrolling.
TEST(GraphRing, AfterTwoHundredFiftySamplesTheLeftColumnShowsSample50) {
    int viewer = 0;
    GraphFixture g(2, 200, &viewer);
    GraphStyle style;
    style.labelStep = 10;
    style.flags = 0xFF;
    g.engine.SetStyle(style);
    g.engine.SetTraceText(0, "Speed", "%s s: %g");
    g.engine.SetTraceVisible(0, true);
    g.engine.SetTraceVisible(1, true);
    g.engine.ResetPoints();

    std::vector<int> scrolls;
    for (int i = 0; i < 250; ++i) {
        g.engine.AppendValue(0, static_cast<float>(i), false);
        g.engine.AppendValue(1, 1000.0f + i, i % 7 == 0);
        g.engine.UpdateTraceRange(0);
        g.engine.UpdateTraceRange(1);
        // Samples 0 to 199 fill the ring, so Advance first returns true at sample 200.
        if (g.engine.Advance()) {
            scrolls.push_back(i);
            // Adding 5 before dividing by 10 rounds to the nearest: the last call passes 255 / 10
            // = 25, which becomes the label of column 0.
            g.engine.SetNumericXLabels((i + 1 + 5) / 10, 0.1);
        }
        if (i == 4) {
            // A partly filled ring draws only its filled columns.
            std::size_t lines = 0;
            for (const auto& op : g.draw().of(Kind::LineTo))
                lines += op.pen.colour == g.engine.GetTrace(0)->colour;
            EXPECT_EQ(lines, 4u);
            int trace = 0;
            int column = 0;
            // Column 10 exists but holds no sample yet, so it cannot be hit.
            EXPECT_FALSE(g.engine.HitTest(g.x(10), g.y(0), trace, column));
        }
    }
    ASSERT_EQ(scrolls.size(), 50u);
    EXPECT_EQ(scrolls.front(), 200);
    // After 250 samples in 200 columns the oldest is sample 50, and it sits where the next write
    // goes: 250 - 200 = 50.
    EXPECT_EQ(g.engine.GetRingStart(), 50);
    EXPECT_EQ(g.engine.GetWriteIndex(), 50);
    EXPECT_EQ(g.engine.GetValidCount(), 200);
    EXPECT_EQ(g.engine.GetColumnValue(0, 0), 50.0f);
    EXPECT_EQ(g.engine.GetColumnValue(0, 199), 249.0f);
    EXPECT_EQ(g.engine.GetXLabel(0)->view(), "25");

    RecordingCanvas& canvas = g.draw();
    // Only the first move in the trace's colour counts, since it starts the line at the oldest
    // sample.
    for (const auto& op : canvas.of(Kind::MoveTo)) {
        if (op.pen.colour == g.engine.GetTrace(0)->colour) {
            EXPECT_EQ(op.x1, g.x(0));
            EXPECT_EQ(op.y1, g.y(50));
            break;
        }
    }
    // Hovering over column 0 shows sample 50 with the label drawn there.
    EXPECT_TRUE(g.engine.OnMouseMove(false, g.x(0), g.y(50)));
    g.canvas.ops.clear();
    g.engine.DrawCallOut(g.canvas);
    EXPECT_EQ(g.canvas.texts(), std::vector<std::string>{"25 s: 50"});
    EXPECT_EQ(g.canvas.of(Kind::LineTo)[0].x2, g.x(0));
}

TEST(GraphRing, ResetEmptiesTheRing) {
    GraphFixture g(1, 10);
    g.fill(0, {0, 500});
    g.engine.ResetPoints();
    EXPECT_EQ(g.engine.GetDotRadiusExtra(), 0);
    for (float v : {10.0f, 20.0f, 30.0f}) {
        g.engine.AppendValue(0, v, false);
        g.engine.Advance();
    }
    g.engine.UpdateTraceRange(0);
    EXPECT_EQ(g.engine.GetTrace(0)->maximum, 30.0f); // not the 500 stored before
    EXPECT_EQ(g.engine.GetValidCount(), 3);
    // This fills the fourth of ten columns, so nothing scrolls yet.
    EXPECT_FALSE(g.engine.Advance());
}

} // namespace
