#include "shell/mainframecommands.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// A command; `prompt` is its status bar text and tool tip, separated by "\n".
QAction* command(QMainWindow& window, const QString& text, const char* prompt,
                 QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
    auto* action = new QAction(text, &window);
    const QStringList parts = QString::fromLatin1(prompt).split(QLatin1Char('\n'));
    action->setStatusTip(parts.value(0));
    if (parts.size() > 1)
        action->setToolTip(parts.value(1));
    if (icon != QStyle::SP_CustomBase)
        action->setIcon(window.style()->standardIcon(icon));
    return action;
}

} // namespace

MainFrameCommands::MainFrameCommands(QMainWindow& window) {
    fileNew =
        command(window, QObject::tr("&New"), "Create a new document\nNew", QStyle::SP_FileIcon);
    fileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    fileOpen = command(window, QObject::tr("&Open..."), "Open an existing document\nOpen",
                       QStyle::SP_DialogOpenButton);
    fileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileSave = command(window, QObject::tr("&Save"), "Save the active document\nSave",
                       QStyle::SP_DialogSaveButton);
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
                QStyle::SP_ArrowUp);
    readCalibration =
        command(window, QObject::tr("R&ead Calibration from Controller"),
                "Read data from the controller to the current file\nRead calibration from "
                "controller");
    compareCalibration =
        command(window, QObject::tr("Co&mpare with Calibration..."),
                "List the values that differ between the active file and another calibration file\n"
                "Compare with calibration");
    verifyAfterWrite = command(
        window, QObject::tr("&Verify After Write"),
        "Read each written table back from the controller and compare it with what was sent\n"
        "Verify after write");
    verifyAfterWrite->setCheckable(true);
    startDataLog =
        command(window, QObject::tr("S&tart Data Log"),
                "Starts a new data logging session\nStart Data Log Session", QStyle::SP_MediaPlay);
    startDataLog->setShortcut(QKeySequence(Qt::Key_F5));
    stopDataLog = command(window, QObject::tr("Stop Data &Log"),
                          "Ends the current data logging session\nEnd Data Log Session",
                          QStyle::SP_MediaStop);
    stopDataLog->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_Escape)});
    print = command(window, QObject::tr("&Print..."), "Print the active document\nPrint",
                    QStyle::SP_FileDialogDetailedView);
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    printPreview =
        command(window, QObject::tr("Print Pre&view"), "Display full pages\nPrint Preview");
    printSetup = command(window, QObject::tr("P&rint Setup..."),
                         "Change the printer and printing options\nPrint Setup");
    for (QAction*& recent : recentFiles) {
        recent = new QAction(&window);
        recent->setVisible(false);
    }
    exit = command(window, QObject::tr("E&xit"),
                   "Quit the application; prompts to save documents\nExit");

    undo = command(window, QObject::tr("&Undo"), "Undo the last action\nUndo");
    undo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    redo = command(window, QObject::tr("&Redo"), "Redo the previously undone action\nRedo");
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    cut =
        command(window, QObject::tr("Cu&t"), "Cut the selection and put it on the Clipboard\nCut");
    cut->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    copy = command(window, QObject::tr("&Copy"),
                   "Copy the selection and put it on the Clipboard\nCopy");
    copy->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    paste = command(window, QObject::tr("&Paste"), "Insert Clipboard contents\nPaste");
    paste->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});

    viewDashboard = command(window, QObject::tr("&Dashboard"),
                            "Show or hide the dashboard to monitor live data\nShow/Hide Dashboard",
                            QStyle::SP_TitleBarShadeButton);
    viewDashboardConfig = command(window, QObject::tr("Dash&board Configuration"),
                                  "Opens the Data Log Configuration window to allow dashboard and "
                                  "data logging variable views to be changed.");
    viewDataViewPanel = command(window, QObject::tr("Data &View Panel"),
                                "View and manipulate data log information\nOpen Data View Panel",
                                QStyle::SP_FileDialogContentsView);
    viewFaultDisplay = command(
        window, QObject::tr("Controller &Fault Display"),
        "Opens the Controller Fault Display window, so that error messages from the controller "
        "may be viewed.\nShow Controller Fault Messages",
        QStyle::SP_MessageBoxWarning);
    for (QAction* a : {viewDashboard, viewDataViewPanel, viewFaultDisplay})
        a->setCheckable(true);
    viewSetupWizard = command(window, QObject::tr("Initial Setup &Wizard"),
                              "Show the initial setup wizard\nShow Setup Wizard");
    viewSystemSettings = command(window, QObject::tr("&Configure System Settings"),
                                 "Show the system configuration settings\nShow System Settings",
                                 QStyle::SP_FileDialogInfoView);
    viewAdvancedSettings = command(
        window, QObject::tr("Configure &Advanced Settings"),
        "Show the Configure Advanced Settings window to allow advanced settings to be updated. "
        "Most people won't need to do this!");
    viewAdvancedSettings->setEnabled(false);

    gettingStarted = command(window, QObject::tr("&Getting Started..."),
                             "Displays the \"Getting Started\" information box\nGetting Started");
    about = command(window, QObject::tr("&About Torquill..."),
                    "Display program information, version number and copyright\nAbout",
                    QStyle::SP_MessageBoxInformation);

    fileMenu = window.menuBar()->addMenu(QObject::tr("&File"));
    fileMenu->addActions({fileNew, fileOpen, fileSave, fileSaveAs});
    fileMenu->addAction(compareCalibration);
    fileMenu->addSeparator();
    fileMenu->addActions({sendMail, diagnosticReport});
    fileMenu->addSeparator();
    fileMenu->addActions({writeCalibration, readCalibration, verifyAfterWrite});
    fileMenu->addSeparator();
    fileMenu->addActions({startDataLog, stopDataLog});
    fileMenu->addSeparator();
    fileMenu->addActions({print, printPreview, printSetup});
    fileMenu->addSeparator();
    for (QAction* recent : recentFiles)
        fileMenu->addAction(recent);
    fileMenu->addSeparator();
    fileMenu->addAction(exit);

    editMenu = window.menuBar()->addMenu(QObject::tr("&Edit"));
    editMenu->addActions({undo, redo});
    editMenu->addSeparator();
    editMenu->addActions({cut, copy, paste});

    viewMenu = window.menuBar()->addMenu(QObject::tr("&View"));
    viewMenu->addActions({viewDashboard, viewDashboardConfig, viewDataViewPanel, viewFaultDisplay});
    viewMenu->addSeparator();
    viewMenu->addActions({viewSetupWizard, viewSystemSettings, viewAdvancedSettings});

    helpMenu = window.menuBar()->addMenu(QObject::tr("&Help"));
    helpMenu->addActions({gettingStarted, about});

    toolBar = window.addToolBar(QObject::tr("Toolbar"));
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->addActions({fileNew, fileOpen, fileSave});
    toolBar->addSeparator();
    toolBar->addAction(writeCalibration);
    toolBar->addSeparator();
    toolBar->addActions({startDataLog, stopDataLog, viewDataViewPanel});
    toolBar->addSeparator();
    toolBar->addActions({viewDashboard, viewFaultDisplay});
    toolBar->addSeparator();
    toolBar->addAction(about);
}
