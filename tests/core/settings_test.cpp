// The settings sheets without their windows: which pages a sheet shows, section instances and
// their choice, option states, the layout arithmetic, the Transmission Type entry of the loaded
// definition, finding settings, and undoing a definition change.
#include "document/calibrationstate.h"
#include "document/definitionchoice.h"
#include "settings/optionblocks.h"
#include "settings/sectioninstances.h"
#include "settings/settingsearch.h"
#include "settings/settingslayout.h"
#include "settings/sheetpages.h"
#include "settings/typechoice.h"
#include "support/docfixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const char* Variables = R"(Mode I8 1:0 Def:0
Flags I8 1:1 Def:0
Level I8 1:2 Def:7
)";

// Three instances of [Drive] (the second offered only when Flags bit 0 is set), options of
// every state kind, and a [Plain] section without names (names are read in the whole section,
// so its block has no DisplayName that would name an instance).
const char* Sections = R"([ConfigurationDialog]
Tab0 ApplicationID
Text0 Transmission
Tab1 Drive
Text1 Drive
HelpText1 How it drives.
Tab3 Plain
Text3 Never shown
[Drive]
LogicalName City
DisplayName City cycle
MasterComboTitle Drive cycle:
BitValFixed @Mode I:0
HelpText Pick a cycle.\nIt repeats.
GlobalInfluence 1
UserOption ComboBox {
LogicalName Firmness
DisplayName Shift firmness:
DefState 7
ListTxt0 Soft
ListTxt1 Normal
ListTxt2 Firm
ListTxt3 Firmest
BitValState0 @Level I:0
BitValState1 @Level I:3
BitValState2 @Level I:5
BitValState3 @Level I:9
HelpText Firmer shifts are shorter.
}
UserOption CheckBox {
LogicalName Tap
DisplayName Tap shifting
BitValState0 @Flags M:0x02 I:0x00
BitValState1 @Flags M:0x02 I:0x02
}
UserOption RadioButton {
LogicalName Gear
DisplayName Lowest gear
TxtState0 2nd
TxtState1 3rd
TxtState2 4th
BitValState5 @Level I:55
}
UserOption EditBox {
LogicalName Hidden
DisplayName Only with flag 4
EnableCondition @Flags M:0x04 I:0x04
}
[Drive]
LogicalName Track
DisplayName Track laps
EnableCondition @Flags M:0x01 I:0x01
BitValFixed @Mode I:1
[Drive]
LogicalName Highway
DisplayName Highway cruise
BitValFixed @Mode I:0
UserOption PushButton {
LogicalName Calc
DisplayName Calculate teeth
HelpText Works out the sensor TEETH from the ratio.
}
[Plain]
UserOption CheckBox {
LogicalName Lonely
}
)";

struct SettingsFixture : DocFixture {
    SettingsFixture() { EXPECT_TRUE(define(testDefinition(Variables, {}, Sections))); }

    // Makes the block `name` of the current section current.
    void block(const char* name) {
        ASSERT_TRUE(doc.definition().FindBlockByLogicalName("UserOption", name)) << name;
    }
    std::string option(const std::string& owner, const std::string& name) {
        std::string value;
        return doc.ExchangeOptionText(owner, name, value, OptionGet) ? value : "-";
    }
};

} // namespace

TEST(SettingsLayout, TheExamplePageAndTheWideTextBox) {
    SettingsLayout l;
    // A combo box in the left column: label, combo with its list, 60 further down.
    const SettingsLayout::Labelled combo = l.PlaceComboBox(0);
    EXPECT_EQ(combo.label, (SettingsRect{10, 5, 340, 25}));
    EXPECT_EQ(combo.control, (SettingsRect{10, 25, 340, 200}));
    EXPECT_EQ(l.leftY, 65);
    // An edit box beside it (xPosition 2) in its row; the cursor stays.
    const SettingsLayout::Labelled edit = l.PlaceEditBox(2);
    EXPECT_EQ(edit.label, (SettingsRect{175, 5, 315, 25}));
    EXPECT_EQ(edit.control, (SettingsRect{175, 25, 315, 45}));
    EXPECT_EQ(l.leftY, 65);
    // A check box after a ySpace of 10.
    l.AddSpace(0, 10);
    EXPECT_EQ(l.PlaceCheckBox(0), (SettingsRect{10, 75, 340, 95}));
    EXPECT_EQ(l.leftY, 100);
    // A radio group of two items in the right column.
    const SettingsLayout::RadioGroup radio = l.PlaceRadioGroup(1, 2);
    ASSERT_EQ(radio.items.size(), 2u);
    EXPECT_EQ(radio.items[0], (SettingsRect{365, 30, 665, 50}));
    EXPECT_EQ(radio.items[1], (SettingsRect{365, 55, 665, 75}));
    EXPECT_EQ(radio.group, (SettingsRect{350, 10, 680, 85}));
    EXPECT_EQ(l.rightY, 100);

    // A text box at xPosition 4 spans both columns, 130 high, and advances the right cursor.
    SettingsLayout wide;
    wide.leftY = 40;
    wide.rightY = 70;
    const SettingsLayout::Labelled text = wide.PlaceTextBox(4);
    EXPECT_EQ(text.label, (SettingsRect{10, 40, 690, 60}));
    EXPECT_EQ(text.control, (SettingsRect{10, 60, 690, 190}));
    EXPECT_EQ(wide.rightY, 100);
    EXPECT_EQ(wide.leftY, 40);
}

TEST(SettingsLayout, ColumnsPositionsAndTheMasterArea) {
    SettingsLayout l;
    // Combo boxes know two columns: xPosition 2 is the right one.
    EXPECT_EQ(l.PlaceComboBox(2).label, (SettingsRect{350, 5, 680, 25}));
    EXPECT_EQ(l.rightY, 65);
    // A push button is 140 wide and 25 high; position 3 stands beside it, 20 above the cursor.
    l.rightY = 100;
    EXPECT_EQ(l.PlacePushButton(1), (SettingsRect{350, 100, 490, 125}));
    EXPECT_EQ(l.PlacePushButton(3), (SettingsRect{515, 105, 655, 130}));
    EXPECT_EQ(l.rightY, 130);
    // A check box beside one keeps to its column.
    EXPECT_EQ(l.PlaceCheckBox(3).right, 680);
    // An edit box at xPosition 4 is an edit box of the right column.
    EXPECT_EQ(l.PlaceEditBox(4).control.left, 350);

    SettingsLayout master;
    const SettingsLayout::MasterArea area = master.PlaceMasterCombo();
    EXPECT_EQ(area.label, (SettingsRect{10, 5, 340, 25}));
    EXPECT_EQ(area.description, (SettingsRect{10, 65, 340, 205}));
    EXPECT_EQ(area.picture, (SettingsRect{350, 5, 680, 205}));
    EXPECT_EQ(master.leftY, 210);
    EXPECT_EQ(master.rightY, 210);
    master.Reset(false);
    EXPECT_EQ(master.leftY, 5);
    master.Reset(true);
    EXPECT_EQ(master.rightY, 210);
    // ySpace of positions 0, 2 and 4 goes left, of the others right.
    master.AddSpace(4, 3);
    master.AddSpace(1, 7);
    EXPECT_EQ(master.leftY, 213);
    EXPECT_EQ(master.rightY, 217);
}

TEST(SheetPages, TabsPlaceholdersAndRebuilds) {
    SettingsFixture f;
    DefinitionText& d = f.doc.definition();
    // Tabs 0, 1 and 3: two pages; tab 0 names ApplicationID, the Transmission Type page.
    std::vector<SettingsPageSpec> pages = PlanSheetPages(d, SheetMode::SystemSettings, 0);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].transmissionType());
    EXPECT_EQ(pages[0].title, "Transmission");
    EXPECT_EQ(pages[1].sectionHeader, "[Drive]");
    EXPECT_EQ(pages[1].helpText, "How it drives.");
    // A rebuild keeps page 0 and reads from tab 1.
    pages = PlanSheetPages(d, SheetMode::SystemSettings, 5);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].title, "Drive");

    // Without [QuickTuneDialog] the wizard has the Transmission Type page alone.
    pages = PlanSheetPages(d, SheetMode::InitialSetup, 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].title, "Transmission Type");
    EXPECT_TRUE(PlanSheetPages(d, SheetMode::InitialSetup, 3).empty());

    // Without [ConfigurationDialog]: Transmission Type and two blank placeholders.
    d.clear();
    pages = PlanSheetPages(d, SheetMode::SystemSettings, 0);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].sectionHeader, "[ApplicationID]");
    EXPECT_TRUE(pages[1].placeholder());
    EXPECT_EQ(pages[2].title, std::string(70, ' '));
    // Rebuilt so, the sheet keeps its own Transmission Type page.
    pages = PlanSheetPages(d, SheetMode::SystemSettings, 4);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].placeholder());
}

TEST(SectionInstances, ConditionsBitsAndTheStoredChoice) {
    SettingsFixture f;
    std::string instance;
    // Track is left out by its EnableCondition; City and Highway both hold (Mode 0); with no
    // stored choice the first holding one is taken, stored and its BitValFixed written.
    f.doc.SetModifiedFlag(false);
    InstanceChoice choice = CollectInstances(f.doc, "[Drive]", "Drive", instance);
    ASSERT_EQ(choice.offered.size(), 2u);
    EXPECT_EQ(choice.offered[0].logicalName, "City");
    EXPECT_EQ(choice.offered[1].displayName, "Highway cruise");
    EXPECT_EQ(choice.selected, 0);
    EXPECT_EQ(instance, "City");
    EXPECT_EQ(choice.comboTitle, "Drive cycle:");
    EXPECT_EQ(choice.helpText, "Pick a cycle.\nIt repeats.");
    EXPECT_EQ(choice.globalInfluence, 1);
    EXPECT_EQ(f.option("[Drive]", "LogicalName"), "City");
    EXPECT_FALSE(f.doc.IsModified()); // conditions compared only; Mode already 0

    // Both hold and the stored choice names the second: the second.
    std::string name = "Highway";
    f.doc.ExchangeOptionText("[Drive]", "LogicalName", name, OptionSet);
    choice = CollectInstances(f.doc, "[Drive]", "Drive", instance);
    EXPECT_EQ(choice.selected, 1);
    EXPECT_EQ(instance, "Highway");

    // Flag bit 0 offers Track; Mode 1 makes only Track hold, whatever is stored.
    f.value("Flags") = 1;
    f.value("Mode") = 1;
    choice = CollectInstances(f.doc, "[Drive]", "Drive", instance);
    ASSERT_EQ(choice.offered.size(), 3u);
    EXPECT_EQ(instance, "Track");
    EXPECT_FALSE(choice.globalInfluence); // Track gives none

    // None holds (Mode 2): the stored choice; and without one the first, whose BitValFixed
    // is then written.
    f.value("Mode") = 2;
    name = "Highway";
    f.doc.ExchangeOptionText("[Drive]", "LogicalName", name, OptionSet);
    EXPECT_EQ(CollectInstances(f.doc, "[Drive]", "Drive", instance).selected, 2);
    f.value("Mode") = 2;
    name = "Nowhere";
    f.doc.ExchangeOptionText("[Drive]", "LogicalName", name, OptionSet);
    EXPECT_EQ(CollectInstances(f.doc, "[Drive]", "Drive", instance).selected, 0);
    EXPECT_EQ(f.value("Mode"), 0u);
    EXPECT_EQ(f.option("[Drive]", "LogicalName"), "City");

    // A section without names offers nothing and stays current for its controls.
    instance.clear();
    choice = CollectInstances(f.doc, "[Plain]", "Plain", instance);
    EXPECT_TRUE(choice.offered.empty());
    EXPECT_TRUE(instance.empty());
    EXPECT_FALSE(f.doc.definition().readerPosition().sectionLost);
}

TEST(OptionBlocks, StatesFromBitsStoredChoicesAndDefaults) {
    SettingsFixture f;
    DefinitionText& d = f.doc.definition();
    ASSERT_TRUE(MakeInstanceCurrent(f.doc, "[Drive]", "City"));

    // DefState 7 of a four-entry combo with Level 7 (no state holds): 7 stays (the page falls
    // back to entry 0); the block's texts.
    f.block("Firmness");
    OptionBlock firmness = ReadOptionBlock(d, "ComboBox");
    EXPECT_EQ(firmness.kind, OptionKind::ComboBox);
    EXPECT_EQ(firmness.listTexts.size(), 4u);
    EXPECT_EQ(DetermineOptionState(f.doc, "[Drive]", "Firmness"), 7);
    // The bits win over a stored choice.
    std::int32_t stored = 1;
    f.doc.ExchangeOptionInt("[Drive]", "Firmness", stored, OptionSet);
    f.value("Level") = 9;
    EXPECT_EQ(DetermineOptionState(f.doc, "[Drive]", "Firmness"), 3);
    EXPECT_TRUE(ApplyOptionState(f.doc, 1));
    EXPECT_EQ(f.value("Level"), 3u);
    EXPECT_FALSE(ApplyOptionState(f.doc, 7)); // no entry: nothing written

    // A check box stored as 1 while only its state-0 bits hold shows 0, writing nothing.
    ASSERT_TRUE(MakeInstanceCurrent(f.doc, "[Drive]", "City"));
    f.block("Tap");
    stored = 1;
    f.doc.ExchangeOptionInt("[Drive]", "Tap", stored, OptionSet);
    f.doc.SetModifiedFlag(false);
    const int tap = DetermineOptionState(f.doc, "[Drive]", "Tap");
    EXPECT_EQ(tap, 0);
    ApplyOptionState(f.doc, tap);
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(f.option("[Drive]", "Tap"), "1");

    // A radio group stored as 5 (no item 5, no state entry that holds) keeps 5.
    ASSERT_TRUE(MakeInstanceCurrent(f.doc, "[Drive]", "City"));
    f.block("Gear");
    EXPECT_EQ(ReadOptionBlock(d, "RadioButton").itemTexts.size(), 3u);
    stored = 5;
    f.doc.ExchangeOptionInt("[Drive]", "Gear", stored, OptionSet);
    EXPECT_EQ(DetermineOptionState(f.doc, "[Drive]", "Gear"), 5);
    EXPECT_TRUE(ApplyOptionState(f.doc, 5));
    EXPECT_EQ(f.value("Level"), 55u);

    // Conditions: the edit box needs flag 4; checking it writes nothing.
    ASSERT_TRUE(MakeInstanceCurrent(f.doc, "[Drive]", "City"));
    f.block("Hidden");
    f.doc.SetModifiedFlag(false);
    EXPECT_FALSE(ConditionsAllow(f.doc, BlockScope));
    f.value("Flags") = 4;
    EXPECT_TRUE(ConditionsAllow(f.doc, BlockScope));
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(OptionKindFromHeader("Combobox"), OptionKind::Other);
}

TEST(TransmissionTypeChoice, LoadedDefinitionsEntry) {
    SettingsFixture f;
    const std::vector<DefinitionChoice> choices = {
        {"a.def", "Alpha", "Fourspeed A", ""},
        {"b.def", "Beta", "Transmission Simulator", ""},
    };
    // By logical name.
    f.doc.identity().logicalName = "Beta";
    TypeMatch m = MatchTransmissionType(choices, f.doc);
    EXPECT_EQ(m.entry, 1);
    EXPECT_FALSE(m.load);
    // By the first four characters of the type, to be loaded.
    f.doc.identity().logicalName = "Other";
    f.doc.identity().transmissionType = "Tran";
    m = MatchTransmissionType(choices, f.doc);
    EXPECT_EQ(m.entry, 1);
    EXPECT_TRUE(m.load);
    // "None" (no real definition) and an empty name match nothing.
    f.doc.identity().logicalName.clear();
    f.doc.identity().transmissionType = "None";
    EXPECT_EQ(MatchTransmissionType({{"c.def", "", "Nova", ""}}, f.doc).entry, -1);
}

TEST(TransmissionTypeChoice, PicturesStayInTheApplicationDirectory) {
    SettingsFixture f;
    const std::string text = "[ApplicationID]\nLogicalName X\nDescription Two lines\\nkept\n";
    for (const char* picture : {"Pic.bmp", "../outside.bmp", "sub/Pic.bmp", "sub\\Pic.bmp"}) {
        f.doc.definition().LoadDefinitionContent(text + "DisplayPic " + picture + "\n");
        ASSERT_TRUE(f.doc.definition().FindSection("[ApplicationID]"));
        const InstanceDetails details = ReadInstanceDetails(f.doc);
        EXPECT_EQ(details.description, "Two lines\\nkept");
        if (std::string(picture) == "Pic.bmp") {
            EXPECT_EQ(details.picturePath, f.scratch.path() + "/Pic.bmp");
        } else {
            EXPECT_FALSE(details.picturePath) << picture;
            EXPECT_TRUE(details.pictureRefused) << picture;
        }
    }
}

TEST(SettingsSearch, WordsOfLabelsAndHelpTexts) {
    SettingsFixture f;
    const std::vector<SettingsSearchPage> pages = {
        {"[ApplicationID]", "", "Transmission Type", "Scroll through the list", true},
        {"", "", std::string(70, ' '), "", false},
        {"[Drive]", "Highway", "Drive", "", false},
        {"[Drive]", "", "Drive", "", false},
    };
    f.doc.definition().FindSection("[Plain]");
    const DefinitionText::ReaderPosition before = f.doc.definition().readerPosition();

    // A word of a help text, any case; the instance each page shows.
    std::vector<SettingMatch> found = FindSettings(f.doc, pages, "teeth");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].page, 2);
    EXPECT_EQ(found[0].logicalName, "Calc");
    // Every word must occur; master combos match by title and help.
    found = FindSettings(f.doc, pages, "shift FIRM");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].page, 3);
    EXPECT_EQ(found[0].label, "Shift firmness:");
    found = FindSettings(f.doc, pages, "cycle");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].master);
    EXPECT_EQ(FindSettings(f.doc, pages, "scroll").front().page, 0);
    EXPECT_TRUE(FindSettings(f.doc, pages, "  ").empty());
    EXPECT_TRUE(FindSettings(f.doc, pages, "firm nowhere").empty());
    EXPECT_EQ(f.doc.definition().readerPosition().sectionStart, before.sectionStart);
}

TEST(SettingsUndo, ADefinitionChangeIsUndoneWithItsLayoutAndFormulas) {
    ScratchDir app;
    const std::string product = app.path() + "/PID4/5";
    std::filesystem::create_directories(product);
    TestLayout other;
    other.totalBlockSize = 128;
    const std::string chosen =
        "[ApplicationID]\nLogicalName Pick\nTransmissionType Picked Box\nProdName P\n" +
        testDefinition("Gain I8 1:0 Def:42\nStoreFormulae:\nI@Gain = 1\n", other);
    std::ofstream(product + "/pick.def") << chosen;
    DocFixture f(app.path());
    const CalibrationState before = CalibrationState::Capture(f.doc);

    const std::vector<DefinitionChoice> choices = ListDefinitionFiles(f.doc.productDirectory());
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_TRUE(LoadChosenDefinition(f.doc, choices[0]));
    EXPECT_EQ(f.value("Gain"), 42u); // a new calibration takes the "Def" values
    EXPECT_EQ(f.doc.variables().layout().totalBlockSize, 128);

    const CalibrationChange change =
        CalibrationChange::Between(before, CalibrationState::Capture(f.doc));
    EXPECT_TRUE(change.needsRebuild());
    change.Apply(f.doc, false);
    EXPECT_EQ(f.doc.identity().transmissionType, "None");
    EXPECT_TRUE(f.doc.definition().text().empty());
    EXPECT_EQ(f.doc.variables().layout(), before.declared.layout);
    EXPECT_EQ(f.doc.variables().storeFormulas(), before.declared.storeFormulas);
    change.Apply(f.doc, true);
    EXPECT_EQ(f.doc.identity().logicalName, "Pick");
    EXPECT_EQ(f.doc.variables().layout().totalBlockSize, 128);
    EXPECT_EQ(f.value("Gain"), 42u);
}
