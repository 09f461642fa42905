#pragma once

#include <QList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// The main window's commands: the actions with their texts, keys, status prompts and tool
// tips, arranged in the menus and the tool bar. The window connects them to its handlers.
struct MainFrameCommands {
    static constexpr int RecentFileCount = 5;

    QAction* fileNew = nullptr;
    QAction* fileOpen = nullptr;
    QAction* fileSave = nullptr;
    QAction* fileSaveAs = nullptr;
    QAction* sendMail = nullptr;
    QAction* diagnosticReport = nullptr;
    QAction* writeCalibration = nullptr;
    QAction* readCalibration = nullptr;
    QAction* compareCalibration = nullptr; // File > Compare with Calibration...
    QAction* verifyAfterWrite = nullptr;   // checked: written tables are read back and compared
    QAction* startDataLog = nullptr;
    QAction* stopDataLog = nullptr;
    QAction* print = nullptr;
    QAction* printPreview = nullptr;
    QAction* printSetup = nullptr;
    QAction* recentFiles[RecentFileCount] = {};
    QAction* exit = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* viewDashboard = nullptr;
    QAction* viewDashboardConfig = nullptr;
    QAction* viewDataViewPanel = nullptr;
    QAction* viewFaultDisplay = nullptr;
    QAction* viewSetupWizard = nullptr;
    QAction* viewSystemSettings = nullptr;
    QAction* viewAdvancedSettings = nullptr; // no command behind it: always disabled
    QAction* gettingStarted = nullptr;
    QAction* about = nullptr;

    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QToolBar* toolBar = nullptr;

    // Creates the actions, the menus and the tool bar of `window`.
    explicit MainFrameCommands(QMainWindow& window);
};
