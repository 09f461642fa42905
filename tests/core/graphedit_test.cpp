/*
 * Checks editing with mouse and keys through the engine's public calls. OnMouseDown finds a point,
 * makes it current and changes the selection; OnMouseMove with the button down, or OnKey, then
 * moves the selected points together, and OnMouseUp ends the drag. The current point decides how
 * far the group moves: an owner, if there is one, is asked for its new value, and the other points
 * follow by the same change. The tests draw before they click and aim with the fixture's x and y.
 * Where the highest value is 100, one unit is two pixels high.
 */
#include "support/graphfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks columns 0 to 9 without a null test, so the engine must have at least ten points per
// trace.
std::vector<int> selectedColumns(const CGraphEngine& engine, int trace) {
    std::vector<int> out;
    for (int c = 0; c < 10; ++c)
        if (engine.GetPoint(trace, c)->selected)
            out.push_back(c);
    return out;
}

// A click's distance in pixels from the point of trace 0 in column 3, and whether it should still
// catch that point.
struct HitCase {
    int dx, dy;
    bool hit;
};

class GraphHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(GraphHitTest, ToleranceIsTwentyPixelsEachWay) {
    const HitCase& c = GetParam();
    GraphFixture g;
    g.fill(0, {50});
    // Sets the scale to a highest value of 100. In column 3 this trace lies 50 units, or 100
    // pixels, above trace 0, too far away to be caught by mistake.
    g.fill(1, {0, 100});
    g.draw();
    const bool hit = g.engine.OnMouseDown(0, g.x(3) + c.dx, g.y(50) + c.dy);
    EXPECT_EQ(hit, c.hit);
    if (c.hit) {
        EXPECT_EQ(g.engine.GetCurrentTrace(), 0);
        EXPECT_EQ(g.engine.GetCurrentPoint(), 3);
        EXPECT_EQ(g.engine.GetHitColumn(), 3);
        EXPECT_TRUE(g.engine.GetPoint(0, 3)->selected);
    } else {
        // A miss leaves no hit column, so a move that follows has nothing to drag.
        EXPECT_EQ(g.engine.GetHitColumn(), -1);
    }
}

// The limit is 20 inclusive and holds for each axis by itself: 20 across and 20 down is a hit
// although the direct distance is about 28 pixels.
INSTANTIATE_TEST_SUITE_P(Cases, GraphHitTest,
                         ::testing::Values(HitCase{19, -19, true}, HitCase{-19, 19, true},
                                           HitCase{20, 20, true}, HitCase{21, 0, false},
                                           HitCase{-21, 0, false}, HitCase{0, -21, false},
                                           HitCase{0, 21, false}));

TEST(GraphEdit, EqualValuesKeepTheCurrentTraceElseTheLowerIndexWins) {
    GraphFixture g;
    g.fill(1, {0, 100});
    g.fill(0, {50});
    // Equals trace 0 except in column 5, where the 80 lets a click reach trace 2 alone.
    g.fill(2, {50, 50, 50, 50, 50, 80, 50});
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(3), g.y(50)));
    EXPECT_EQ(g.engine.GetCurrentTrace(), 0);

    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(5), g.y(80)));
    EXPECT_EQ(g.engine.GetCurrentTrace(), 2);
    // The click is 3 pixels off both traces, so they tie again. Trace 2 wins this time because the
    // click before made it current.
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(3), g.y(50) + 3));
    EXPECT_EQ(g.engine.GetCurrentTrace(), 2);
    EXPECT_EQ(selectedColumns(g.engine, 2), std::vector<int>{3});
    EXPECT_TRUE(selectedColumns(g.engine, 0).empty());
}

TEST(GraphEdit, DraggedGroupStopsWhereItsHighestPointReaches65535) {
    OwnedGraphFixture g;
    g.fill(0, {10, 500, 65000});
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(0), g.y(10)));
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphShift, g.x(2), g.y(65000)));
    EXPECT_EQ(selectedColumns(g.engine, 0), (std::vector<int>{0, 1, 2}));

    // Plain click on a point that is already selected: the group must stay, or it could not be
    // dragged.
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(1), g.y(500)));
    EXPECT_TRUE(g.engine.HasMultipleSelection());
    // 40 pixels up are 1600 units at this scale.
    ASSERT_TRUE(g.engine.OnMouseMove(true, g.x(1), g.y(500) - 40));
    // The highest selected point has room for 65535 - 65000 = 535, so the whole group moves by 535
    // instead of 1600 and keeps its shape.
    EXPECT_EQ(g.engine.GetColumnValue(0, 0), 545.0f);
    EXPECT_EQ(g.engine.GetColumnValue(0, 1), 1035.0f);
    EXPECT_EQ(g.engine.GetColumnValue(0, 2), 65535.0f);
    ASSERT_EQ(g.owner.calls.size(), 3u);
    // The owner is asked about the current point first and then about the others. The proposal is
    // already limited to 500 + 535 = 1035, so nobody has to be asked twice. An adjustment of 0
    // marks an absolute value.
    EXPECT_EQ(g.owner.calls[0].point, 1);
    EXPECT_EQ(g.owner.calls[0].proposed, 1035.0f);
    EXPECT_EQ(g.owner.calls[0].adjustment, 0);
    EXPECT_EQ(g.owner.calls[1].proposed, 545.0f);
    EXPECT_EQ(g.owner.calls[2].proposed, 65535.0f);

    int trace = 0;
    int point = 0;
    g.engine.GetCallOut(trace, point);
    EXPECT_EQ(trace, 0);
    EXPECT_EQ(point, 1);
    EXPECT_TRUE(g.engine.OnMouseUp());
    EXPECT_EQ(g.engine.GetTrace(0)->maximum, 65535.0f);
    EXPECT_EQ(g.engine.GetTrace(0)->minimum, 545.0f);
}

TEST(GraphEdit, DragKeepsTheGrabOffsetAndASingleOwnerChangeMovesOnlyThePoint) {
    OwnedGraphFixture g;
    g.fill(0, {0, 100});
    g.fill(1, {40});
    g.draw();
    // Grabbed 6 pixels (3 units) above the point: the point keeps that distance.
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(4), g.y(40) - 6));
    // The pointer is now 26 pixels, or 13 units, above the old value, at 53. Less the 3 units of
    // the grab this gives 50.
    ASSERT_TRUE(g.engine.OnMouseMove(true, g.x(4), g.y(40) - 6 - 20));
    EXPECT_EQ(g.engine.GetColumnValue(1, 4), 50.0f);
    EXPECT_EQ(g.engine.GetColumnValue(1, 3), 40.0f);
    // Still the value where the button went down, 40 + 3, and not the 53 under the pointer now.
    EXPECT_FLOAT_EQ(g.engine.GetPointerValue(), 43.0f);
}

TEST(GraphEdit, CtrlClickDeselectsWithoutDragAndCtrlClickAdds) {
    GraphFixture g;
    g.fill(0, {50});
    g.fill(1, {0, 100});
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(2), g.y(50)));
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphCtrl, g.x(5), g.y(50)));
    EXPECT_EQ(selectedColumns(g.engine, 0), (std::vector<int>{2, 5}));
    EXPECT_TRUE(g.engine.HasMultipleSelection());

    // The second Ctrl click takes column 5 out again and leaves no current point. The move below
    // must therefore change nothing, even with the button down and column 2 still selected.
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphCtrl, g.x(5), g.y(50)));
    EXPECT_EQ(selectedColumns(g.engine, 0), std::vector<int>{2});
    EXPECT_EQ(g.engine.GetHitColumn(), -1);
    EXPECT_EQ(g.engine.GetCurrentPoint(), -1);
    EXPECT_FALSE(g.engine.OnMouseMove(true, g.x(5), g.y(50) - 30));
    EXPECT_EQ(g.engine.GetColumnValue(0, 5), 50.0f);
    EXPECT_EQ(g.engine.GetColumnValue(0, 2), 50.0f);
}

TEST(GraphEdit, ShiftClickSelectsTheColumnRangeInEveryTraceWithASelection) {
    GraphFixture g;
    g.fill(0, {50});
    g.fill(1, {0, 100});
    g.fill(2, {20});
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(2), g.y(50)));
    // Adds a point of a second trace, so that the Shift click has two traces to extend. Trace 2
    // has no selection and must stay without one.
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphCtrl, g.x(2), g.y(100)));
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphShift, g.x(6), g.y(50)));
    EXPECT_EQ(selectedColumns(g.engine, 0), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(selectedColumns(g.engine, 1), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_TRUE(selectedColumns(g.engine, 2).empty());
    EXPECT_EQ(g.engine.GetCurrentTrace(), 0);
    EXPECT_EQ(g.engine.GetCurrentPoint(), 6);

    // A plain click on an unselected point starts a new selection.
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(8), g.y(20)));
    EXPECT_TRUE(selectedColumns(g.engine, 0).empty());
    EXPECT_TRUE(selectedColumns(g.engine, 1).empty());
    EXPECT_EQ(selectedColumns(g.engine, 2), std::vector<int>{8});
    EXPECT_FALSE(g.engine.HasMultipleSelection());
}

// Three selected points of trace 0 (columns 0 to 2), column 0 current, owner clamping at 255.
struct SteppedGroup : OwnedGraphFixture {
    // Starts at column 2 and extends to the left, which leaves column 0 current at the owner's
    // maximum. Column 3 is not selected and shows whether a step touches points outside the group.
    SteppedGroup() {
        owner.maximum = 255;
        fill(0, {255, 100, 50, 0});
        draw();
        engine.OnMouseDown(0, x(2), y(50));
        engine.OnMouseDown(kGraphShift, x(0), y(255));
    }
    std::vector<float> values() const {
        return {engine.GetColumnValue(0, 0), engine.GetColumnValue(0, 1),
                engine.GetColumnValue(0, 2), engine.GetColumnValue(0, 3)};
    }
};

TEST(GraphEdit, UpAtTheOwnersMaximumMovesNothing) {
    SteppedGroup g;
    ASSERT_EQ(selectedColumns(g.engine, 0), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(g.engine.GetCurrentPoint(), 0);
    g.owner.calls.clear();
    // The key counts as handled, but the owner keeps 255 at 255. The change is 0, so the other
    // points do not move and are not even asked about.
    EXPECT_EQ(g.engine.OnKey(kGraphKeyUp, 1, 0), 1);
    EXPECT_EQ(g.values(), (std::vector<float>{255, 100, 50, 0}));
    ASSERT_EQ(g.owner.calls.size(), 1u);
    EXPECT_EQ(g.owner.calls[0].adjustment, 1);

    // Down moves the group by the owner's change, five steps with Shift.
    g.owner.calls.clear();
    // Two steps times five for Shift make an adjustment of -10. Only the current point is asked
    // with an adjustment; the others get a proposed value and 0.
    EXPECT_EQ(g.engine.OnKey(kGraphKeyDown, 2, kGraphShift), 1);
    EXPECT_EQ(g.values(), (std::vector<float>{245, 90, 40, 0}));
    ASSERT_EQ(g.owner.calls.size(), 3u);
    EXPECT_EQ(g.owner.calls[0].adjustment, -10);
    EXPECT_EQ(g.owner.calls[1].adjustment, 0);
}

TEST(GraphEdit, SteppedGroupIsClampedAtZeroAndTheOwnerAskedAgain) {
    SteppedGroup g;
    g.owner.calls.clear();
    // The current point could go down by 100, the group only by 50 (its lowest is 50).
    g.engine.OnKey(kGraphKeyDown, 100, 0);
    EXPECT_EQ(g.values(), (std::vector<float>{205, 50, 0, 0}));
    // Four calls: one for the step of -100, one for the current point again with the limited 255 -
    // 50 = 205, and one for each of the two other points.
    ASSERT_EQ(g.owner.calls.size(), 4u);
    EXPECT_EQ(g.owner.calls[1].proposed, 205.0f);
    EXPECT_EQ(g.owner.calls[1].adjustment, 0);
}

TEST(GraphEdit, PageUpAtTheTopTraceKeepsItAndShrinksTheSelection) {
    GraphFixture g;
    g.fill(0, {0, 100});
    g.fill(1, {30});
    g.fill(2, {60});
    g.engine.SetTraceVisible(1, false);
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(3), g.y(60)));
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphShift, g.x(5), g.y(60)));
    ASSERT_EQ(selectedColumns(g.engine, 2), (std::vector<int>{3, 4, 5}));

    // No visible trace lies above trace 2, so it stays current. The key still acts like a plain
    // move and reduces the selection to the current point.
    EXPECT_EQ(g.engine.OnKey(kGraphKeyPageUp, 1, 0), 1);
    EXPECT_EQ(g.engine.GetCurrentTrace(), 2);
    EXPECT_EQ(g.engine.GetCurrentPoint(), 5);
    EXPECT_EQ(selectedColumns(g.engine, 2), std::vector<int>{5});

    // Page Down skips the hidden trace 1.
    g.engine.OnKey(kGraphKeyPageDown, 1, 0);
    EXPECT_EQ(g.engine.GetCurrentTrace(), 0);
    EXPECT_EQ(selectedColumns(g.engine, 0), std::vector<int>{5});
    EXPECT_TRUE(selectedColumns(g.engine, 2).empty());
}

TEST(GraphEdit, ArrowsHomeAndEndMoveTheCurrentPointAndTheCallOut) {
    GraphFixture g;
    g.fill(0, {0, 100});
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(4), g.y(100)));
    struct Step {
        int key, count, modifiers;
        int point;
        std::vector<int> selected;
    };
    // The steps continue from each other, starting at column 4. Without Shift the selection
    // becomes the new point alone; with Shift it grows from what is selected, as from 5 to 7.
    // Right at column 9 stays there, and the call-out follows the current point.
    const Step steps[] = {
        {kGraphKeyRight, 1, 0, 5, {5}},
        {kGraphKeyRight, 2, kGraphShift, 7, {5, 6, 7}},
        {kGraphKeyLeft, 1, 0, 6, {6}},
        {kGraphKeyEnd, 1, 0, 9, {9}},
        {kGraphKeyRight, 1, 0, 9, {9}},
        {kGraphKeyHome, 1, kGraphShift, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(g.engine.OnKey(s.key, s.count, s.modifiers), 1);
        EXPECT_EQ(g.engine.GetCurrentPoint(), s.point);
        EXPECT_EQ(selectedColumns(g.engine, 0), s.selected);
        int trace = 0;
        int point = 0;
        g.engine.GetCallOut(trace, point);
        EXPECT_EQ(point, s.point);
    }
}

TEST(GraphEdit, KeysWithoutACurrentTraceStartAtTheFirstVisibleOne) {
    GraphFixture g;
    g.fill(2, {0, 100});
    g.draw();
    g.engine.MoveCurrentPoint(1, 0);
    EXPECT_EQ(g.engine.GetCurrentTrace(), 2);
    EXPECT_EQ(g.engine.GetCurrentPoint(), 0); // no selection: from before column 0

    // With no visible trace there is nothing to start from, and the current trace stays at -1.
    GraphFixture none;
    none.draw();
    none.engine.MoveCurrentPoint(1, 0);
    EXPECT_EQ(none.engine.GetCurrentTrace(), -1);
}

TEST(GraphEdit, DefaultRuleKeepsWholeValuesWithin0To32767) {
    GraphFixture g;
    g.fill(0, {0, 100});
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(1), g.y(100)));
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphShift, g.x(2), g.y(100)));
    g.engine.OnKey(kGraphKeyUp, 3, 0);
    EXPECT_EQ(g.engine.GetColumnValue(0, 2), 103.0f);
    EXPECT_EQ(g.engine.GetColumnValue(0, 1), 103.0f); // moved with the group
    // 103 - 500 would be negative, so both points stop at 0.
    g.engine.OnKey(kGraphKeyDown, 500, 0);
    EXPECT_EQ(g.engine.GetColumnValue(0, 2), 0.0f);
    EXPECT_EQ(g.engine.GetColumnValue(0, 1), 0.0f);

    GraphFixture d;
    d.fill(0, {0, 100});
    d.draw();
    ASSERT_TRUE(d.engine.OnMouseDown(0, d.x(5), d.y(100)));
    ASSERT_TRUE(d.engine.OnMouseMove(true, d.x(5), d.y(100) - 33)); // 16.5 units up
    // 100 + 16.5 is 116.5, and the half is dropped.
    EXPECT_EQ(d.engine.GetColumnValue(0, 5), 116.0f);
    // Far above the plot the value stops at 32767. With an owner, as in the group drag test, it
    // can go up to 65535.
    ASSERT_TRUE(d.engine.OnMouseMove(true, d.x(5), -100000));
    EXPECT_EQ(d.engine.GetColumnValue(0, 5), 32767.0f);
}

TEST(GraphEdit, ReadOnlyEngineOnlyHovers) {
    GraphFixture g;
    g.fill(0, {0, 100});
    g.engine.SetTraceText(0, "T", "%s");
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(3), g.y(100)));
    // kGraphQuery only reads the setting. Passing 0 turns editing off and also drops the
    // selection.
    EXPECT_EQ(g.engine.SetEditable(kGraphQuery), 1);
    EXPECT_EQ(g.engine.SetEditable(0), 0);
    EXPECT_TRUE(selectedColumns(g.engine, 0).empty());
    EXPECT_FALSE(g.engine.OnMouseDown(0, g.x(3), g.y(100)));
    EXPECT_EQ(g.engine.GetHitColumn(), -1);
    // -1 tells the caller that the key was not handled; an editable engine returns 1 for it.
    EXPECT_EQ(g.engine.OnKey(kGraphKeyUp, 1, 0), -1);
    EXPECT_FALSE(g.engine.OnMouseUp());
    EXPECT_EQ(g.engine.GetColumnValue(0, 3), 100.0f);

    EXPECT_TRUE(g.engine.OnMouseMove(false, g.x(6) + 5, g.y(100) - 5));
    int trace = 0;
    int point = 0;
    g.engine.GetCallOut(trace, point);
    EXPECT_EQ(trace, 0);
    EXPECT_EQ(point, 6);
    // Leaving the 20 pixel range also returns true, because the call-out has to disappear.
    EXPECT_TRUE(g.engine.OnMouseMove(false, g.x(6) + 5, g.y(100) - 40));
    g.engine.GetCallOut(trace, point);
    EXPECT_EQ(trace, -1);
}

TEST(GraphEdit, LinkedTracesFollowTheSelectionWhenVisible) {
    OwnedGraphFixture g(5);
    g.fill(0, {0, 100});
    g.fill(3, {40});
    g.fill(4, {70});
    // Selecting a point of trace 3 now takes along the same column of trace 4, once link mode is
    // on as well.
    ASSERT_EQ(g.engine.SetTraceLink(3, 4), 4);
    EXPECT_EQ(g.engine.SetLinkMode(1), 1);
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(5), g.y(40)));
    EXPECT_EQ(selectedColumns(g.engine, 4), std::vector<int>{5});
    EXPECT_TRUE(g.engine.HasMultipleSelection());
    ASSERT_TRUE(g.engine.OnMouseMove(true, g.x(5), g.y(40) - 20));
    // 20 pixels are 10 units. Both points rise by that change and keep their distance of 30.
    EXPECT_EQ(g.engine.GetColumnValue(3, 5), 50.0f);
    EXPECT_EQ(g.engine.GetColumnValue(4, 5), 80.0f);

    // A hidden trace is left out of the link, so an edit cannot change values that are not on
    // view.
    g.engine.SetTraceVisible(4, false);
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(7), g.y(40)));
    EXPECT_EQ(selectedColumns(g.engine, 3), std::vector<int>{7});
    EXPECT_TRUE(selectedColumns(g.engine, 4).empty());
}

TEST(GraphEdit, LinkChainThatLoopsElsewhereEnds) {
    GraphFixture g;
    for (int t = 0; t < 4; ++t)
        g.fill(t, {10.0f * t});
    // The chain runs 0, 1, 2, 1 and never comes back to trace 0. Stopping only at the starting
    // trace or at a self link would go round forever.
    g.engine.SetTraceLink(0, 1);
    g.engine.SetTraceLink(1, 2);
    g.engine.SetTraceLink(2, 1);
    g.engine.SetLinkMode(1);
    g.engine.SelectPoint(0, 4, true);
    EXPECT_EQ(selectedColumns(g.engine, 1), std::vector<int>{4});
    EXPECT_EQ(selectedColumns(g.engine, 2), std::vector<int>{4});
    EXPECT_TRUE(selectedColumns(g.engine, 3).empty());
}

TEST(GraphEdit, SpaceTogglesTheCurrentPointOnlyInAGroup) {
    GraphFixture g;
    g.fill(0, {0, 100});
    g.draw();
    ASSERT_TRUE(g.engine.OnMouseDown(0, g.x(3), g.y(100)));
    // Space does not remove the only selected point. In the group of 3 and 4 below it removes the
    // current point, 4.
    g.engine.OnKey(kGraphKeySpace, 1, 0);
    EXPECT_EQ(selectedColumns(g.engine, 0), std::vector<int>{3});
    ASSERT_TRUE(g.engine.OnMouseDown(kGraphShift, g.x(4), g.y(100)));
    g.engine.OnKey(kGraphKeySpace, 1, 0);
    EXPECT_EQ(selectedColumns(g.engine, 0), std::vector<int>{3});
}

} // namespace
