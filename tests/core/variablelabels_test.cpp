// The labels the settings pages give the variables they write, for listings by display name.
#include "definition/definitiontext.h"
#include "settings/variablelabels.h"

#include <gtest/gtest.h>

namespace {

TEST(VariableLabels, EveryStoreTargetOfEverySectionTakesItsFirstLabel) {
    // AxleRatio is stored by both sections and keeps "Axle ratio" from the first; the label loses
    // its '&' and its closing colon. Targets of the numbered store formulas count too. Tire has no
    // display name and so gets no entry.
    DefinitionText d;
    ASSERT_TRUE(d.LoadDefinitionContent(R"([Vehicle]
LogicalName Vehicle
UserOption EditBox {
LogicalName AxleEdit
DisplayName &Axle ratio:
StoreFormula F@AxleRatio = x
StoreFormula2 I@AxleX100 = x*100
}
UserOption EditBox {
LogicalName Unlabelled
StoreFormula F@Tire = x
}
UserOption EditBox {
LogicalName Short
DisplayName Kept in the option text
StoreFormula I@ab = x
}
[Shifting]
LogicalName Shifting
UserOption EditBox {
LogicalName AxleAgain
DisplayName Axle ratio again
StoreFormula F@AxleRatio = x
}
UserOption EditBox {
LogicalName Firm
DisplayName Shift firmness
StoreFormula3 S@Firmness = -x
}
)"));
    // Puts the position on the second section beforehand. Labels from [Vehicle] then show that the
    // reading does not start at the position, and a position left moved would show in the last
    // check.
    d.FindSection("[Shifting]");
    const DefinitionText::Range before = d.sectionRange();
    const std::map<std::string, std::string> labels = VariableLabels(d);
    EXPECT_EQ(labels, (std::map<std::string, std::string>{{"AxleRatio", "Axle ratio"},
                                                          {"AxleX100", "Axle ratio"},
                                                          {"Firmness", "Shift firmness"}}));
    EXPECT_EQ(d.sectionRange().begin, before.begin); // the reader's position is kept
}

} // namespace
