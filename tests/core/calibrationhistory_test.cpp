// The named undo history of a calibration: steps, jumps, the saved state and dialog groups.
#include "document/calibrationhistory.h"

#include "support/docfixture.h"

#include <gtest/gtest.h>

namespace {

class CalibrationHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.define(testDefinition("Gear I8 1:0 Def:1\nMode I8 1:1 Def:0", {}, "")));
        f.doc.SetModifiedFlag(false);
        history.emplace(f.doc);
    }
    // Sets Gear as an edit of a window does: the change between the states around it.
    void setGear(std::uint32_t gear, const char* name, int mergeKey = 0) {
        const CalibrationState before = CalibrationState::Capture(f.doc);
        f.value("Gear") = gear;
        history->push(name, CalibrationChange::Between(before, CalibrationState::Capture(f.doc)),
                      mergeKey);
    }

    DocFixture f;
    std::optional<CalibrationHistory> history;
};

TEST_F(CalibrationHistoryTest, StepsAreNamedAndAnyPositionCanBeReached) {
    setGear(2, "Choose 2nd");
    setGear(3, "Choose 3rd");
    setGear(4, "Choose 4th");
    EXPECT_EQ(history->count(), 3);
    EXPECT_EQ(history->undoName(), "Choose 4th");
    EXPECT_EQ(history->redoName(), "");
    EXPECT_TRUE(f.doc.IsModified());

    // A jump back to the start undoes every step; one forward redoes one.
    ASSERT_TRUE(history->moveTo(0));
    EXPECT_EQ(f.value("Gear"), 1u);
    EXPECT_FALSE(f.doc.IsModified()); // the saved state
    EXPECT_FALSE(history->canUndo());
    EXPECT_EQ(history->redoName(), "Choose 2nd");
    ASSERT_TRUE(history->moveTo(2));
    EXPECT_EQ(f.value("Gear"), 3u);
    EXPECT_EQ(history->undoName(), "Choose 3rd");
    EXPECT_FALSE(history->moveTo(4));
    EXPECT_FALSE(history->moveTo(-1));

    // A new step after an undo drops the steps that were undone.
    setGear(5, "Choose 5th");
    EXPECT_EQ(history->count(), 3);
    EXPECT_EQ(history->stepName(2), "Choose 5th");
    EXPECT_FALSE(history->canRedo());

    // An empty change is no step.
    setGear(5, "Choose 5th again");
    EXPECT_EQ(history->count(), 3);
}

TEST_F(CalibrationHistoryTest, TheSavedPositionDecidesTheModifiedFlag) {
    setGear(2, "a");
    history->markSaved();
    EXPECT_FALSE(f.doc.IsModified());
    setGear(3, "b");
    EXPECT_TRUE(f.doc.IsModified());
    history->undo();
    EXPECT_FALSE(f.doc.IsModified());
    history->undo();
    EXPECT_TRUE(f.doc.IsModified()); // before the saved state
    // The saved step is dropped by a new branch: no position is saved any more.
    setGear(7, "c");
    history->undo();
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(history->savedPosition(), -1);

    // Steps with one merge key become one, but never across the saved state.
    history->clear();
    setGear(8, "Step", 5);
    setGear(9, "Step", 5);
    EXPECT_EQ(history->count(), 1);
    history->markSaved();
    setGear(10, "Step", 5);
    EXPECT_EQ(history->count(), 2);
    history->undo();
    EXPECT_EQ(f.value("Gear"), 9u);
}

TEST_F(CalibrationHistoryTest, AGroupIsOneStepAndCancellingItUndoesIt) {
    setGear(2, "Before");
    history->openGroup();
    setGear(3, "Choose 3rd");
    f.value("Mode") = 1; // a change outside the history while the dialog is open
    setGear(4, "Choose 4th");
    EXPECT_TRUE(history->groupOpen());
    // Undo stops at the group's start.
    history->undo();
    history->undo();
    EXPECT_FALSE(history->canUndo());
    EXPECT_FALSE(history->moveTo(0));
    history->redo();
    history->redo();

    history->closeGroup("Initial Setup");
    EXPECT_EQ(history->count(), 2);
    EXPECT_EQ(history->undoName(), "Initial Setup");
    history->undo();
    EXPECT_EQ(f.value("Gear"), 2u);
    EXPECT_EQ(f.value("Mode"), 0u); // the change outside the history is part of the step
    history->redo();
    EXPECT_EQ(f.value("Mode"), 1u);

    // Cancelled: the calibration is as at the opening, and Redo brings the changes back.
    history->openGroup();
    setGear(6, "Choose 6th");
    EXPECT_TRUE(history->cancelGroup("Initial Setup"));
    EXPECT_EQ(f.value("Gear"), 4u);
    EXPECT_EQ(history->redoName(), "Initial Setup");
    history->redo();
    EXPECT_EQ(f.value("Gear"), 6u);

    // The calibration replaced while the dialog is open (File New before its wizard): the
    // group starts from the new calibration, and cancelling goes back to it.
    history->openGroup();
    f.value("Gear") = 11;
    history->clear();
    setGear(12, "Choose 12th");
    EXPECT_TRUE(history->cancelGroup("Initial Setup"));
    EXPECT_EQ(f.value("Gear"), 11u);

    // A group without a change leaves the history as it was, Redo included.
    const int steps = history->count();
    history->openGroup();
    EXPECT_FALSE(history->cancelGroup("Initial Setup"));
    EXPECT_EQ(history->count(), steps);
    EXPECT_EQ(history->redoName(), "Initial Setup");
}

} // namespace
