// The definition-driven controls without their windows: edit boxes (targets, clamps, store
// and display formulas, keys and wheel), push buttons (action formulas, help files and
// programs), text boxes, combo boxes and the one seam every user change takes.
#include "controls/colourstate.h"
#include "controls/controltexts.h"
#include "controls/dynamicbuttonmodel.h"
#include "controls/dynamiccombomodel.h"
#include "controls/dynamiceditmodel.h"
#include "controls/dynamictextmodel.h"
#include "controls/executepath.h"
#include "support/controlfakes.h"
#include "support/docfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The expected numbers in the tests hang on these defaults. AmbientTemp 100 is shown as 140, Big
// 5000 lies above the MaxValue 1000 of BigEdit so that binding has to clamp it, and Teeth 40 makes
// Calc give 40/4 = 10.
const char* Declarations = "AmbientTemp I8 1:0 Def:100\n"
                           "Signed I32 1:4 Def:-5\n"
                           "Big I32 1:8 Def:5000\n"
                           "Axle F32 1:12 Def:3.42\n"
                           "AxleX100 I16 1:16 Def:342\n"
                           "Teeth I8 1:18 Def:40\n"
                           "Comment STR 1:AUTO Def:Hello";

// The blocks differ mainly in what they leave out. FreeEdit has no StoreFormula, so its value goes
// to the option text; AxleEdit has no DisplayName, so messages name it by LogicalName; NoEquals
// has a formula without a display format. The LogicalName of the page itself, Inst, comes back as
// the instance in the change records.
const char* Page = R"([Page]
LogicalName Inst
UserOption EditBox {
LogicalName AmbientEdit
DisplayName Outside temperature (F):
DisplayFormula %.0f = (x-40)*1.8+32
StoreFormula I@AmbientTemp = (x-32)/1.8+40
MinValue 0
MaxValue 100
DefValue 65
}
UserOption EditBox {
LogicalName FreeEdit
DisplayFormula %.1f = x
MinValue 0
MaxValue 50
DeltaIncrement 0.5
DefValue 7
}
UserOption EditBox {
LogicalName BigEdit
StoreFormula I@Big = x
MaxValue 1000
GlobalInfluence 10
}
UserOption EditBox {
LogicalName AxleEdit
DisplayFormula %.2f = x
StoreFormula F@Axle = x
StoreFormula2 I@AxleX100 = x*100
StoreFormula3 S@Signed = -x
MinValue 2
MaxValue 6.5
}
UserOption EditBox {
LogicalName HostileEdit
DisplayFormula %s%s%n = x
StoreFormula xy = x
DefValue 3
}
UserOption PushButton {
LogicalName Calc
DisplayName &Calc&ulate
TargetLName FreeEdit
ActionFormula %.1f = I:Teeth:/4
ActionFailText Needs teeth.
RangeFailFmt %.1f lies outside %.0f to %.0f.
MinValue 1
MaxValue 20
GlobalInfluence 1
}
UserOption PushButton {
LogicalName Late
DisplayName Lat&e
TargetLName LateEdit
ActionFormula %.1f = 1
}
UserOption EditBox {
LogicalName LateEdit
}
UserOption PushButton {
LogicalName NoEquals
TargetLName FreeEdit
ActionFormula I:Teeth:/4
}
UserOption PushButton {
LogicalName Unresolved
DisplayName Unresolved
TargetLName FreeEdit
ActionFormula %.1f = I:Nothing:*2
ActionFailText Needs teeth.
}
UserOption PushButton {
LogicalName Hostile
DisplayName Hostile
TargetLName FreeEdit
ActionFormula %.1f = 99
RangeFailFmt %s of %n
MinValue 1
MaxValue 20
}
UserOption PushButton {
LogicalName Nothing
DisplayName Nothing
}
UserOption TextBox {
LogicalName CommentBox
TargetVar  Comment
GlobalInfluence 1
}
UserOption TextBox {
LogicalName FreeText
}
UserOption TextBox {
LogicalName BadText
TargetVar Missing
}
)";

// A document with the test page, a fake page and recording seams.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.define(testDefinition(Declarations, {}, Page)));
        // The models reach the sink, help viewer and program starter only through the page, so the
        // seams must be set before a test sends a control any user input.
        page.seams = {&sink, &help, &programs};
    }
    // Makes the block of `name` current.
    void at(std::string_view name) {
        // A failed ASSERT leaves only this function, not the caller. With a misspelt name the test
        // is marked as failed but still goes on to bind against whatever block is current.
        ASSERT_TRUE(f.doc.definition().FindSection("[Page]"));
        ASSERT_TRUE(f.doc.definition().FindBlockByLogicalName("UserOption", name));
    }
    // An edit box bound to the block of `name`, registered with the page.
    DynamicEditModel& edit(std::string_view name) {
        // The steps have an order: the names are set and the block made current before Bind reads
        // it, and the box joins page.edits last. A push button finds its target there, so a test
        // has to create the edit box before the button that names it. The returned reference stays
        // valid when the vector grows, because the model lives on the heap.
        auto& e = edits.emplace_back(std::make_unique<DynamicEditModel>(&page));
        e->logicalName = std::string(name);
        at(name);
        std::string label;
        f.doc.definition().ReadEntry("DisplayName", label, BlockScope, "");
        e->label = label; // as the page sets it
        e->Bind(f.doc);
        page.edits.push_back(e.get());
        return *e;
    }
    // Unlike an edit box, a button is not registered with the page; it is only bound. The caption
    // keeps its ampersands here, so tests can check that messages and descriptions drop them.
    DynamicButtonModel& button(std::string_view name, int kind = PushButton) {
        auto& b = buttons.emplace_back(std::make_unique<DynamicButtonModel>(&page));
        b->logicalName = std::string(name);
        at(name);
        std::string caption;
        f.doc.definition().ReadEntry("DisplayName", caption, BlockScope, "");
        b->caption = caption;
        b->Bind(kind, &f.doc);
        return *b;
    }
    // Joins caption and text as "caption | text", so that one comparison covers both. Tests that
    // call back() on the result need at least one message to have been shown.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& m : f.notifier.messages)
            texts.push_back(m.caption + " | " + m.text);
        return texts;
    }
    // Reads the stored option value straight from the document, past the models. "(none)" tells a
    // missing entry from one that holds an empty string.
    std::string optionText(std::string_view name) {
        std::string value;
        return f.doc.ExchangeOptionText("[Page]", name, value, OptionGet) ? value : "(none)";
    }

    // The order of the members matters. The sink takes a reference to the document in f, and the
    // models hold a pointer to page, so they are declared last and destroyed first.
    DocFixture f;
    RecordingChangeSink sink{f.doc};
    RecordingHelpViewer help;
    FakeProgramStarter programs;
    FakePage page;
    std::vector<std::unique_ptr<DynamicEditModel>> edits;
    std::vector<std::unique_ptr<DynamicButtonModel>> buttons;
};

// The box shows 7 through its format "%.1f" as "7.0", while the option text holds the plain number
// "7". Display precision therefore does not leak into what is stored.
TEST_F(Controls, EditWithoutTargetKeepsItsValueInTheOptionText) {
    DynamicEditModel& e = edit("FreeEdit");
    EXPECT_TRUE(e.keepsOptionValue());
    EXPECT_EQ(e.text(), "7.0");
    EXPECT_EQ(optionText("FreeEdit"), "7");

    // Setting the text only stands for typing; the document changes when Enter commits it.
    e.setTextFromView("12.5");
    e.OnKey(DynamicEditModel::Key::Enter, 1, false);
    EXPECT_EQ(optionText("FreeEdit"), "12.5");
    EXPECT_TRUE(f.doc.IsModified());

    // The page is rebuilt: the new box starts from the option value, not DefValue.
    page.edits.clear();
    // Clearing page.edits drops plain pointers only; the old model lives on in edits, so e does
    // not dangle. DefValue would have given "7.0" here.
    EXPECT_EQ(edit("FreeEdit").text(), "12.5");
    // A target name of fewer than 3 characters counts as absent too.
    EXPECT_TRUE(edit("HostileEdit").keepsOptionValue());
}

TEST_F(Controls, BuildingClampsTheBoundVariableAndWritesItBack) {
    // The variable is set and the flag and call list are cleared before the box is built, so that
    // whatever is recorded afterwards comes from building alone.
    f.value("Big") = 5000;
    f.doc.SetModifiedFlag(false);
    f.hooks.calls.clear();
    DynamicEditModel& e = edit("BigEdit");
    EXPECT_EQ(e.value(), 1000.0f);
    EXPECT_EQ(f.value("Big"), 1000u);
    EXPECT_EQ(e.text(), "1000.00"); // the default display formula "%#.2f = x"
    // Building refreshes the views (GlobalInfluence 2: full) but asks for no page rebuild.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"RefreshViews(full)"}));
    EXPECT_TRUE(page.calls.empty());
    EXPECT_TRUE(sink.infos.empty()); // building is no user change
}

// Follows one box through accepted, out-of-range and unreadable input, with Enter, Space and loss
// of focus each used as a way to commit.
TEST_F(Controls, EnterCommitsTheTypedNumberThroughTheStoreFormula) {
    DynamicEditModel& e = edit("AmbientEdit");
    EXPECT_EQ(e.value(), 100.0f); // from the variable, DefValue 65 replaced
    EXPECT_EQ(e.text(), "140");   // (100-40)*1.8+32
    // Changes the variable behind the back of the box, which still holds 100. The commit below has
    // to overwrite it with 50.
    f.value("AmbientTemp") = 60;
    f.doc.SetModifiedFlag(false);

    // 50 F: (50-32)/1.8+40 = 50, stored rounded; shown through the display formula.
    e.setTextFromView("50");
    EXPECT_TRUE(e.OnKey(DynamicEditModel::Key::Enter, 1, false));
    EXPECT_EQ(f.value("AmbientTemp"), 50u);
    EXPECT_EQ(e.text(), "50");
    EXPECT_TRUE(f.doc.IsModified());

    // 300 F gives 188.9, above MaxValue 100: refused with the range in display units, the
    // value stays.
    f.doc.SetModifiedFlag(false);
    e.setTextFromView("300");
    EXPECT_TRUE(e.OnKey(DynamicEditModel::Key::Space, 1, false));
    EXPECT_EQ(f.value("AmbientTemp"), 50u);
    EXPECT_EQ(e.text(), "50");
    // The limits in the message are MinValue and MaxValue put through the display formula:
    // (0-40)*1.8+32 = -40 and (100-40)*1.8+32 = 140. The colon that ends DisplayName is left off.
    EXPECT_EQ(messages().back(),
              "Outside temperature (F) | 300 is outside the range of Outside temperature (F).\n\n"
              "Outside temperature (F) takes a number from -40 to 140.");
    // The top end as the box shows it is in range.
    e.setTextFromView("140");
    e.OnFocusLost();
    EXPECT_EQ(f.value("AmbientTemp"), 100u);
    EXPECT_EQ(e.text(), "140");

    // Not a number: nothing changes, the value is shown again.
    f.doc.SetModifiedFlag(false);
    e.setTextFromView("warm");
    e.OnFocusLost();
    EXPECT_EQ(f.value("AmbientTemp"), 100u);
    EXPECT_EQ(e.text(), "140");
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(messages().back(), "Outside temperature (F) | \"warm\" is not a number.\n\n"
                                 "Outside temperature (F) takes a number from -40 to 140.");
}

// Numbers as people type them: either decimal separator and blanks around; anything else, or
// a number outside MinValue..MaxValue, is refused and the old value stays.
TEST_F(Controls, TypedNumbersTakeEitherDecimalSeparatorAndRefuseTheRest) {
    DynamicEditModel& e = edit("AxleEdit"); // 2 .. 6.5, "%.2f"
    struct Case {
        const char* typed;
        float value; // after the commit
        const char* shown;
        bool refused;
    };
    // The rows depend on their order, because one box runs through them all. A refused row expects
    // the value of the last accepted one: "3.7x" leaves the 2.5 that " 2.5 " stored, and the empty
    // text leaves 6.5.
    const Case cases[] = {
        {"3,73", 3.73f, "3.73", false}, {" 2.5 ", 2.5f, "2.50", false},
        {"3.7x", 2.5f, "2.50", true},   {"3,7,3", 2.5f, "2.50", true},
        {"7", 2.5f, "2.50", true},      {"6.5", 6.5f, "6.50", false},
        {"", 6.5f, "6.50", true},       {"4e0", 4.0f, "4.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Counting the messages around the commit shows that a refusal gives exactly one and an
        // accepted number gives none.
        const std::size_t before = f.notifier.messages.size();
        e.setTextFromView(c.typed);
        e.OnKey(DynamicEditModel::Key::Enter, 1, false);
        EXPECT_FLOAT_EQ(e.value(), c.value);
        EXPECT_EQ(e.text(), c.shown);
        EXPECT_EQ(f.notifier.messages.size(), before + (c.refused ? 1 : 0));
        if (c.refused) {
            // This box has no label, so the message falls back on its logical name. The limits
            // carry two decimals from its display format "%.2f".
            EXPECT_NE(messages().back().find("AxleEdit takes a number from 2.00 to 6.50."),
                      std::string::npos);
        }
    }
}

TEST_F(Controls, TargetsOfEveryTypeAreWrittenOnStore) {
    DynamicEditModel& e = edit("AxleEdit");
    // The starting value is the default of Axle, the target of the first StoreFormula; the block
    // has no DefValue.
    EXPECT_FLOAT_EQ(e.value(), 3.42f);
    e.setTextFromView("4.11");
    e.OnKey(DynamicEditModel::Key::Enter, 1, false);
    // A float variable is kept as its bit pattern in an unsigned slot, so it has to be read back
    // with bit_cast. A numeric conversion would give a meaningless large number.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(f.value("Axle")), 4.11f);
    EXPECT_EQ(f.value("AxleX100"), 411u);
    EXPECT_EQ(static_cast<std::int32_t>(f.value("Signed")), -3); // -4.11 + 0.5 towards zero
    EXPECT_EQ(e.text(), "4.11");
}

TEST_F(Controls, ArrowKeysAndWheelStepByDeltaIncrement) {
    DynamicEditModel& e = edit("FreeEdit");
    // Shift+Up with a repeat count of 2: 2 x 5 steps of 0.5.
    e.OnKey(DynamicEditModel::Key::Up, 2, true);
    EXPECT_FLOAT_EQ(e.value(), 12.0f);
    e.OnKey(DynamicEditModel::Key::Down, 1, false);
    EXPECT_FLOAT_EQ(e.value(), 11.5f);
    EXPECT_EQ(e.text(), "11.5");

    // Two wheel deltas of 60 make one step; -240 two steps down.
    e.OnWheel(60);
    EXPECT_FLOAT_EQ(e.value(), 11.5f);
    EXPECT_EQ(e.wheelAccumulator(), 60);
    e.OnWheel(60);
    EXPECT_FLOAT_EQ(e.value(), 12.0f);
    EXPECT_EQ(e.wheelAccumulator(), 0);
    e.OnWheel(-240);
    EXPECT_FLOAT_EQ(e.value(), 11.0f);
    // A commit drops a partial turn.
    e.OnWheel(-100);
    e.OnFocusLost();
    EXPECT_EQ(e.wheelAccumulator(), 0);
    // Stepping stops at the limits.
    e.OnKey(DynamicEditModel::Key::Down, 30, true);
    EXPECT_FLOAT_EQ(e.value(), 0.0f);
}

TEST_F(Controls, AFormatThatDoesNotFitItsNumberShowsTheDefaultFormat) {
    // The block's format asks for strings and a write-back count where a single number is passed.
    // The DefValue 3 is therefore shown with the default two decimals.
    DynamicEditModel& e = edit("HostileEdit");
    EXPECT_EQ(e.text(), "3.00");
}

// The box starts at 1000, the default 5000 having been clamped when it was bound. The recording
// sink keeps a record and an undoable change for each user action, and the test then plays those
// changes backwards.
TEST_F(Controls, UserEditsGoThroughTheSeamAndCanBeUndone) {
    DynamicEditModel& e = edit("BigEdit");
    f.hooks.calls.clear();
    f.doc.SetModifiedFlag(false);
    e.setTextFromView("250");
    e.OnKey(DynamicEditModel::Key::Enter, 1, false);
    ASSERT_EQ(sink.infos.size(), 1u);
    const ControlChangeInfo& info = sink.infos[0];
    EXPECT_EQ(info.kind, ControlChangeKind::EditCommit);
    EXPECT_EQ(info.owner, "[Page]");
    EXPECT_EQ(info.instance, "Inst");
    EXPECT_EQ(info.logicalName, "BigEdit");
    EXPECT_EQ(info.globalInfluence, 10);
    // GlobalInfluence 10: a full view refresh and a deferred rebuild of the page's controls.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"RefreshViews(full)", "Modified"}));
    EXPECT_EQ(page.calls, (std::vector<std::string>{"RebuildOptionControls"}));

    // The block has no DeltaIncrement, so the step is 1: 250 becomes 251. Key steps are recorded
    // as a different kind from typed commits.
    e.OnKey(DynamicEditModel::Key::Up, 1, false);
    ASSERT_EQ(sink.changes.size(), 2u);
    EXPECT_EQ(sink.infos[1].kind, ControlChangeKind::EditIncrement);
    EXPECT_EQ(f.value("Big"), 251u);
    // Leaving the box commits what it shows: an empty change.
    e.OnFocusLost();
    ASSERT_EQ(sink.changes.size(), 3u);
    EXPECT_TRUE(sink.changes[2].empty());
    EXPECT_FALSE(sink.changes[1].empty());

    // Apply with false undoes and with true redoes. The changes are undone newest first: 251 to
    // 250, then 250 to 1000. It ends at the clamped 1000, not the default 5000, because the clamp
    // while building was no user change.
    sink.changes[1].Apply(f.doc, false);
    EXPECT_EQ(f.value("Big"), 250u);
    sink.changes[0].Apply(f.doc, false);
    EXPECT_EQ(f.value("Big"), 1000u);
    sink.changes[0].Apply(f.doc, true);
    EXPECT_EQ(f.value("Big"), 250u);

    // The option-values text is undone too.
    DynamicEditModel& free = edit("FreeEdit");
    free.OnKey(DynamicEditModel::Key::Up, 1, false);
    EXPECT_EQ(optionText("FreeEdit"), "7.5");
    sink.changes.back().Apply(f.doc, false);
    EXPECT_EQ(optionText("FreeEdit"), "7");
}

TEST_F(Controls, PushButtonComputesItsFormulaIntoTheTargetEdit) {
    DynamicEditModel& target = edit("FreeEdit");
    DynamicButtonModel& b = button("Calc");
    // Bind looked the target up by its logical name among the page's edit boxes.
    ASSERT_EQ(b.target(), &target);
    f.hooks.calls.clear();
    b.OnClick(false);
    EXPECT_EQ(target.text(), "10.0"); // 40 / 4
    EXPECT_EQ(optionText("FreeEdit"), "10");
    EXPECT_TRUE(f.notifier.messages.empty());
    // GlobalInfluence 1 asks for the plain view refresh, in contrast to the full one that BigEdit
    // causes.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"Modified", "RefreshViews"}));
    ASSERT_EQ(sink.infos.size(), 1u);
    EXPECT_EQ(sink.infos[0].kind, ControlChangeKind::ButtonAction);
    // The description is the caption "&Calc&ulate" without its ampersands.
    EXPECT_EQ(sink.infos[0].description, "Calculate");
    sink.changes[0].Apply(f.doc, false);
    EXPECT_EQ(optionText("FreeEdit"), "7");

    // Out of range: the formatted range message; nothing changes.
    f.value("Teeth") = 120;
    b.OnClick(false);
    EXPECT_EQ(messages().back(), "Calculate | 30.0 lies outside 1 to 20.");
    EXPECT_EQ(f.notifier.messages.back().icon, MessageIcon::Warning);
    // The box still shows 10.0 although the option text was undone to 7 above: Apply works on the
    // document and does not touch the model's text.
    EXPECT_EQ(target.text(), "10.0");
}

TEST_F(Controls, PushButtonFailuresShowTheirMessages) {
    edit("FreeEdit");
    // The target is looked up once, in Bind. LateEdit is created afterwards, so the button keeps a
    // null target and a click can only report it.
    DynamicButtonModel& late = button("Late"); // its edit box comes after it
    edit("LateEdit");
    EXPECT_EQ(late.target(), nullptr);
    late.OnClick(false);
    EXPECT_EQ(messages().back(), std::string("Late | ") + DynamicButtonModel::NoTargetText);

    button("Nothing").OnClick(false);
    EXPECT_EQ(messages().back(), std::string("Nothing | ") + DynamicButtonModel::NoTargetText);

    // The formula names a variable that is not declared, so it cannot be computed and the
    // ActionFailText of the block is shown instead of a result.
    button("Unresolved").OnClick(false);
    EXPECT_EQ(messages().back(), "Unresolved | Needs teeth.");

    // A range format that does not fit its three numbers is shown as written.
    button("Hostile").OnClick(false);
    EXPECT_EQ(messages().back(), "Hostile | %s of %n");
    // FreeEdit was registered first, so it is entry 0. None of the failed clicks has changed its
    // 7.
    EXPECT_EQ(page.edits[0]->text(), "7.0");
}

// A formula with no equals sign has no display format to split off. The click then does nothing
// and, unlike the other failures, shows no message.
TEST_F(Controls, ActionFormulaWithoutEqualsLeavesTheTargetUnchanged) {
    DynamicEditModel& target = edit("FreeEdit");
    button("NoEquals").OnClick(false);
    EXPECT_EQ(target.value(), 7.0f);
    EXPECT_EQ(target.text(), "7.0");
    EXPECT_TRUE(f.notifier.messages.empty());
}

// A push button with Execute, bound in a section of its own.
class ExecuteButton : public Controls {
protected:
    // Does not use button(), because that insists on a block in [Page]. The lookups are not
    // asserted here, so an error in the section text shows up only in the later expectations. The
    // caption is set by hand, and messages show it as "Run".
    DynamicButtonModel& execute(const std::string& name) {
        const std::string section = "[Exec]\nUserOption PushButton {\nLogicalName X\n"
                                    "DisplayName Run\nExecute " +
                                    name + "\n}\n";
        f.doc.definition().LoadDefinitionContent(section);
        f.doc.definition().FindSection("[Exec]");
        f.doc.definition().FindBlockByLogicalName("UserOption", "X");
        auto& b = buttons.emplace_back(std::make_unique<DynamicButtonModel>(&page));
        b->caption = "&Run";
        b->Bind(PushButton, &f.doc);
        return *b;
    }
    // The scratch directory of the fixture plays the part of the application directory.
    std::string inApp(const std::string& name) const {
        return (std::filesystem::path(f.scratch.path()) / name).string();
    }
};

TEST_F(ExecuteButton, LowerCaseRtfIsHelpAndEverythingElseAProgram) {
    DynamicButtonModel& rtf = execute("Guide.rtf");
    // Bind marks a button that has an Execute entry by putting ExecMarker in the range format,
    // where a formula button keeps its message text.
    EXPECT_EQ(rtf.rangeFailFmt(), DynamicButtonModel::ExecMarker);
    rtf.OnClick(false);
    EXPECT_EQ(help.shown, (std::vector<std::string>{inApp("Guide.rtf")}));
    EXPECT_TRUE(programs.started.empty());

    // The extension is compared with its case, so the same name in capitals goes to the program
    // starter and the help viewer is not called again.
    execute("GUIDE.RTF").OnClick(false);
    EXPECT_EQ(programs.started, (std::vector<std::string>{inApp("GUIDE.RTF")}));
    EXPECT_EQ(programs.lastArguments, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(help.shown.size(), 1u);
    EXPECT_TRUE(f.notifier.messages.empty());
}

TEST_F(ExecuteButton, ARunningProgramIsNotStartedTwice) {
    DynamicButtonModel& b = execute("tool");
    b.OnClick(false);
    // The first process still counts as running, so this click starts nothing.
    b.OnClick(false);
    EXPECT_EQ(programs.started.size(), 1u);
    // The fake numbers its processes from 1 in the order they were started; entry 2 below is
    // therefore the second start.
    programs.status[1] = ProgramStarter::Status::Ended;
    b.OnClick(false);
    EXPECT_EQ(programs.started.size(), 2u);
    // A status that cannot be read: the system's text, and the process is forgotten.
    programs.status[2] = ProgramStarter::Status::Unknown;
    b.OnClick(false);
    EXPECT_EQ(messages().back(), "Process Status Error: | No such process");
    EXPECT_EQ(programs.started.size(), 2u);
    // The button has let go of the unreadable process, so this click starts a third one. Had it
    // kept the process, the button would stay stuck on the error.
    b.OnClick(false);
    EXPECT_EQ(programs.started.size(), 3u);

    programs.failStart = true;
    execute("other").OnClick(false);
    EXPECT_EQ(messages().back(), std::string("Run | ") + DynamicButtonModel::ProgramFailText);
}

TEST_F(ExecuteButton, NamesLeadingOutOfTheApplicationDirectoryAreRefused) {
    // "shell" looks like a plain file name in the application directory. Only following the link
    // shows that it leads elsewhere, so a check of the text alone would let it through.
    std::filesystem::create_symlink("/bin/sh", inApp("shell"));
    // Either kind of slash is refused, and so is "x/../Guide.rtf", which would lead back into the
    // directory. The two .rtf names show that the help branch keeps the same rule as programs.
    for (const char* name : {"../tool", "sub/tool", "..\\tool", "..", "shell", "/bin/sh",
                             "../Guide.rtf", "x/../Guide.rtf"}) {
        SCOPED_TRACE(name);
        // The list is emptied for each name, so the comparison below demands exactly one message
        // per refusal.
        f.notifier.messages.clear();
        execute(name).OnClick(false);
        EXPECT_EQ(messages(), (std::vector<std::string>{std::string("Run | ") +
                                                        DynamicButtonModel::ProgramFailText}));
    }
    EXPECT_TRUE(programs.started.empty());
    EXPECT_TRUE(help.shown.empty());
    EXPECT_EQ(ExecutePathInAppDir(f.scratch.path(), "tool"), inApp("tool"));
}

TEST_F(Controls, CheckBoxesAndCombosReportToTheirPageThroughTheSeam) {
    DynamicButtonModel& check = button("Nothing", CheckBox);
    check.index = 4;
    check.OnClick(true);
    DynamicComboModel combo(&page);
    // Of the three selection changes only the last reaches the page. The first comes before the
    // combo has an index, and -1 stands for no selection. The page is told the combo's index 1,
    // not the selected row 2.
    combo.OnSelectionChanged(2); // no index among the page's combos yet
    combo.index = 1;
    combo.OnSelectionChanged(-1);
    combo.OnSelectionChanged(2);
    EXPECT_EQ(page.calls,
              (std::vector<std::string>{"OnOptionButtonChanged(4,1)", "OnOptionComboChanged(1)"}));
    ASSERT_EQ(sink.infos.size(), 2u);
    EXPECT_EQ(sink.infos[0].kind, ControlChangeKind::OptionButton);
    EXPECT_EQ(sink.infos[1].kind, ControlChangeKind::OptionCombo);
}

TEST_F(Controls, TextBoxWritesItsStringVariableOrOptionText) {
    DynamicTextModel text(&page);
    text.logicalName = "CommentBox";
    at("CommentBox");
    text.Bind(f.doc);
    EXPECT_EQ(text.targetVar(), "Comment");
    EXPECT_EQ(text.text(), "Hello");
    f.doc.SetModifiedFlag(false);
    f.hooks.calls.clear();
    text.OnTextChanged("Hello, world");
    const int row = f.doc.ResolveString("Comment");
    // The text of a string variable is held in the name field of its row, so this reads the value
    // and not an identifier.
    EXPECT_EQ(f.doc.variables().row(static_cast<std::size_t>(row)).name, "Hello, world");
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"Modified", "RefreshViews"}));
    ASSERT_EQ(sink.infos.size(), 1u);
    EXPECT_EQ(sink.infos[0].kind, ControlChangeKind::TextChange);
    sink.changes[0].Apply(f.doc, false);
    EXPECT_EQ(f.doc.variables().row(static_cast<std::size_t>(row)).name, "Hello");

    DynamicTextModel free(&page);
    free.logicalName = "FreeText";
    at("FreeText");
    free.Bind(f.doc);
    EXPECT_EQ(free.text(), "");
    free.OnTextChanged("line 1\r\nline 2");
    EXPECT_EQ(optionText("FreeText"), "line 1\r\nline 2");
    DynamicTextModel again(&page);
    again.logicalName = "FreeText";
    // Binds without calling at(), because FreeText is still the current block. The line break must
    // come back as the same two characters, \r\n, that were stored.
    again.Bind(f.doc);
    EXPECT_EQ(again.text(), "line 1\r\nline 2");

    // A TargetVar that names no string: the resolver's message, and the box takes no edits.
    DynamicTextModel bad(&page);
    at("BadText");
    bad.Bind(f.doc);
    EXPECT_FALSE(bad.bound());
    EXPECT_EQ(f.notifier.messages.size(), 1u);
    // Earlier boxes have already recorded changes, so the count is compared with its value before
    // the edit, not with zero.
    const std::size_t recorded = sink.infos.size();
    bad.OnTextChanged("x");
    EXPECT_EQ(sink.infos.size(), recorded);
}

TEST(ControlTexts, ColourStatesLabelTextsAndTargets) {
    EXPECT_EQ(ColourState::Next(0), 1);
    EXPECT_EQ(ColourState::Next(1), 2);
    EXPECT_EQ(ColourState::Next(2), 0);
    // A state outside 0 to 2 starts again at 0.
    EXPECT_EQ(ColourState::Next(7), 0);
    EXPECT_EQ(ColourState::Background(2), 0x960000u);

    EXPECT_EQ(LabelValueText("", "12"), "12");
    EXPECT_EQ(LabelValueText("Turbine RPM", "2086"), " Turbine RPM: 2086");
    const std::string longText = LabelValueText(std::string(100, 'n'), std::string(60, 'v'));
    // One leading blank, the label cut to 81 characters, ": " and the value cut to 50 characters.
    EXPECT_EQ(longText.size(), 1u + 81u + 2u + 50u);
    // Only the first 149 characters are compared. Texts that differ in character 150 count as the
    // same; a difference in character 149 is noticed.
    const std::string shown = std::string(149, 'a');
    EXPECT_TRUE(SameLabelText(shown + "x", shown + "y"));
    EXPECT_FALSE(SameLabelText(shown, std::string(148, 'a') + "b"));

    struct Case {
        const char* left;
        TargetType type;
        const char* name;
    };
    // The type letter may be in either case, and blanks around the parts are dropped. An unknown
    // letter gives None but still yields the name. Without an @ the first letter sets the type and
    // also stays in the name, as "Iname" shows.
    for (const Case& c : {Case{" I@AmbientTemp ", TargetType::Unsigned, "AmbientTemp"},
                          Case{"f@ Axle", TargetType::Float, "Axle"},
                          Case{"S@Signed", TargetType::Signed, "Signed"},
                          Case{"X@Other", TargetType::None, "Other"},
                          Case{"Iname", TargetType::Unsigned, "Iname"}}) {
        const StoreTarget t = ParseStoreTarget(c.left);
        EXPECT_EQ(t.type, c.type) << c.left;
        EXPECT_EQ(t.name, c.name) << c.left;
    }
    // An equals sign in first place leaves nothing to its left and counts as no split: left keeps
    // its old content and right receives the whole text, sign included.
    std::string left = "kept", right;
    EXPECT_FALSE(SplitAtEquals("=x", left, right));
    EXPECT_EQ(left, "kept");
    EXPECT_EQ(right, "=x");
    EXPECT_TRUE(SplitAtEquals("%.1f  = x*2 ", left, right));
    EXPECT_EQ(left, "%.1f");
    EXPECT_EQ(right, "x*2");
    // The two characters backslash and n become one line break; a backslash at the end with
    // nothing after it is kept.
    EXPECT_EQ(HelpTextWithLineBreaks("one\\ntwo\\"), "one\ntwo\\");
}

} // namespace
