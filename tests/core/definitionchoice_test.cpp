// Choosing a transmission definition of the product directory.

#include "document/definitionchoice.h"
#include "support/docfixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;

} // namespace

TEST(DefinitionChoice, ListsTheProductsDefinitionsByName) {
    const std::vector<DefinitionChoice> four = ListDefinitionFiles(AppDir + "/PID4/5");
    // Fatal, since the entries are read by index; the checks rely on the list being sorted by file
    // name.
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four[0].fileName, "4L60E.def");
    EXPECT_EQ(four[1].fileName, "4L80E.def");
    EXPECT_FALSE(four[0].transmissionType.empty());
    EXPECT_FALSE(four[0].logicalName.empty());
    // generic.init is no choice; neither is a .def without a transmission type.
    ScratchDir dir;
    // Each file misses one condition: the first has the extension but no transmission type, the
    // second has the type but the wrong extension.
    dir.write("none.def", "[ApplicationID]\nLogicalName X\n");
    dir.write("notes.txt", "[ApplicationID]\nTransmissionType Y\n");
    EXPECT_TRUE(ListDefinitionFiles(dir.path()).empty());
    // A directory that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(ListDefinitionFiles(dir.path() + "/missing").empty());
}

TEST(DefinitionChoice, LoadsTheChosenDefinitionAsTheSettingsSheetDoes) {
    DocFixture f(AppDir);
    f.settings.writeInt("HardwareProfile", "DeviceType", 205);
    f.settings.writeInt("HardwareProfile", "FirmwareVersion", 1);
    // The document was built before the two settings were written, so it has to reset to pick up
    // the new product directory.
    f.doc.ResetCalibration();
    const std::vector<DefinitionChoice> choices = ListDefinitionFiles(f.doc.productDirectory());
    ASSERT_EQ(choices.size(), 1u);
    // Drops the calls made by the reset, leaving those of the load to be compared.
    f.hooks.calls.clear();
    ASSERT_TRUE(LoadChosenDefinition(f.doc, choices[0]));
    EXPECT_EQ(f.doc.identity().definitionFileName, "TransSim.def");
    EXPECT_EQ(f.doc.identity().transmissionType, choices[0].transmissionType);
    EXPECT_TRUE(f.doc.definition().FindSection("[DataItems]"));
    // Shows that the new file's declarations were parsed and not merely its text loaded.
    EXPECT_NE(f.doc.ResolveTable("Up12"), -1);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"RefreshViews(full)", "Modified"}));

    // A file that went away changes nothing.
    DefinitionChoice gone = choices[0];
    gone.fileName = "Gone.def";
    gone.transmissionType = "Gone";
    // The failure must come before the identity is overwritten; otherwise "Gone.def" would be
    // named while the old definition is still in use.
    EXPECT_FALSE(LoadChosenDefinition(f.doc, gone));
    EXPECT_EQ(f.doc.identity().definitionFileName, "TransSim.def");
}
