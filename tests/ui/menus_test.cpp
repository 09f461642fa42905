// The main window's menus, tool bar, keys and status bar: every command in its place with its
// keys, enabled state, status prompt and tool tip; the bar toggles, the lock key indicators,
// F1, Shift+F1, F6, the data viewer's opening, and calibration files dropped on the window.

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "controls/controlhelp.h"
#include "document/gdxdoc.h"
#include "modalwatch.h"
#include "shell/historywindow.h"
#include "simulatedprogram.h"
#include "tuning/curvegridwindow.h"
#include "tuning/dynamicdialogbar.h"
#include "tuning/gdxview.h"
#include "viewer/datadisplay.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWhatsThis>
#include <QtTest>

#include <memory>

// Drives one simulated program through its real actions, key events and drop events, and compares
// what the window then shows with expected values written out here. initTestCase builds that
// program in a temporary directory and waits for its controller; the tests then run in declaration
// order on the same main window, so toggles are triggered twice and the window size is put back.
// UrlRecorder stands in for the desktop when a file URL is opened, and ModalWatch keeps track of
// dialogs, so that cleanup can fail a test that met an unexpected one. Tests of saved layouts
// start a second program on a settings file of their own.
Q_DECLARE_METATYPE(QAction*)

namespace {

// An upper limit only: qWaitFor returns as soon as its condition holds, so the full ten seconds
// pass only when no connection comes.
constexpr int ConnectMs = 10000;

// Records the URLs the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In order of arrival. The object lives as long as the test class, so a test that counts
    // entries clears the list first.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, given as the string "open" in initTestCase. A
    // rename or a changed parameter would still compile and fail only at run time.
    void open(const QUrl& url) { opened << url; }
};

// Lists all shortcuts with the primary one first, so a changed order fails as well as a changed
// key. The portable form gives the same text, such as "Ctrl+Z", on each platform and in each
// language. An action without keys gives an empty list.
QStringList keysOf(const QAction* action) {
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::PortableText);
    return keys;
}

// The texts of a menu's items in order, "-" for a separator, visible items only.
QStringList itemsOf(const QMenu* menu) {
    QStringList items;
    // Hidden separators are left out like hidden items, but neighbouring separators are not
    // merged, so two in a row appear as "-", "-".
    for (const QAction* a : menu->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the test of the same name. Since the tests share one program, moving one can
// change the state that a later one starts from.
class MenusTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. A failed check here makes Qt Test skip the tests, which
    // could do nothing without a connected program.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Files named by a relative path now land in the temporary directory and disappear with
        // it.
        QDir::setCurrent(dir_.path());
        program_ = std::make_unique<SimulatedProgram>(dir_.filePath(QStringLiteral("T.INI")));
        // qWaitFor keeps the event loop running while it polls, which lets the connection come up;
        // a plain sleep would block it.
        QVERIFY(
            QTest::qWaitFor([&] { return program_->doc->monitor()->connected() == 1; }, ConnectMs));
        // Only the file scheme is redirected. Without this, the F1 test would open a real browser
        // or viewer and have nothing to count.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls_, "open");
    }
    // The handler is taken away while urls_ still exists, and the program is destroyed while its
    // directory and the dialog watch are still there.
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        program_.reset();
    }
    // Runs after each test and after each row of a table. The list is copied and both lists are
    // emptied before the check, because a failing QVERIFY2 returns at once and would otherwise
    // pass its dialogs on to the next test. Emptying seen also lets a test count its own dialogs
    // from zero.
    void cleanup() {
        const QStringList unexpected = watch_.unexpected;
        watch_.unexpected.clear();
        watch_.seen.clear();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }

    void menusHoldEveryCommandInOrder() {
        const MainFrameCommands& c = program_->frame->commands();
        // The whole list is compared, so an item that is missing, added or moved fails. The
        // ampersands mark the mnemonic letters, and the text after the tab in "Stop Data &Log" is
        // what a menu draws in its shortcut column. The two separators before "E&xit" are both
        // expected, since itemsOf does not merge them.
        QCOMPARE(itemsOf(c.fileMenu), (QStringList{"&New",
                                                   "&Open...",
                                                   "&Save",
                                                   "Save &As...",
                                                   "&Compare with Calibration...",
                                                   "-",
                                                   "E-&mail Data to Tech Support for Assistance",
                                                   "&Generate Diagnostic Report",
                                                   "-",
                                                   "&Write Calibration to Controller",
                                                   "R&ead Calibration from Controller",
                                                   "Verify A&fter Write",
                                                   "-",
                                                   "S&tart Data Log",
                                                   "Stop Data &Log\tF9 or ESC",
                                                   "Show S&hifts of Data Log...",
                                                   "-",
                                                   "&Print...",
                                                   "Print Pre&view",
                                                   "P&rint Setup...",
                                                   "-",
                                                   "-",
                                                   "E&xit"}));
        QCOMPARE(itemsOf(c.editMenu),
                 (QStringList{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste"}));
        QCOMPARE(itemsOf(c.viewMenu),
                 (QStringList{
                     "&Toolbar", "&Status Bar", "-", "&Dashboard", "Dash&board Configuration",
                     "Data &View Panel", "Controller &Fault Display", "C&urve Table", "&History",
                     "Sh&ift Table", "-", "Initial Setup &Wizard", "&Configure System Settings",
                     "Configure &Advanced Settings", "-", "Co&mmunication Setup..."}));
        QCOMPARE(itemsOf(c.helpMenu), (QStringList{"&Help Topics", "-", "&Getting Started...", "-",
                                                   "&About Torquill..."}));
        // File, Edit, View and Help: a further top-level menu would slip past the comparisons
        // above, so the number is checked too.
        QCOMPARE(program_->frame->menuBar()->actions().size(), 4);
    }

    // View > Curve Table and View > History: made when first shown, filled at once, their check
    // marks follow the windows, and a window left open comes back at the next start.
    void editingWindowsOpenFromTheViewMenuAndComeBack() {
        // A directory of its own keeps the layout saved here away from the settings of the shared
        // program.
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("T.INI"));
        // Finds an item of the View menu by its exact text, ampersand included. It returns null
        // when the text has changed, hence the check before the actions are used.
        const auto command = [](CMainFrame& frame, const QString& text) -> QAction* {
            for (QAction* a : frame.commands().viewMenu->actions())
                if (a->text() == text)
                    return a;
            return nullptr;
        };
        {
            SimulatedProgram p(settings);
            QVERIFY(QTest::qWaitFor([&] { return p.doc->monitor()->connected() == 1; }, ConnectMs));
            QAction* table = command(*p.frame, QStringLiteral("C&urve Table"));
            QAction* history = command(*p.frame, QStringLiteral("&History"));
            QVERIFY(table != nullptr && history != nullptr);
            table->trigger();
            history->trigger();
            // The windows are looked up only after the triggers, because they do not exist until
            // first shown.
            auto* grid = p.frame->findChild<CurveGridWindow*>();
            auto* steps = p.frame->findChild<HistoryWindow*>();
            QVERIFY(grid != nullptr && steps != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(grid));
            QVERIFY(grid->table()->rowCount() > 0);
            QVERIFY(steps->isVisible() && table->isChecked() && history->isChecked());
            // Closed before the layout is saved, so the two windows differ in the saved state:
            // Curve Table open, History closed.
            steps->close(); // its title bar's button
            QVERIFY(!history->isChecked());
            QVERIFY(p.frame->close()); // the layout is saved
        }
        // The block above has ended, so the first program is destroyed before this one reads the
        // same settings file.
        SimulatedProgram again(settings);
        auto* grid = again.frame->findChild<CurveGridWindow*>();
        QVERIFY(grid != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        QVERIFY(command(*again.frame, QStringLiteral("C&urve Table"))->isChecked());
        // Null, not merely hidden: a window that was closed at the last exit is not even created
        // at the next start.
        QVERIFY(again.frame->findChild<HistoryWindow*>() == nullptr);
        QVERIFY(!command(*again.frame, QStringLiteral("&History"))->isChecked());
    }

    void commandsCarryTheirKeysAndStates_data() {
        // The rows hold pointers to the live actions of program_, so they are valid only while
        // that program exists. initTestCase has built it by the time Qt Test asks for the table.
        QTest::addColumn<QAction*>("action");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("enabled"); // 1, 0, or -1: as the clipboard and focus have it
        QTest::addColumn<int>("checked"); // 1, 0, or -1: not checkable
        const MainFrameCommands& c = program_->frame->commands();
        const auto row = [](const char* name, QAction* a, QStringList keys, int enabled,
                            int checked) {
            QTest::newRow(name) << a << keys << enabled << checked;
        };
        row("New", c.fileNew, {"Ctrl+N"}, 1, -1);
        row("Open", c.fileOpen, {"Ctrl+O"}, 1, -1);
        row("Save", c.fileSave, {"Ctrl+S"}, 1, -1);
        row("Save As", c.fileSaveAs, {}, 1, -1);
        row("E-mail", c.sendMail, {}, 1, -1);
        row("Diagnostic Report", c.diagnosticReport, {}, 1, -1);
        row("Write Calibration", c.writeCalibration, {}, 1, -1);
        row("Read Calibration", c.readCalibration, {}, 1, -1);
        row("Compare with Calibration", c.compareCalibration, {}, 1, -1);
        row("Verify After Write", c.verifyAfterWrite, {}, 1, 1);
        row("Start Data Log", c.startDataLog, {"F5"}, 1, -1);
        // Disabled because no data log is running in the shared program.
        row("Stop Data Log", c.stopDataLog, {"F9", "Esc"}, 0, -1);
        row("Print", c.print, {"Ctrl+P"}, 1, -1);
        row("Print Preview", c.printPreview, {}, 1, -1);
        row("Print Setup", c.printSetup, {}, 1, -1);
        row("Exit", c.exit, {}, 1, -1);
        row("Undo", c.undo, {"Ctrl+Z", "Alt+Backspace"}, 0, -1);
        row("Redo", c.redo, {"Ctrl+Y", "Ctrl+Shift+Z"}, 0, -1);
        row("Cut", c.cut, {"Ctrl+X", "Shift+Del"}, 0, -1);
        row("Copy", c.copy, {"Ctrl+C", "Ctrl+Ins"}, -1, -1);
        row("Paste", c.paste, {"Ctrl+V", "Shift+Ins"}, -1, -1);
        row("Toolbar", c.viewToolBar, {}, 1, 1);
        row("Status Bar", c.viewStatusBar, {}, 1, 1);
        row("Dashboard", c.viewDashboard, {}, 1, 1);
        row("Dashboard Configuration", c.viewDashboardConfig, {}, 1, -1);
        // Expects the viewer to be open, as it is after the start. dataViewerOpensAfterAPause
        // leaves it closed, so that test has to stay further down.
        row("Data View Panel", c.viewDataViewPanel, {}, 1, 1);
        row("Controller Fault Display", c.viewFaultDisplay, {}, 1, 0);
        row("Initial Setup Wizard", c.setupWizard, {}, 1, -1);
        row("Configure System Settings", c.systemSettings, {}, 1, -1);
        row("Configure Advanced Settings", c.advancedSettings, {}, 0, -1);
        row("Communication Setup", c.communicationSetup, {}, 1, -1);
        row("Help Topics", c.helpTopics, {}, 1, -1);
        row("Getting Started", c.gettingStarted, {}, 1, -1);
        row("About", c.about, {}, 1, -1);
        row("Help key", c.help, {"F1"}, 1, -1);
        row("Context help", c.contextHelp, {"Shift+F1"}, 1, -1);
        row("Next pane", c.nextPane, {"F6"}, 1, -1);
        row("Previous pane", c.previousPane, {"Shift+F6"}, 1, -1);
    }
    void commandsCarryTheirKeysAndStates() {
        QFETCH(QAction*, action);
        QFETCH(QStringList, keys);
        QFETCH(int, enabled);
        QFETCH(int, checked);
        // Brings enabled states and check marks up to date at once, so the result does not depend
        // on when the window's own timer last ran.
        program_->frame->UpdateCommandUI();
        QCOMPARE(keysOf(action), keys);
        // A row with -1, such as Copy, skips this check, because its state depends on what the
        // clipboard and the focus happen to hold.
        if (enabled >= 0)
            QCOMPARE(action->isEnabled(), enabled == 1);
        // Here -1 is a real expectation. Exit with -1 must not be checkable, while Controller
        // Fault Display with 0 must be checkable and off.
        QCOMPARE(action->isCheckable(), checked >= 0);
        if (checked >= 0)
            QCOMPARE(action->isChecked(), checked == 1);
        // Every key works wherever the focus is in the window.
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
    }

    void promptsAndToolTips_data() {
        QTest::addColumn<QAction*>("action");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("tip");
        const MainFrameCommands& c = program_->frame->commands();
        const auto row = [](const char* name, QAction* a, const char* prompt, const char* tip) {
            QTest::newRow(name) << a << QString::fromLatin1(prompt) << QString::fromLatin1(tip);
        };
        row("32771", c.setupWizard, "Show the initial setup wizard", "Show Setup Wizard");
        row("32772", c.systemSettings, "Show the system configuration settings",
            "Show System Settings");
        row("32776", c.writeCalibration, "Write the active file to the controller",
            "Write calibration to controller");
        // The comparison is exact, so the two spaces in this tool tip are part of the expected
        // text.
        row("32777", c.communicationSetup, "Configure communication port parameters",
            "Show  Communication Setup");
        row("32778", c.viewDashboard, "Show or hide the dashboard to monitor live data",
            "Show/Hide Dashboard");
        row("32779", c.readCalibration, "Read data from the controller to the current file",
            "Read calibration from controller");
        row("32794", c.gettingStarted, "Displays the \"Getting Started\" information box",
            "Getting Started");
        row("32797", c.diagnosticReport,
            "Save controller RAM contents to a file for diagnostic purposes", "");
        row("32800", c.viewDashboardConfig,
            "Opens the Data Log Configuration window to allow dashboard and data logging "
            "variable views to be changed.",
            "");
        row("32801", c.advancedSettings,
            "Show the Configure Advanced Settings window to allow advanced settings to be "
            "updated. Most people won't need to do this!",
            "");
        row("32802", c.viewFaultDisplay,
            "Opens the Controller Fault Display window, so that error messages from the "
            "controller may be viewed.",
            "Show Controller Fault Messages");
        row("32803", c.stopDataLog, "Ends the current data logging session",
            "End Data Log Session");
        row("32804", c.startDataLog, "Starts a new data logging session", "Start Data Log Session");
        row("32808", c.viewDataViewPanel, "View and manipulate data log information",
            "Open Data View Panel");
    }
    void promptsAndToolTips() {
        QFETCH(QAction*, action);
        QFETCH(QString, prompt);
        QFETCH(QString, tip);
        QCOMPARE(action->statusTip(), prompt);
        // The status bar and Shift+F1 help show the same sentence, so one column serves both.
        QCOMPARE(action->whatsThis(), prompt);
        // An empty tip in the table means the tool tip is not compared. QAction makes one from its
        // own text when none is set, so comparing with an empty string would fail.
        if (!tip.isEmpty())
            QCOMPARE(action->toolTip(), tip);
    }

    void toolBarButtonsInOrder() {
        const MainFrameCommands& c = program_->frame->commands();
        // A null pointer stands for a separator, so a single comparison covers both the order of
        // the buttons and their grouping.
        const QList<QAction*> expected{c.fileNew,
                                       c.fileOpen,
                                       c.fileSave,
                                       nullptr,
                                       c.writeCalibration,
                                       nullptr,
                                       c.startDataLog,
                                       c.stopDataLog,
                                       c.viewDataViewPanel,
                                       nullptr,
                                       c.cut,
                                       c.copy,
                                       c.paste,
                                       nullptr,
                                       c.systemSettings,
                                       c.viewDashboard,
                                       c.viewFaultDisplay,
                                       nullptr,
                                       c.print,
                                       c.about,
                                       c.contextHelp};
        QList<QAction*> shown;
        for (QAction* a : c.toolBar->actions())
            shown << (a->isSeparator() ? nullptr : a);
        QCOMPARE(shown, expected);
        for (QAction* a : expected)
            if (a != nullptr)
                QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        // The picture with live values, not the moment between connecting and the first frame.
        QVERIFY(QTest::qWaitFor([&] { return program_->dashboardFilled(); }, 5000));
        // Only the saving is checked; the picture itself is for a person to look at.
        QVERIFY(program_->frame->grab().save(outputPath(QStringLiteral("mainwindow-bars.png"))));
    }

    void toolBarAndStatusBarToggle() {
        CMainFrame& frame = *program_->frame;
        const MainFrameCommands& c = frame.commands();
        c.viewToolBar->trigger();
        // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
        // if just its window were not shown.
        QVERIFY(c.toolBar->isHidden());
        QVERIFY(!c.viewToolBar->isChecked());
        c.viewToolBar->trigger();
        QVERIFY(!c.toolBar->isHidden());
        QVERIFY(c.viewToolBar->isChecked());

        // Checked windows show a check mark in the View menu, not a sunken tool bar icon.
        for (QAction* a : {c.viewDashboard, c.viewDataViewPanel, c.viewFaultDisplay}) {
            QVERIFY(a->isCheckable());
            // A menu item that shows its icon may have its check mark drawn as a sunken frame
            // around the icon, so the icon is kept out of the menu.
            QVERIFY(!a->isIconVisibleInMenu());
            QVERIFY(!a->icon().isNull()); // the tool bar keeps its icon
        }
        c.viewStatusBar->trigger();
        QVERIFY(frame.statusBar()->isHidden());
        QVERIFY(!c.viewStatusBar->isChecked());
        c.viewStatusBar->trigger();
        QVERIFY(!frame.statusBar()->isHidden());
        QVERIFY(c.viewStatusBar->isChecked());
    }

    // The Graph Controls bar has no close button, docked or floating, and a layout saved
    // with it hidden (by an older version) shows it again.
    void graphControlsBarIsNeverClosed() {
        CMainFrame& frame = *program_->frame;
        QDockWidget* bar = frame.graphControlsBar();
        QVERIFY(!bar->features().testFlag(QDockWidget::DockWidgetClosable));
        // Checked again while floating, since a floating dock widget has a title bar of its own
        // where a close button could appear.
        bar->setFloating(true);
        QVERIFY(!bar->features().testFlag(QDockWidget::DockWidgetClosable));
        bar->setFloating(false);

        // Hidden by a direct call, as the bar offers no button for it, to produce the kind of
        // layout the second program must repair.
        bar->hide();
        const QString ini = dir_.filePath(QStringLiteral("Hidden.INI"));
        {
            // The inner block ends the life of this IniFile before the second program opens the
            // same file. saveState returns binary data, which is stored as Base64 because an INI
            // file holds text.
            IniFile settings(ini.toStdString());
            settings.writeString(CMainFrame::LayoutSection, "State",
                                 frame.saveState().toBase64().toStdString());
        }
        // The shared window gets its bar back before the second program starts, so later tests
        // find it visible.
        bar->show();
        {
            SimulatedProgram again(ini);
            QVERIFY(again.frame->graphControlsBar()->isVisible());
            // Leaves nothing marked as unsaved when the second program is destroyed at the end of
            // the block.
            again.doc->SetModifiedFlag(false);
        }
        // The second program's window may have taken the activation. The key tests below need the
        // shared window active again, or their focus changes would not take effect.
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
    }

    // At the smallest window the graph keeps its share; the dashboard scrolls what it cannot
    // show.
    void theSmallestWindowGivesTheGraphItsShare() {
        CMainFrame& frame = *program_->frame;
        // Kept so that the window can be put back at the end, since later tests use the same
        // window.
        const QSize before = frame.size();
        frame.resize(CMainFrame::MinimumTrackingSize, CMainFrame::MinimumTrackingSize);
        // A resize may take effect only after events from the window system, so the sizes are
        // polled instead of read once.
        QTRY_COMPARE(frame.height(), CMainFrame::MinimumTrackingSize);
        QTRY_VERIFY(frame.view()->height() >= CGDXView::MinimumHeight);
        QVERIFY(frame.dashboardBar()->isVisible());
        // The bar may shrink only down to the minimum size hint of its content; below that not
        // even the scrolling area would have its room.
        QVERIFY(frame.dashboardBar()->height() >=
                frame.dashboardBar()->widget()->minimumSizeHint().height());
        QVERIFY(frame.grab().save(outputPath(QStringLiteral("mainwindow-450.png"))));
        frame.resize(before);
        QTRY_COMPARE(frame.size(), before);
    }

    void lockKeyIndicatorsShowTheLitKeys() {
        CMainFrame& frame = *program_->frame;
        LockKeyStates states;
        // The reader captures states by reference, so each change to the local variable below is
        // what the window sees at its next reading. The test therefore does not depend on the real
        // keyboard.
        frame.SetLockKeyReader([&] { return states; });
        frame.UpdateCommandUI();
        QCOMPARE(frame.lockIndicatorTexts(), (QStringList{"", "", ""}));
        states.capsLock = true;
        states.scrollLock = true;
        frame.UpdateCommandUI();
        // Each text keeps its place, and a key that is off leaves an empty string: caps and scroll
        // lit give "CAP", "", "SCRL".
        QCOMPARE(frame.lockIndicatorTexts(), (QStringList{"CAP", "", "SCRL"}));
        // UpdateCommandUI is deliberately not called after this change. QTRY_COMPARE runs the
        // event loop until the window's timer has read the new states, which proves that the
        // indicators follow without a command.
        states = {false, true, false};
        QTRY_COMPARE(frame.lockIndicatorTexts(), (QStringList{"", "NUM", ""})); // the timer
        // Puts the real reader back, because the lambda refers to a variable of this function.
        frame.SetLockKeyReader(readLockKeyStates);
    }

    void f1OpensTheUserGuideUnlessAControlHasItsOwnHelp() {
        CMainFrame& frame = *program_->frame;
        frame.activateWindow();
        frame.view()->setFocus();
        // URLs from earlier tests would otherwise spoil the counts below.
        urls_.opened.clear();
        QTest::keyClick(frame.view(), Qt::Key_F1);
        QCOMPARE(urls_.opened.size(), 1);
        const QString guide = urls_.opened.first().toLocalFile();
        QCOMPARE(QFileInfo(guide).fileName(), QStringLiteral("UserGuide.html"));
        QVERIFY(QFileInfo(guide).isFile());
        // The menu command must open a URL as the key does, so the count goes from one to two.
        frame.commands().helpTopics->trigger();
        QCOMPARE(urls_.opened.size(), 2);

        // A control of the graph controls bar with a help text shows it instead.
        QWidget* control = nullptr;
        // Takes the first control that has a help text and accepts focus by Tab. Null and empty
        // texts are both passed over, since such a control has nothing of its own to show.
        for (QWidget* w : frame.graphControls()->findChildren<QWidget*>()) {
            const std::string* help = ControlHelpFilter::helpTextFor(w);
            if (help != nullptr && !help->empty() && (w->focusPolicy() & Qt::TabFocus)) {
                control = w;
                break;
            }
        }
        QVERIFY(control != nullptr);
        control->setFocus();
        // Arranged before the key press, because a modal help box would hold up keyClick until
        // somebody closes it.
        watch_.click(QStringLiteral("OK"));
        QTest::keyClick(control, Qt::Key_F1);
        // One dialog was seen and the URL count stayed at two, so F1 showed the control's help and
        // did not open the guide as well.
        QCOMPARE(watch_.seen.size(), 1);
        QCOMPARE(urls_.opened.size(), 2);
    }

    void shiftF1EntersContextHelp() {
        CMainFrame& frame = *program_->frame;
        frame.view()->setFocus();
        QTest::keyClick(frame.view(), Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(QWhatsThis::inWhatsThisMode());
        // The mode belongs to the whole application. If it were left on, the second check would
        // pass even if the command did nothing, and later clicks would ask for help.
        QWhatsThis::leaveWhatsThisMode();
        frame.commands().contextHelp->trigger();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        QWhatsThis::leaveWhatsThisMode();
    }

    void f6MovesThroughThePanes() {
        CMainFrame& frame = *program_->frame;
        frame.activateWindow();
        // The focus widget is set only in an active window, so the checks below would meet a null
        // pointer or another window's widget without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.view()->setFocus();
        QTRY_VERIFY(frame.view()->hasFocus());
        QTest::keyClick(frame.view(), Qt::Key_F6);
        // Only the bar is fixed, not which of its controls takes the focus, so the check asks
        // whether the focused widget lies inside it.
        QVERIFY(frame.graphControlsBar()->isAncestorOf(QApplication::focusWidget()));
        // Sent to the widget that has the focus now, as a real key would be. Shift+F6 undoes the
        // step just made and returns to the view.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frame.view()));
        // Backwards from the view: the last pane that takes the focus, then round again.
        QTest::keyClick(frame.view(), Qt::Key_F6, Qt::ShiftModifier);
        // Remembered so that F6 can be sent from there. One step back from the view and one
        // forward again must end at the view, which shows that the ring closes at both ends.
        QWidget* last = QApplication::focusWidget();
        QVERIFY(last != frame.view());
        QTest::keyClick(last, Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frame.view()));
    }

    void dataViewerOpensAfterAPause() {
        CMainFrame& frame = *program_->frame;
        // OnViewDataViewPanel closes an open viewer at once but opens one only after a pause. A
        // viewer left open from the start is therefore closed first, to begin from a known state.
        if (frame.dataViewer() != nullptr)
            frame.OnViewDataViewPanel();
        QVERIFY(frame.dataViewer() == nullptr);
        frame.OnViewDataViewPanel();
        frame.OnViewDataViewPanel(); // a second request meanwhile opens no second viewer
        // Still null straight after both calls, as the viewer is made later from the event loop.
        // The second call must not cancel the first either, or the wait below would run out.
        QVERIFY(frame.dataViewer() == nullptr);
        QTRY_VERIFY(frame.dataViewer() != nullptr);
        QVERIFY(frame.commands().viewDataViewPanel->isChecked());
        // This call finds the viewer open, so it closes it without a pause and leaves it closed
        // for the tests that follow.
        frame.OnViewDataViewPanel();
        QVERIFY(frame.dataViewer() == nullptr);
    }

    void aDroppedCalibrationOpensLikeFileOpen() {
        CMainFrame& frame = *program_->frame;
        const QString path = dir_.filePath(QStringLiteral("Dropped.gdc"));
        // Writes a real calibration to drop; its name is then given up by File New.
        QVERIFY(frame.DoSave(path));
        // Set up before OnFileNew, since the wizard opens during that call and has to be closed
        // for the test to go on.
        watch_.script([](QWidget* wizard) { wizard->close(); }); // File New's Initial Setup
        frame.OnFileNew();
        // With the path empty here, the path found after the drop can only have come from the
        // dropped file.
        QVERIFY(program_->doc->GetPathName().empty());

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = frame.rect().center();
        // The events are sent straight to the window, as no real drag can be run in a test. The
        // enter event comes first because a drop follows only where the drag was accepted.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frame, &drop);
        // Polled, so the file may also be opened after the drop handler has returned.
        QTRY_COMPARE(QString::fromStdString(program_->doc->GetPathName()), path);
        // "[*]" is Qt's placeholder for the mark of a modified document. windowTitle returns it
        // unchanged, whether or not the mark is shown.
        QCOMPARE(frame.windowTitle(), QStringLiteral("Dropped.gdc[*] - Norvane Torquill"));

        // Text that names no file is refused.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // Starts the event as not accepted, so it could end up accepted only if the window took
        // it.
        refused.ignore();
        QCoreApplication::sendEvent(&frame, &refused);
        QVERIFY(!refused.isAccepted());
    }

private:
    // Members are destroyed in reverse order, so the program goes before the URL recorder, the
    // dialog watch and the directory that holds its files, even if cleanupTestCase has not reset
    // it.
    QTemporaryDir dir_;
    ModalWatch watch_;
    UrlRecorder urls_;
    std::unique_ptr<SimulatedProgram> program_;
};

// Supplies a main function that creates the QApplication and runs the test class. The moc file is
// included below because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(MenusTest)
#include "menus_test.moc"
