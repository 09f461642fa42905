// The run-time control ids 1064..1363 and their tool tips, status texts and help texts.
#include "controls/controlhelpregistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Registry = ControlHelpRegistry;

// The ids are 1064 + index for the indexes 0 to 299. When none is free the result is 0, which
// callers must check for.
TEST(ControlHelpRegistry, HandsOutThreeHundredIdsLowestFreeFirst) {
    Registry r;
    for (int i = 0; i < Registry::Capacity; ++i)
        ASSERT_EQ(r.AllocateControlId(0), 1064 + i);
    EXPECT_EQ(r.AllocateControlId(0), 0); // the 301st
    // Two gaps are made so that the next calls show the lower one being filled first.
    r.ReleaseControlId(1100);
    r.ReleaseControlId(1200);
    EXPECT_EQ(r.AllocateControlId(0), 1100);
    EXPECT_EQ(r.AllocateControlId(0), 1200);
    EXPECT_EQ(r.AllocateControlId(0), 0);
}

// Tool tips keep 79 characters and status texts 119. Both can be replaced, but a help text stays
// as first set until its id is released.
TEST(ControlHelpRegistry, CutsTextsAndKeepsTheFirstHelpText) {
    Registry r;
    const int id = r.AllocateControlId(0);
    r.SetControlToolTip(id, std::string(100, 't'));
    r.SetControlStatusText(id, std::string(200, 's'));
    r.SetControlHelpText(id, "first");
    r.SetControlHelpText(id, "second");
    ASSERT_NE(r.GetControlToolTip(id), nullptr);
    EXPECT_EQ(*r.GetControlToolTip(id), std::string(79, 't'));
    EXPECT_EQ(*r.GetControlStatusText(id), std::string(119, 's'));
    EXPECT_EQ(*r.GetControlHelpText(id), "first");

    // A replaced tool tip is cut again; an empty one is a text, not none.
    r.SetControlToolTip(id, "short");
    EXPECT_EQ(*r.GetControlToolTip(id), "short");
    r.SetControlStatusText(id, "");
    // A null pointer means that no text was set, so callers must check it before use; an empty
    // text gives a valid pointer.
    ASSERT_NE(r.GetControlStatusText(id), nullptr);
    EXPECT_EQ(*r.GetControlStatusText(id), "");

    // Releasing drops every text; the id then comes back without any.
    r.ReleaseControlId(id);
    EXPECT_EQ(r.GetControlToolTip(id), nullptr);
    EXPECT_EQ(r.AllocateControlId(0), id);
    EXPECT_EQ(r.GetControlToolTip(id), nullptr);
    EXPECT_EQ(r.GetControlStatusText(id), nullptr);
    EXPECT_EQ(r.GetControlHelpText(id), nullptr);
    r.SetControlHelpText(id, "again");
    EXPECT_EQ(*r.GetControlHelpText(id), "again");
}

TEST(ControlHelpRegistry, ForeignAndFreeIdsChangeNothing) {
    Registry r;
    const int id = r.AllocateControlId(0);
    r.SetControlToolTip(id, "tip");
    // The value of a failed allocation and the two neighbours of the range, so both limits are
    // tested.
    for (int foreign : {0, 1063, 1364}) {
        r.ReleaseControlId(foreign);
        r.SetControlToolTip(foreign, "x");
        r.SetControlStatusText(foreign, "x");
        r.SetControlHelpText(foreign, "x");
        EXPECT_EQ(r.GetControlToolTip(foreign), nullptr);
        EXPECT_EQ(r.GetControlHelpText(foreign), nullptr);
    }
    EXPECT_TRUE(r.InUse(id));
    EXPECT_EQ(*r.GetControlToolTip(id), "tip");
    // Getting the next id shows that the foreign releases did not free the one in use.
    EXPECT_EQ(r.AllocateControlId(0), id + 1);

    // A free id takes no texts; releasing it twice is harmless.
    r.SetControlToolTip(1300, "x");
    EXPECT_EQ(r.GetControlToolTip(1300), nullptr);
    r.ReleaseControlId(id);
    r.ReleaseControlId(id);
    EXPECT_FALSE(r.InUse(id));
    EXPECT_EQ(r.AllocateControlId(0), id);
}

// The argument is an index, not an id: 5 gives 1064 + 5 = 1069. The search runs upwards only.
TEST(ControlHelpRegistry, StartIndexSkipsLowerEntries) {
    Registry r;
    EXPECT_EQ(r.AllocateControlId(5), 1069);
    EXPECT_EQ(r.AllocateControlId(0), 1064);
    EXPECT_EQ(r.AllocateControlId(299), 1363);
    // Index 299 is taken and the search does not wrap round, so the result is 0 although most
    // lower ids are free.
    EXPECT_EQ(r.AllocateControlId(299), 0);
    // An index just past the end is refused in the same way as a full table.
    EXPECT_EQ(r.AllocateControlId(300), 0);
}

} // namespace
