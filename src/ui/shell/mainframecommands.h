#pragma once

#include <QList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// The main window's commands: the actions with their texts, keys, status prompts, tool tips
// and what's-this texts, arranged in the menus and the tool bar in their order. The window
// connects them to its handlers. Commands that no handler carries out yet are created
// disabled (the sending of data to technical support, the diagnostic report, the setup wizard,
// the system settings and the advanced settings); the feature that carries one out connects
// it and enables it.
struct MainFrameCommands {
    static constexpr int RecentFileCount = 5;

    // File
    QAction* fileNew = nullptr;
    QAction* fileOpen = nullptr;
    QAction* fileSave = nullptr;
    QAction* fileSaveAs = nullptr;
    QAction* sendMail = nullptr;         // E-mail Data to Tech Support for Assistance
    QAction* diagnosticReport = nullptr; // Generate Diagnostic Report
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
    // Edit
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    // View
    QAction* viewToolBar = nullptr;
    QAction* viewStatusBar = nullptr;
    QAction* viewDashboard = nullptr;
    QAction* viewDashboardConfig = nullptr;
    QAction* viewDataViewPanel = nullptr;
    QAction* viewFaultDisplay = nullptr;
    QAction* viewShiftTable = nullptr;
    QAction* showLogShifts = nullptr;
    QAction* setupWizard = nullptr;      // Initial Setup Wizard
    QAction* systemSettings = nullptr;   // Configure System Settings
    QAction* advancedSettings = nullptr; // Configure Advanced Settings: has no handler
    QAction* communicationSetup = nullptr;
    // Help
    QAction* helpTopics = nullptr;
    QAction* gettingStarted = nullptr;
    QAction* about = nullptr;
    // Keys and tool bar only
    QAction* help = nullptr;         // F1 outside the definition-driven controls
    QAction* contextHelp = nullptr;  // Shift+F1 and the tool bar's help button
    QAction* nextPane = nullptr;     // F6
    QAction* previousPane = nullptr; // Shift+F6

    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QToolBar* toolBar = nullptr;

    // Creates the actions, the menus and the tool bar of `window`.
    explicit MainFrameCommands(QMainWindow& window);

private:
    void createFileCommands(QMainWindow& window);
    void createEditCommands(QMainWindow& window);
    void createViewCommands(QMainWindow& window);
    void createHelpCommands(QMainWindow& window);
    void createMenus(QMainWindow& window);
    void createToolBar(QMainWindow& window);
};
