// The graph controls bar's rows from [GraphicalTuning] and what clicking them does.
#include "document/calibrationstate.h"
#include "graph/graphengine.h"
#include "support/docfixture.h"
#include "support/tuningdef.h"
#include "tuning/graphcontrols.h"

#include <gtest/gtest.h>

namespace {

using namespace GraphControlsLayout;

struct TuningFixture : DocFixture {
    TuningFixture() {
        doc.SetGraphEngine(&engine);
        EXPECT_TRUE(define(tuningDefinition()));
        doc.displayState().Reset(); // traces 0 and 1 shown, link mode on
    }
    bool visible(int t) const { return engine.GetTrace(t)->visible != 0; }

    CGraphEngine engine{100, 10};
};

TEST(GraphControls, RowsFollowTheElementsAndTheirLayout) {
    TuningFixture f;
    const std::vector<GraphControlRow> rows = GraphControls::Build(f.doc, f.engine);
    ASSERT_EQ(rows.size(), 5u); // label, control button, legend (two curves), legend, link

    // Text row: top y + 15, 16 high; the next row starts 5 above its bottom.
    EXPECT_EQ(rows[0].kind, GraphControlKind::Label);
    EXPECT_FALSE(rows[0].button);
    EXPECT_EQ(rows[0].labels[0].rect, (BarRect{5, 20, 130, 36}));

    // Control button row: top y + 10, 20 high, box 10 wide, label from x 23.
    EXPECT_EQ(rows[1].kind, GraphControlKind::ControlButton);
    EXPECT_EQ(*rows[1].button, (BarRect{5, 41, 15, 61}));
    EXPECT_EQ(rows[1].labels[0].rect, (BarRect{23, 41, 130, 61}));
    EXPECT_EQ(rows[1].state, 0);
    EXPECT_EQ(rows[1].helpText, "Tow schedule.\nSecond line.");
    EXPECT_EQ(rows[1].statusText, "Switch the tow schedule");
    EXPECT_EQ(rows[1].toolTip, "Tow/haul");

    // EnableButton 1 takes the left half; the EnableButton 2 curve shares its row and box.
    EXPECT_EQ(rows[2].kind, GraphControlKind::Legend);
    ASSERT_EQ(rows[2].labels.size(), 2u);
    EXPECT_EQ(rows[2].labels[0].rect, (BarRect{23, 71, 76, 91}));
    EXPECT_EQ(rows[2].labels[1].rect, (BarRect{76, 71, 130, 91}));
    EXPECT_EQ(rows[2].labels[1].text, "2-1 Down");
    EXPECT_EQ(rows[2].traces, (std::vector<int>{0, 1}));
    EXPECT_EQ(rows[2].state, 1);

    // EnableButton 0: the whole width; trace 2 is not shown in a new calibration.
    EXPECT_EQ(rows[3].labels[0].rect, (BarRect{23, 101, 130, 121}));
    EXPECT_EQ(rows[3].state, 0);

    EXPECT_EQ(rows[4].kind, GraphControlKind::LinkButton);
    EXPECT_EQ(rows[4].state, 1);

    EXPECT_TRUE(f.visible(0));
    EXPECT_TRUE(f.visible(1));
    EXPECT_FALSE(f.visible(2));
    // The proxy curve: no row, hidden, edited through its proxy formula.
    EXPECT_FALSE(f.visible(3));
    EXPECT_EQ(f.doc.traces().at(3).proxy, 1);
    // Attributes of a shown curve reached the engine and the document.
    EXPECT_EQ(f.engine.GetTrace(0)->colour, 0x0000E0u);
    EXPECT_EQ(f.doc.traces().at(0).mode, TraceModeFormulas);
}

// The vertical axis's unit: the shown curves' units, following the option that switches it.
TEST(GraphControls, ShownUnitsFollowTheirOption) {
    TuningFixture f;
    GraphControls::Build(f.doc, f.engine);
    EXPECT_EQ(f.engine.GetTrace(0)->unit, "km/h");
    EXPECT_EQ(GraphControls::ShownUnits(f.engine), "km/h"); // trace 1 has none
    f.engine.SetTraceUnit(1, "psi");
    EXPECT_EQ(GraphControls::ShownUnits(f.engine), "km/h, psi");
    ASSERT_TRUE(GraphControls::ApplyControlButton(f.doc, "TowButton", 1));
    GraphControls::Build(f.doc, f.engine);
    EXPECT_EQ(GraphControls::ShownUnits(f.engine), "mph"); // the rebuild reads trace 1 anew
    f.engine.SetTraceVisible(0, false);
    f.engine.SetTraceVisible(1, false);
    EXPECT_EQ(GraphControls::ShownUnits(f.engine), "");
}

TEST(GraphControls, ProxyOffGivesTheSecondLabelAndNoFlag) {
    TuningFixture f;
    f.value("UseProxy") = 0;
    const std::vector<GraphControlRow> rows = GraphControls::Build(f.doc, f.engine);
    // The proxy curve's EnableButton 2 now joins the row before it (trace 2's, not shown).
    ASSERT_EQ(rows[3].labels.size(), 2u);
    EXPECT_EQ(rows[3].traces, (std::vector<int>{2, 3}));
    EXPECT_EQ(f.doc.traces().at(3).proxy, 0);
    EXPECT_FALSE(f.visible(3)); // follows its row's box, which is off
}

TEST(GraphControls, ClicksChangeCurvesLinkModeAndOptions) {
    TuningFixture f;
    std::vector<GraphControlRow> rows = GraphControls::Build(f.doc, f.engine);
    f.doc.SetModifiedFlag(false);

    GraphControls::SetLegend(f.doc, f.engine, rows[2], false);
    EXPECT_FALSE(f.visible(0));
    EXPECT_FALSE(f.visible(1));
    EXPECT_FALSE(f.doc.displayState().traceVisible(0));
    EXPECT_FALSE(f.doc.displayState().traceVisible(1));
    EXPECT_TRUE(f.doc.IsModified());

    GraphControls::SetLinkMode(f.doc, f.engine, false);
    EXPECT_FALSE(f.doc.displayState().linkMode());

    // The control button's state 1 sets Tow, whose DisableCondition removes trace 2's row.
    f.doc.displayState().setTraceVisible(2, true);
    ASSERT_TRUE(GraphControls::ApplyControlButton(f.doc, "TowButton", 1));
    EXPECT_EQ(f.value("Tow"), 1u);
    rows = GraphControls::Build(f.doc, f.engine);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].state, 1);
    for (const GraphControlRow& row : rows)
        EXPECT_EQ(std::count(row.traces.begin(), row.traces.end(), 2), 0);
    EXPECT_FALSE(f.visible(2));
    EXPECT_FALSE(GraphControls::ApplyControlButton(f.doc, "NoSuchButton", 1));
}

TEST(GraphControls, NoSectionGivesAnEmptyBarAndHiddenCurves) {
    TuningFixture f;
    f.engine.SetTraceVisible(5, true);
    ASSERT_TRUE(f.define(testDefinition("T T8 10:0 NVM:0:0:1")));
    EXPECT_TRUE(GraphControls::Build(f.doc, f.engine).empty());
    EXPECT_FALSE(f.visible(5));
}

TEST(GraphControls, AtMostThirtyFiveRows) {
    TuningFixture f;
    std::string labels = "[GraphicalTuning]\n";
    for (int i = 0; i < 40; ++i)
        labels += "GraphElement Label {\nDisplayName L" + std::to_string(i) + "\n}\n";
    ASSERT_TRUE(f.define(testDefinition("T T8 10:0 NVM:0:0:1", {}, labels)));
    const std::vector<GraphControlRow> rows = GraphControls::Build(f.doc, f.engine);
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(rows.back().labels[0].text, "L34");
}

TEST(CalibrationChange, KeepsWhatDiffersAndPutsEitherSideBack) {
    TuningFixture f;
    const CalibrationState before = CalibrationState::Capture(f.doc);
    f.doc.tables().setCell(2, 4, 99);
    f.value("Tow") = 1;
    f.doc.displayState().setLinkMode(false);
    const CalibrationState after = CalibrationState::Capture(f.doc);
    const CalibrationChange change = CalibrationChange::Between(before, after);
    EXPECT_FALSE(change.empty());
    EXPECT_EQ(change.changedTables(), (std::vector<int>{2}));
    EXPECT_TRUE(change.needsRebuild()); // a variable changed

    change.Apply(f.doc, false);
    EXPECT_EQ(f.doc.tables().cell(2, 4), 60);
    EXPECT_EQ(f.value("Tow"), 0u);
    EXPECT_TRUE(f.doc.displayState().linkMode());
    change.Apply(f.doc, true);
    EXPECT_EQ(f.doc.tables().cell(2, 4), 99);
    EXPECT_EQ(f.value("Tow"), 1u);

    // Merging a later step keeps the first "before" and the last "after".
    CalibrationChange first = CalibrationChange::Between(after, CalibrationState::Capture(f.doc));
    EXPECT_TRUE(first.empty());
    f.doc.tables().setCell(2, 4, 100);
    const CalibrationState mid = CalibrationState::Capture(f.doc);
    first = CalibrationChange::Between(after, mid);
    f.doc.tables().setCell(2, 4, 101);
    first.Merge(CalibrationChange::Between(mid, CalibrationState::Capture(f.doc)));
    EXPECT_FALSE(first.needsRebuild());
    first.Apply(f.doc, false);
    EXPECT_EQ(f.doc.tables().cell(2, 4), 99);
    first.Apply(f.doc, true);
    EXPECT_EQ(f.doc.tables().cell(2, 4), 101);
}

} // namespace
