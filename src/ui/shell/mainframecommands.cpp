/*
 * Builds the QAction objects of the main window and arranges them in four menus and a tool bar.
 * The constructor runs the four creators first, which fill the pointers of the struct, and
 * createMenus and createToolBar then put those same pointers in place. As a menu item and a tool
 * bar button share one action, their enabled state, check mark and icon come from one object. The
 * actions are children of the window, which deletes them, so the pointers are valid no longer than
 * the window. No signal is connected here.
 */
#include "shell/mainframecommands.h"

#include "shell/toolbaricons.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// A command; `prompt` is its status bar text and tool tip, separated by "\n". The status text
// also answers what's-this requests (context help on the command's button or menu item).
QAction* command(QMainWindow& window, const QString& text, const char* prompt) {
    // The window owns the action as its parent; adding it to a menu or the tool bar later does not
    // change that.
    auto* action = new QAction(text, &window);
    // "Create a new document\nNew" gives the status text "Create a new document" and the tool tip
    // "New"; a third part would be ignored. Each byte is read as one Latin-1 character, so a
    // prompt has to stay within that set, and unlike `text` it does not pass through tr().
    const QStringList parts = QString::fromLatin1(prompt).split(QLatin1Char('\n'));
    action->setStatusTip(parts.value(0));
    action->setWhatsThis(parts.value(0));
    // With a one-part prompt the tool tip stays unset, and QAction derives one from its text
    // without the mnemonic mark: "&Generate Diagnostic Report" shows as "Generate Diagnostic
    // Report".
    if (parts.size() > 1)
        action->setToolTip(parts.value(1));
    return action;
}

// Leaves the texts to the overload without an icon, so both follow the same prompt format. The
// commands that pass a glyph are exactly those that createToolBar places; a button without an icon
// would show its text instead.
QAction* command(QMainWindow& window, const QString& text, const char* prompt, ToolGlyph icon) {
    QAction* action = command(window, text, prompt);
    action->setIcon(toolBarIcon(icon));
    return action;
}

// A command that the feature carrying it out connects and enables.
QAction* awaitingHandler(QAction* action) {
    // A disabled action is greyed and its shortcut does nothing, so the user is not offered a
    // command that has no effect.
    action->setEnabled(false);
    return action;
}

} // namespace

// The menus cut across the groups: showLogShifts is made by createViewCommands but sits in the
// File menu. So all four creators have to run before createMenus, which would otherwise add null
// pointers; among themselves their order is free.
MainFrameCommands::MainFrameCommands(QMainWindow& window) {
    createFileCommands(window);
    createEditCommands(window);
    createViewCommands(window);
    createHelpCommands(window);
    createMenus(window);
    createToolBar(window);
}

// The letter after "&" is the access key and has to be unique within its menu, since a shared
// letter only moves between the items instead of triggering one. "R&ead" therefore uses E, as
// "P&rint Setup..." has R.
void MainFrameCommands::createFileCommands(QMainWindow& window) {
    fileNew =
        command(window, QObject::tr("&New"), "Create a new document\nNew", ToolGlyph::FileNew);
    fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    fileOpen = command(window, QObject::tr("&Open..."), "Open an existing document\nOpen",
                       ToolGlyph::FileOpen);
    fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileSave = command(window, QObject::tr("&Save"), "Save the active document\nSave",
                       ToolGlyph::FileSave);
    fileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    fileSaveAs = command(window, QObject::tr("Save &As..."),
                         "Save the active document with a new name\nSave As");
    sendMail = command(window, QObject::tr("E-&mail Data to Tech Support for Assistance"),
                       "Send this file as an email attachment to Technical Support for "
                       "assistance\nEmail file to Tech Support");
    diagnosticReport = command(window, QObject::tr("&Generate Diagnostic Report"),
                               "Save controller RAM contents to a file for diagnostic purposes");
    writeCalibration =
        command(window, QObject::tr("&Write Calibration to Controller"),
                "Write the active file to the controller\nWrite calibration to controller",
                ToolGlyph::WriteToController);
    readCalibration =
        command(window, QObject::tr("R&ead Calibration from Controller"),
                "Read data from the controller to the current file\nRead calibration from "
                "controller");
    compareCalibration =
        command(window, QObject::tr("&Compare with Calibration..."),
                "List the values that differ between the active file and another calibration file\n"
                "Compare with calibration");
    verifyAfterWrite = command(
        window, QObject::tr("Verify A&fter Write"),
        "Read each written table back from the controller and compare it with what was sent\n"
        "Verify after write");
    // The action itself holds the setting: it starts unchecked, and each trigger flips it.
    verifyAfterWrite->setCheckable(true);
    startDataLog =
        command(window, QObject::tr("S&tart Data Log"),
                "Starts a new data logging session\nStart Data Log Session", ToolGlyph::StartLog);
    startDataLog->setShortcut(QKeySequence(Qt::Key_F5));
    // The menu shows both keys as the text after the tab.
    stopDataLog =
        command(window, QObject::tr("Stop Data &Log\tF9 or ESC"),
                "Ends the current data logging session\nEnd Data Log Session", ToolGlyph::StopLog);
    // Without the tab in its text the menu would show just the first key, F9. That text does not
    // follow this list, so a change of keys has to be made in both places. The shortcuts have Qt's
    // default window context, so Escape pressed in a separate dialog goes to the dialog.
    stopDataLog->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_Escape)});
    print = command(window, QObject::tr("&Print..."), "Print the active document\nPrint",
                    ToolGlyph::Print);
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    printPreview =
        command(window, QObject::tr("Print Pre&view"), "Display full pages\nPrint Preview");
    printSetup = command(window, QObject::tr("P&rint Setup..."),
                         "Change the printer and printing options\nPrint Setup");
    // The loop variable is a reference because a plain QAction* would be a copy and leave the
    // array null. The slots start hidden and without text, which lets createMenus fix their place
    // in the menu before there is a file to list.
    for (QAction*& recent : recentFiles) {
        recent = new QAction(&window);
        recent->setVisible(false);
    }
    exit = command(window, QObject::tr("E&xit"),
                   "Quit the application; prompts to save documents\nExit");
}

void MainFrameCommands::createEditCommands(QMainWindow& window) {
    undo = command(window, QObject::tr("&Undo"), "Undo the last action\nUndo");
    // The first key of the list is the one a menu displays, here Ctrl+Z; the second works equally
    // but is not shown. The order matters in the same way for the other Edit commands.
    undo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    redo = command(window, QObject::tr("&Redo"), "Redo the previously undone action\nRedo");
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // T is the access key because Copy has C in the same menu.
    cut = command(window, QObject::tr("Cu&t"), "Cut the selection and put it on the Clipboard\nCut",
                  ToolGlyph::Cut);
    cut->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    copy = command(window, QObject::tr("&Copy"),
                   "Copy the selection and put it on the Clipboard\nCopy", ToolGlyph::Copy);
    copy->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    paste = command(window, QObject::tr("&Paste"), "Insert Clipboard contents\nPaste",
                    ToolGlyph::Paste);
    paste->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
}

void MainFrameCommands::createViewCommands(QMainWindow& window) {
    viewToolBar =
        command(window, QObject::tr("&Toolbar"), "Show or hide the toolbar\nToggle ToolBar");
    viewStatusBar = command(window, QObject::tr("&Status Bar"),
                            "Show or hide the status bar\nToggle StatusBar");
    viewDashboard = command(window, QObject::tr("&Dashboard"),
                            "Show or hide the dashboard to monitor live data\nShow/Hide Dashboard",
                            ToolGlyph::Dashboard);
    viewDashboardConfig = command(window, QObject::tr("Dash&board Configuration"),
                                  "Opens the Data Log Configuration window to allow dashboard and "
                                  "data logging variable views to be changed.");
    viewDataViewPanel = command(window, QObject::tr("Data &View Panel"),
                                "View and manipulate data log information\nOpen Data View Panel",
                                ToolGlyph::DataView);
    viewFaultDisplay = command(
        window, QObject::tr("Controller &Fault Display"),
        "Opens the Controller Fault Display window, so that error messages from the controller "
        "may be viewed.\nShow Controller Fault Messages",
        ToolGlyph::Faults);
    viewShiftTable = command(window, QObject::tr("Sh&ift Table"),
                             "Lists every shift of a data log measured against the curve that "
                             "governs it\nShow Shift Table");
    // The only action made here that goes into the File menu, so its access key H has to be free
    // there, not among the View letters.
    showLogShifts = command(window, QObject::tr("Show S&hifts of Data Log..."),
                            "Draws the shifts of a data log on the curves that govern them\n"
                            "Show Shifts of Data Log");
    // Qt flips the check mark before it emits triggered(), so a handler sees the new state.
    // Nothing here ties the mark to what is visible on screen: code that shows or hides one of
    // these parts by another route has to call setChecked as well.
    for (QAction* a :
         {viewToolBar, viewStatusBar, viewDashboard, viewDataViewPanel, viewFaultDisplay}) {
        a->setCheckable(true);
        // The menu shows the check mark; an icon there would only look sunken when checked.
        a->setIconVisibleInMenu(false);
    }
    setupWizard = command(window, QObject::tr("Initial Setup &Wizard"),
                          "Show the initial setup wizard\nShow Setup Wizard");
    systemSettings = command(window, QObject::tr("&Configure System Settings"),
                             "Show the system configuration settings\nShow System Settings",
                             ToolGlyph::Settings);
    // awaitingHandler returns the pointer it was given, so the field holds the same action,
    // already disabled.
    advancedSettings = awaitingHandler(
        command(window, QObject::tr("Configure &Advanced Settings"),
                "Show the Configure Advanced Settings window to allow advanced settings to be "
                "updated. Most people won't need to do this!"));
    communicationSetup = command(window, QObject::tr("Co&mmunication Setup..."),
                                 "Configure communication port parameters\nShow  Communication "
                                 "Setup");
}

void MainFrameCommands::createHelpCommands(QMainWindow& window) {
    helpTopics = command(window, QObject::tr("&Help Topics"), "List Help topics\nHelp Topics");
    gettingStarted = command(window, QObject::tr("&Getting Started..."),
                             "Displays the \"Getting Started\" information box\nGetting Started");
    about = command(window, QObject::tr("&About Torquill..."),
                    "Display program information, version number and copyright\nAbout",
                    ToolGlyph::About);

    // A shortcut works only while its action belongs to a widget. help, nextPane and previousPane
    // are in no menu or tool bar, so adding them to the window below is what makes F1, F6 and
    // Shift+F6 work. contextHelp has a tool bar button too, but Qt skips hidden widgets when it
    // matches shortcuts, so the window keeps Shift+F1 working while the tool bar is hidden.
    help = command(window, QObject::tr("Help"), "Display help for current task or command\nHelp");
    help->setShortcut(QKeySequence(Qt::Key_F1));
    contextHelp = command(window, QObject::tr("Context Help"),
                          "Display help for clicked on buttons, menus and windows\nHelp",
                          ToolGlyph::ContextHelp);
    contextHelp->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    nextPane =
        command(window, QObject::tr("Next Pane"), "Switch to the next window pane\nNext Pane");
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    previousPane = command(window, QObject::tr("Previous Pane"),
                           "Switch back to the previous window pane\nPrevious Pane");
    previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    // Keys of the whole window, with no menu item.
    window.addActions({help, contextHelp, nextPane, previousPane});
}

void MainFrameCommands::createMenus(QMainWindow& window) {
    // menuBar() creates the bar on its first call, and the menus appear in the order of the
    // addMenu calls.
    fileMenu = window.menuBar()->addMenu(QObject::tr("&File"));
    fileMenu->addActions({fileNew, fileOpen, fileSave, fileSaveAs});
    fileMenu->addAction(compareCalibration);
    fileMenu->addSeparator();
    fileMenu->addActions({sendMail, diagnosticReport});
    fileMenu->addSeparator();
    fileMenu->addActions({writeCalibration, readCalibration, verifyAfterWrite});
    fileMenu->addSeparator();
    fileMenu->addActions({startDataLog, stopDataLog, showLogShifts});
    fileMenu->addSeparator();
    fileMenu->addActions({print, printPreview, printSetup});
    fileMenu->addSeparator();
    // While all the slots are hidden, the separators around them become neighbours, which QMenu
    // draws as one by default, so an empty list leaves no double line.
    for (QAction* recent : recentFiles)
        fileMenu->addAction(recent);
    fileMenu->addSeparator();
    fileMenu->addAction(exit);

    editMenu = window.menuBar()->addMenu(QObject::tr("&Edit"));
    editMenu->addActions({undo, redo});
    editMenu->addSeparator();
    editMenu->addActions({cut, copy, paste});

    viewMenu = window.menuBar()->addMenu(QObject::tr("&View"));
    viewMenu->addActions({viewToolBar, viewStatusBar});
    viewMenu->addSeparator();
    viewMenu->addActions(
        {viewDashboard, viewDashboardConfig, viewDataViewPanel, viewFaultDisplay, viewShiftTable});
    viewMenu->addSeparator();
    viewMenu->addActions({setupWizard, systemSettings, advancedSettings});
    viewMenu->addSeparator();
    viewMenu->addAction(communicationSetup);

    helpMenu = window.menuBar()->addMenu(QObject::tr("&Help"));
    helpMenu->addAction(helpTopics);
    helpMenu->addSeparator();
    helpMenu->addAction(gettingStarted);
    helpMenu->addSeparator();
    helpMenu->addAction(about);
}

void MainFrameCommands::createToolBar(QMainWindow& window) {
    toolBar = window.addToolBar(QObject::tr("Toolbar"));
    // QMainWindow::saveState and restoreState recognise a tool bar by its object name, so it stays
    // fixed and untranslated, unlike the title. Layouts saved under another name would no longer
    // match.
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->addActions({fileNew, fileOpen, fileSave});
    toolBar->addSeparator();
    toolBar->addAction(writeCalibration);
    toolBar->addSeparator();
    toolBar->addActions({startDataLog, stopDataLog, viewDataViewPanel});
    toolBar->addSeparator();
    toolBar->addActions({cut, copy, paste});
    toolBar->addSeparator();
    // The last two are checkable, like viewDataViewPanel above, so their buttons stay pressed
    // while checked.
    toolBar->addActions({systemSettings, viewDashboard, viewFaultDisplay});
    toolBar->addSeparator();
    toolBar->addActions({print, about, contextHelp});
}
