// The definition-driven controls as widgets, offscreen: keys, wheel and focus of the edit box,
// push-button actions and their message boxes, text box, colour-state button, labels, and the
// help registry's tool tips, status prompts and F1 help through the application's filter.
// Screenshots go to <build>/test-output/controls/.

#include "base/inifile.h"
#include "controls/controlhelp.h"
#include "controls/controlhelpregistry.h"
#include "controls/dynamicbutton.h"
#include "controls/dynamiccolorstatebtn.h"
#include "controls/dynamiccombobox.h"
#include "controls/dynamicedit.h"
#include "controls/dynamicstatic.h"
#include "controls/dynamictext.h"
#include "controls/qtprogramstarter.h"
#include "document/gdxdoc.h"
#include "modalwatch.h"
#include "shell/qtnotifier.h"
#include "support/controlfakes.h"

#include <QButtonGroup>
#include <QDir>
#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Creates the directory on each call. mkpath also succeeds when it already exists, so tests can
// run alone or in any order and still save their pictures.
QString outputPath(const QString& name) {
    const QString dir =
        QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/controls")).absolutePath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Two of these blocks carry the arithmetic the tests rely on. AmbientEdit shows (x-40)*1.8+32 of
// the stored byte, and its MinValue and MaxValue are in stored units: 0 to 100 stored reads as -40
// to 140 on screen. Calc computes Teeth/4, so the default 40 gives 10, inside its 1 to 20.
// Changing a default, formula or limit here changes the expected texts below.
const char* Definition = R"([Declarations]
$TotalBlockSize 64
$DynamicBlockSize 32
$NumDynamicTableCells 10
$NumDynamicTableEntries 2
$DynamicBlockStart 32
$DynamicBlockLayout 0
$DynamicInterpolation 1
$StaticBlockSize 16
$StaticBlockStart 16
$NVMType 0
AmbientTemp I8 1:0 Def:60
Teeth I8 1:1 Def:40
Comment STR 1:AUTO Def:Hello
[Page]
LogicalName Inst
UserOption EditBox {
LogicalName AmbientEdit
DisplayName Outside temperature (F):
DisplayFormula %.0f = (x-40)*1.8+32
StoreFormula I@AmbientTemp = (x-32)/1.8+40
MinValue 0
MaxValue 100
HelpText Starting temperature\nof the fluid.
}
UserOption EditBox {
LogicalName StepEdit
DisplayFormula %.1f = x
MinValue 0
MaxValue 50
DeltaIncrement 0.5
DefValue 7
}
UserOption PushButton {
LogicalName Late
DisplayName &Late target
TargetLName LateEdit
ActionFormula %.1f = 1
}
UserOption PushButton {
LogicalName Calc
DisplayName Calculate
TargetLName StepEdit
ActionFormula %.1f = I:Teeth:/4
MinValue 1
MaxValue 20
}
UserOption PushButton {
LogicalName Manual
DisplayName Manual
Execute MANUAL.RTF
}
UserOption TextBox {
LogicalName CommentBox
TargetVar Comment
}
)";

class Window : public QWidget {
public:
    Window() { resize(420, 260); }
};

} // namespace

// Qt Test calls init() and cleanup() around each test function, so the document, page, sink,
// window and filter are new every time. The directory, notifier, help viewer, program starter and
// modal watch live as long as the whole class. Of these only the watch's lists are emptied between
// tests, so a count on the other recorders also includes what earlier tests left there.
class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        settings_ = std::make_unique<IniFile>(dir_.filePath(QStringLiteral("T.INI")).toStdString());
        doc_ = std::make_unique<CGDXDoc>(notifier_, *settings_, dir_.path().toStdString());
        // The variables must be declared before a control binds, since formulas such as
        // I@AmbientTemp and targets such as Comment refer to them by name.
        QVERIFY(doc_->definition().LoadDefinitionContent(Definition));
        QVERIFY(doc_->ParseDeclarations(1));
        page_ = std::make_unique<FakePage>();
        sink_ = std::make_unique<RecordingChangeSink>(*doc_);
        // The page gets plain pointers and owns none of the three. The sink is rebuilt for each
        // test, so this must follow its creation.
        page_->seams = {sink_.get(), &help_, &programs_};
        window_ = std::make_unique<Window>();
        filter_ = std::make_unique<ControlHelpFilter>(notifier_);
        // Installed on the application, the filter sees the events of every widget, including
        // those in the separate main window of the help test.
        qApp->installEventFilter(filter_.get());
    }
    // Teardown runs against the direction of use. The window goes first among the users of the
    // page, because it deletes the controls, which were built with a pointer to the page; the sink
    // goes before the document it refers to. The check for unexpected boxes comes after the resets
    // because a failing QVERIFY2 returns at once and would skip them.
    void cleanup() {
        filter_.reset();
        window_.reset();
        sink_.reset();
        page_.reset();
        doc_.reset();
        QVERIFY2(watch_.unexpected.isEmpty(), qPrintable(watch_.unexpected.join('\n')));
        watch_.unexpected.clear();
        // Tests compare the whole list of seen boxes or its size, so each must start with an empty
        // one.
        watch_.seen.clear();
    }

    void editBoxKeysWheelAndFocus();
    void pushButtonsRunTheirActions();
    void textBoxStoresEveryChange();
    void colourStateCyclesAndLabelKeepsAnUnchangedText();
    void buttonKindsAndLabelsDrawAndClick();
    void helpRegistryAnswersToolTipsStatusAndF1();
    void programStarterStartsWithoutAShell();

private:
    // Leaves the definition positioned on the named block of [Page]; the ReadEntry calls with
    // BlockScope that follow depend on that position, so nothing may move it in between. A failing
    // QVERIFY here marks the test as failed but returns only from this helper, not from its
    // caller.
    void at(const char* name) {
        QVERIFY(doc_->definition().FindSection("[Page]"));
        QVERIFY(doc_->definition().FindBlockByLogicalName("UserOption", name));
    }
    // Does for one edit box what a page would do: names the model, positions the definition, sets
    // the label, binds, then registers the model with the page. The window owns the widget, and
    // the page keeps only a pointer to the model inside it, so a box made here must not be deleted
    // before the window.
    CDynamicEdit* edit(const char* name, QRect geometry) {
        auto* e = new CDynamicEdit(page_.get(), window_.get());
        e->model().logicalName = name;
        e->setGeometry(geometry);
        at(name);
        std::string label;
        doc_->definition().ReadEntry("DisplayName", label, BlockScope, "");
        e->model().label = label; // as the page sets it
        e->Bind(*doc_);
        page_->edits.push_back(&e->model());
        return e;
    }
    // Unlike edit(), this passes no logical name to the control: Bind gets just the kind and the
    // document, so the block selected by at() has to be the current one.
    CDynamicButton* button(const char* name, QRect geometry) {
        at(name);
        std::string caption;
        doc_->definition().ReadEntry("DisplayName", caption, BlockScope, "");
        auto* b = new CDynamicButton(QString::fromStdString(caption), PushButton, page_.get(),
                                     window_.get());
        b->setGeometry(geometry);
        b->Bind(PushButton, doc_.get());
        return b;
    }
    // Gives the stored number, not the displayed one: AmbientTemp is 60 here while its edit box
    // shows 68.
    std::uint32_t value(const char* name) { return doc_->ResolveInteger(name).get(); }
    // Builds the event by hand because QTest::keyClick cannot set a repeat count. It goes straight
    // to the widget, so the widget need not have the focus, and its empty text means no character
    // is typed.
    static void sendKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers, int repeat = 1) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), false,
                        static_cast<quint16>(repeat));
        QCoreApplication::sendEvent(w, &press);
    }
    // The delta is in eighths of a degree, so 120 is one notch of a common mouse wheel. The pixel
    // delta stays null, which leaves the angle as the sole source of movement.
    static void wheel(QWidget* w, int delta) {
        const QPointF at(5, 5);
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &event);
    }

    QTemporaryDir dir_;
    QtNotifier notifier_;
    // Survives cleanup() and is replaced in the next init(), when the document that was given a
    // reference to it is already gone. The file T.INI itself stays in the shared directory.
    std::unique_ptr<IniFile> settings_;
    std::unique_ptr<CGDXDoc> doc_;
    std::unique_ptr<FakePage> page_;
    std::unique_ptr<RecordingChangeSink> sink_;
    RecordingHelpViewer help_;
    FakeProgramStarter programs_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<ControlHelpFilter> filter_;
    ModalWatch watch_;
};

void ControlsTest::editBoxKeysWheelAndFocus() {
    CDynamicEdit* ambient = edit("AmbientEdit", {10, 10, 140, 20});
    CDynamicEdit* step = edit("StepEdit", {10, 40, 140, 20});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(ambient->text(), QStringLiteral("68")); // 60 stored: (60-40)*1.8+32
    QCOMPARE(ambient->maxLength(), 70);

    // Typing changes nothing; Enter commits through the store formula and is not inserted.
    ambient->setFocus();
    ambient->selectAll();
    QTest::keyClicks(ambient, QStringLiteral("212"));
    QCOMPARE(value("AmbientTemp"), 60u);
    // 212 F is 140 stored, above MaxValue 100: refused with a message, the old value stays.
    watch_.click(QStringLiteral("OK"));
    // The answer had to be queued before this key: the box opens and closes inside the key click,
    // and the next line already reads what it said.
    QTest::keyClick(ambient, Qt::Key_Return);
    // The limits appear in display units: stored 0 becomes (0-40)*1.8+32 = -40 and stored 100
    // becomes 140. The colon that ends DisplayName is missing from both the caption and the text.
    QCOMPARE(watch_.seen, QStringList{QStringLiteral(
                              "Outside temperature (F) | 212 is outside the range of Outside "
                              "temperature (F).\n\nOutside temperature (F) takes a number "
                              "from -40 to 140.")});
    QCOMPARE(value("AmbientTemp"), 60u);
    QCOMPARE(ambient->text(), QStringLiteral("68"));
    window_->activateWindow(); // the box took the activation
    // Activation arrives asynchronously, and setFocus() takes effect only in an active window, so
    // typing must wait for it.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    ambient->setFocus();
    ambient->selectAll();
    QTest::keyClicks(ambient, QStringLiteral("140"));
    QTest::keyClick(ambient, Qt::Key_Return);
    // (140-32)/1.8+40 is exactly 100, so the upper limit itself is accepted.
    QCOMPARE(value("AmbientTemp"), 100u);
    QCOMPARE(ambient->text(), QStringLiteral("140"));
    // A blank commits too and is swallowed.
    ambient->selectAll();
    QTest::keyClicks(ambient, QStringLiteral("50"));
    QTest::keyClick(ambient, Qt::Key_Space);
    // 50 is the one value that reads the same on both sides: (50-32)/1.8+40 = 50. The unchanged
    // text below therefore also shows that the blank was not added to it.
    QCOMPARE(value("AmbientTemp"), 50u);
    QCOMPARE(ambient->text(), QStringLiteral("50"));

    // Shift+Up with a repeat count of 2 and DeltaIncrement 0.5 adds 5.
    sendKey(step, Qt::Key_Up, Qt::ShiftModifier, 2);
    // The start is DefValue 7, so 7.0 + 5 = 12.0. Shift makes each repeat worth five increments,
    // while the plain Down that follows takes off a single 0.5.
    QCOMPARE(step->text(), QStringLiteral("12.0"));
    sendKey(step, Qt::Key_Down, Qt::NoModifier);
    QCOMPARE(step->text(), QStringLiteral("11.5"));
    // Wheel deltas 60 + 60 make one step, -240 two steps down.
    wheel(step, 60);
    // Half a notch moves nothing but is remembered; the next 60 completes 120 and adds one
    // increment of 0.5.
    QCOMPARE(step->text(), QStringLiteral("11.5"));
    wheel(step, 60);
    QCOMPARE(step->text(), QStringLiteral("12.0"));
    wheel(step, -240);
    QCOMPARE(step->text(), QStringLiteral("11.0"));

    // Leaving a box commits what was typed.
    step->setFocus();
    step->selectAll();
    QTest::keyClicks(step, QStringLiteral("3"));
    // Moving the focus away is the commit here; no Enter is sent to the box.
    ambient->setFocus();
    // StepEdit has no StoreFormula, so no document variable shows the commit and the model's own
    // value is read instead.
    QCOMPARE(step->model().value(), 3.0f);
    QVERIFY(window_->grab().save(outputPath(QStringLiteral("edit-boxes.png"))));

    // Every user change went through the seam.
    QVERIFY(sink_->infos.size() >= 7u);
    // The seven are the two ambient commits, Up, Down, the completed wheel notch, the turn back
    // and the commit on leaving. The refused 212 is not among them, and the check is a lower
    // bound, so a step that reports more than once still passes.
    for (const ControlChangeInfo& info : sink_->infos)
        QCOMPARE(QString::fromStdString(info.owner), QStringLiteral("[Page]"));
}

// Covers the three outcomes of a push button: a formula written into another control, a message
// when no target is found, and a program start.
void ControlsTest::pushButtonsRunTheirActions() {
    CDynamicEdit* step = edit("StepEdit", {10, 10, 140, 20});
    CDynamicButton* late = button("Late", {10, 40, 140, 25});
    edit("AmbientEdit", {10, 70, 140, 20});
    CDynamicButton* calc = button("Calc", {160, 10, 140, 25});
    CDynamicButton* manual = button("Manual", {160, 40, 140, 25});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    QTest::mouseClick(calc, Qt::LeftButton);
    // 40/4 = 10, formatted with one decimal. The value lands in the edit box named by TargetLName.
    QCOMPARE(step->text(), QStringLiteral("10.0"));

    // Its target comes after it in the section: the no-target message.
    watch_.click(QStringLiteral("OK"));
    QTest::mouseClick(late, Qt::LeftButton);
    // A count of one also shows that the Calc click raised no box.
    QCOMPARE(watch_.seen.size(), 1);
    // The ampersand in "&Late target" marks the keyboard shortcut and does not appear in the
    // caption.
    QCOMPARE(watch_.seen.last(), QStringLiteral("Late target | ") +
                                     QString::fromLatin1(DynamicButtonModel::NoTargetText));

    // An upper-case .RTF is started as a program, not shown as help.
    QTest::mouseClick(manual, Qt::LeftButton);
    // The fake starter is not emptied between tests, so this count holds only while no other test
    // starts a program through it.
    QCOMPARE(programs_.started.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(programs_.started[0]).endsWith(QStringLiteral("/MANUAL.RTF")));
    QVERIFY(help_.shown.empty());
    QVERIFY(window_->grab().save(outputPath(QStringLiteral("push-buttons.png"))));
}

// The box stores into the string variable on every keystroke, without the Enter or loss of focus
// that an edit box waits for.
void ControlsTest::textBoxStoresEveryChange() {
    auto* text = new CDynamicText(page_.get(), window_.get());
    text->setGeometry(10, 10, 300, 100);
    text->model().logicalName = "CommentBox";
    at("CommentBox");
    text->Bind(*doc_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(text->toPlainText(), QStringLiteral("Hello"));
    QVERIFY(sink_->infos.empty()); // showing the bound text is no change

    text->setFocus();
    // The typed text must follow "Hello", so the cursor is placed at the end first.
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("there"));
    // ResolveString gives a row index, and the current text sits in that row's name field. The
    // line break is stored as a carriage return and line feed, though a single Return key was
    // pressed.
    const int row = doc_->ResolveString("Comment");
    QCOMPARE(QString::fromStdString(doc_->variables().row(static_cast<std::size_t>(row)).name),
             QStringLiteral("Hello\r\nthere"));
    QVERIFY(doc_->IsModified());
    // One change per key: the Return and the five letters of "there".
    QCOMPARE(sink_->infos.size(), std::size_t{6});
    QCOMPARE(sink_->infos.back().kind, ControlChangeKind::TextChange);
}

void ControlsTest::colourStateCyclesAndLabelKeepsAnUnchangedText() {
    auto* state = new CDynamicColorStateBtn(QStringLiteral("Engine RPM"), 2, window_.get());
    state->setGeometry(10, 10, 150, 17);
    auto* label = new CDynamicStatic(QString(), window_.get());
    label->setGeometry(10, 40, 200, 17);
    label->setName(QStringLiteral("Turbine RPM"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    QCOMPARE(state->palette().color(QPalette::Window), QColor(0, 0, 150));
    QTest::mouseClick(state, Qt::LeftButton);
    // The button was built in state 2, so one click wraps round to 0.
    QCOMPARE(state->state(), 0);
    QCOMPARE(state->palette().color(QPalette::Window), QColor(50, 50, 50));
    // A double-click is two clicks: two steps.
    QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                       state->mapTo(window_.get(), state->rect().center()));
    // From 0 through 1 to 2. If the second press of the double-click were dropped, the state would
    // stop at 1.
    QCOMPARE(state->state(), 2);

    label->SetValueText(QStringLiteral("2086"));
    QCOMPARE(label->text(), QStringLiteral(" Turbine RPM: 2086"));
    // An unchanged value leaves the text alone: no repaint is asked for.
    QTest::qWait(50);
    // Counts requests to repaint and paints themselves, and returns false so that the label still
    // receives them.
    struct Counter : QObject {
        int updates = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            updates += e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Installed only after the wait above has let the paint for the first 2086 go by; otherwise
    // that paint would be counted.
    label->installEventFilter(&counter);
    label->SetValueText(QStringLiteral("2086"));
    // Repaints are delivered through the event loop, so without this wait the count would be zero
    // whether or not one had been asked for.
    QTest::qWait(50);
    QCOMPARE(counter.updates, 0);
    label->SetValueText(QStringLiteral("2100"));
    QCOMPARE(label->text(), QStringLiteral(" Turbine RPM: 2100"));
    label->removeEventFilter(&counter);
}

void ControlsTest::buttonKindsAndLabelsDrawAndClick() {
    // These captions have no block in the definition, so at() is not called. The index is what the
    // page later reports as the first number of OnOptionButtonChanged.
    auto make = [&](const char* caption, int kind, QRect geometry, int index) {
        auto* b =
            new CDynamicButton(QString::fromLatin1(caption), kind, page_.get(), window_.get());
        b->setGeometry(geometry);
        b->model().index = index;
        b->Bind(kind, doc_.get());
        return b;
    };
    CDynamicButton* check = make("Tap shift the laps", CheckBox, {10, 10, 330, 20}, 0);
    // Radio items first, then their group box, as a page creates them.
    CDynamicButton* metric = make("Metric", RadioItem, {25, 60, 300, 20}, 1);
    CDynamicButton* imperial = make("Imperial", RadioItem, {25, 85, 300, 20}, 2);
    // Qt stacks a later sibling above earlier ones, so a group box created last would normally
    // cover the radio items and take their clicks.
    make("Units", GroupBox, {10, 40, 330, 75}, 3);
    QButtonGroup group;
    group.addButton(metric);
    group.addButton(imperial);
    // Checking by code is not reported to the page: the calls compared below contain no entry for
    // index 1.
    metric->setChecked(true);

    auto* legend = new CDynamicStatic(QStringLiteral("Shift 1-2 light throttle"), window_.get());
    legend->setGeometry(28, 125, 200, 20);
    legend->setOwnerDraw(true);
    legend->setColourMode(1);
    legend->setTextColour(0x000000);
    // Colours are given with red in the lowest byte: 0x0000FF is the pure red that the pixel check
    // at the end expects, and 0x008000 below is green.
    legend->setBackgroundColour(0x0000FF);
    legend->setUnderline(0x12000, 3);
    legend->setAssociatedButton(check);
    auto* coloured = new CDynamicStatic(QStringLiteral("Control button"), window_.get());
    coloured->setGeometry(28, 150, 200, 20);
    coloured->setColourMode(1);
    coloured->setTextColour(0xFFFFFF);
    coloured->setBackgroundColour(0x800000);
    coloured->setAlignment(Qt::AlignCenter);
    auto* grey = new CDynamicStatic(QStringLiteral("greyed while disabled"), window_.get());
    grey->setGeometry(28, 175, 200, 20);
    grey->setColourMode(1);
    grey->setTextColour(0xFFFFFF);
    grey->setGreyWhenDisabled(true, 0x008000);
    grey->setEnabled(false);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    // The group box lies below its items and takes no clicks.
    QTest::mouseClick(imperial, Qt::LeftButton);
    QVERIFY(imperial->isChecked() && !metric->isChecked());
    // A second click on the chosen radio item leaves it checked but is still reported, which is
    // why (2,1) appears twice in the list.
    QTest::mouseClick(imperial, Qt::LeftButton);
    QVERIFY(imperial->isChecked());
    // A click on the legend label toggles its check box.
    QTest::mouseClick(legend, Qt::LeftButton);
    QVERIFY(check->isChecked());
    QCOMPARE(page_->calls,
             (std::vector<std::string>{"OnOptionButtonChanged(2,1)", "OnOptionButtonChanged(2,1)",
                                       "OnOptionButtonChanged(0,1)"}));
    legend->DrawFocusFrame(true);
    QCOMPARE(grey->palette().color(QPalette::Window), QColor(0x96, 0x96, 0x96));
    grey->setEnabled(true);
    QCOMPARE(grey->palette().color(QPalette::Window), QColor(0, 0x80, 0));
    // Disabled again so that the picture shows the grey state.
    grey->setEnabled(false);

    // The pixel test below reads the image at widget coordinates, x 28+50 = 78 and y 125+20-5 =
    // 140, which matches only at a device pixel ratio of 1.
    const QImage shot = window_->grab().toImage();
    QVERIFY(shot.save(outputPath(QStringLiteral("buttons-and-labels.png"))));
    // The underline in the background colour under the owner-drawn text.
    QCOMPARE(shot.pixelColor(legend->x() + 50, legend->y() + legend->height() - 5),
             QColor(255, 0, 0));
}

// Uses its own main window because status prompts need a status bar. The edit box is built by hand
// rather than with edit(), since it is deleted before the test ends and the page would be left
// with a pointer to its model.
void ControlsTest::helpRegistryAnswersToolTipsStatusAndF1() {
    QMainWindow frame;
    auto* holder = new QWidget(&frame);
    frame.setCentralWidget(holder);
    // The first call creates the bar.
    frame.statusBar();
    frame.resize(400, 200);
    auto* e = new CDynamicEdit(page_.get(), holder);
    e->setGeometry(10, 10, 140, 20);
    at("AmbientEdit");
    e->Bind(*doc_);
    std::string helpText;
    doc_->definition().ReadEntry("HelpText", helpText, BlockScope, "");
    // The three texts are, in order, the F1 help, the status prompt and the tool tip; each is
    // checked on its own below.
    e->help().setTexts(QString::fromStdString(helpText), QStringLiteral("The outside temperature"),
                       QStringLiteral("Outside temperature"));
    auto* quiet = new CDynamicStatic(QStringLiteral("label"), holder);
    quiet->setGeometry(10, 40, 140, 20);
    quiet->help().setHelpText(QString());
    quiet->setFocusPolicy(Qt::StrongFocus);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(ControlHelpRegistry::IsControlId(e->controlId()));
    QVERIFY(e->controlId() != quiet->controlId());

    // Tool tip and status prompt from the registry.
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
    // Sent directly to the control, yet it still passes the application's filter first, so the
    // real mouse position plays no part.
    QCoreApplication::sendEvent(e, &tip);
    QVERIFY(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    QCOMPARE(QToolTip::text(), QStringLiteral("Outside temperature"));
    QToolTip::hideText();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(e, &enter);
    QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("The outside temperature"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(e, &leave);
    QCOMPARE(frame.statusBar()->currentMessage(), QString());

    // F1 shows the help text with its line break; an empty help text shows nothing.
    e->setFocus();
    watch_.click(QStringLiteral("OK"));
    QTest::keyClick(e, Qt::Key_F1);
    // Definition is a raw string, so HelpText holds a backslash and an n; by the time the box
    // opens they have become a real line break.
    QCOMPARE(watch_.seen, QStringList{QStringLiteral("Norvane Torquill | Starting temperature\n"
                                                     "of the fluid.")});
    quiet->setFocus();
    QTest::keyClick(quiet, Qt::Key_F1);
    // Gives a late box time to appear before the count is compared.
    QTest::qWait(100);
    QCOMPARE(watch_.seen.size(), 1);

    // Releasing the id with the control drops its texts.
    const int id = e->controlId();
    // The id was read beforehand because the control is gone after this. Deleting it also takes it
    // out of its parent's children, so the frame will not delete it again.
    delete e;
    QVERIFY(!ControlHelpRegistry::instance().InUse(id));
}

// Runs a real process through the real starter. The script writes its first argument to a file and
// then replaces itself with sleep, so the process id stays the same and the signal below reaches
// the sleeping program itself.
void ControlsTest::programStarterStartsWithoutAShell() {
    QtProgramStarter starter;
    const QString script = dir_.filePath(QStringLiteral("wait.sh"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Arguments reach the program as given: "$1" is the literal text, not a command.
    file.write("#!/bin/sh\necho \"$1\" > \"$0.out\"\nexec sleep 30\n");
    // Closing writes out the buffer and must come before the start, because Linux refuses to
    // execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto pid = starter.Start(script.toStdString(), {"$(touch injected)", ""});
    QVERIFY(pid.has_value());
    std::string error;
    QCOMPARE(starter.Query(*pid, error), ProgramStarter::Status::Running);
    // The output file proves that the script ran as far as its echo before it is ended; its name
    // is the script's own path plus .out.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(script + QStringLiteral(".out")); }, 5000));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("injected"))));
    ::kill(static_cast<pid_t>(*pid), SIGTERM);
    // The end of the process is noticed some time after the signal, so the status is polled. The
    // script would sleep for 30 seconds, far beyond this limit of 5, so only the signal can end it
    // in time.
    QVERIFY(QTest::qWaitFor(
        [&] { return starter.Query(*pid, error) == ProgramStarter::Status::Ended; }, 5000));
    // A program that does not exist gives an empty result instead of a process id.
    QVERIFY(!starter.Start(dir_.filePath(QStringLiteral("missing")).toStdString(), {}));
}

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
