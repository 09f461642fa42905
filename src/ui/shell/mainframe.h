#pragma once

#include "controls/controlservices.h"
#include "document/documenthooks.h"
#include "shell/comselectdlg.h"
#include "shell/documentundo.h"
#include "shell/lockkeys.h"
#include "shell/mainframecommands.h"
#include "shell/qtuserchoices.h"
#include "shell/recentfilelist.h"
#include "shell/supportcommands.h"
#include "transfer/calibrationtransfer.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class CCompareCalibration;
class CDashboard;
class CDynamicDialogBar;
class CGDXView;
class CDataDisplay;
class CShiftTableWindow;
class LiveShiftFeed;
class CFaultDisplay;
class CGDXDoc;
class CHelpDialog;
class HistoryWindow;
class CurveGridWindow;
class ControllerLinks;
class PowerEvents;
class QDockWidget;
class RecordingIndicator;
class QLabel;
class QPrinter;
class QProgressBar;
class QTimer;
class QtNotifier;
class SettingsSheets;

// The program's main window: the tuning view in the centre with the graph controls bar beside
// it, menus, tool bar, the dashboard bar, the status bar with the controller's connection
// state and the progress of transfers, and the modeless windows it opens (data viewer, fault
// display). It is the document's window side (DocumentHooks), keeps the calibration's undo
// history and carries out the File, Edit, View and Help commands.
class CMainFrame : public QMainWindow, public DocumentHooks, public HelpViewerHost {
    Q_OBJECT
public:
    static constexpr const char* FrameTitle = "Norvane Torquill";
    static constexpr const char* CalibrationFilter = "Torquill Calibration Files (*.gdc)";
    static constexpr const char* CalibrationExtension = "gdc";
    static constexpr int MinimumTrackingSize = 450;
    static constexpr int CommandUpdateMs = 250;
    // How often, while no port is chosen, the controller's USB device is looked for.
    static constexpr int UsbCheckMs = 1000;
    // The pause before the data viewer opens.
    static constexpr int ViewerOpenDelayMs = 100;
    // The user guide in the application directory (Help Topics, F1).
    static constexpr const char* UserGuideFile = "UserGuide.html";
    // Where the window layout is kept in the settings.
    static constexpr const char* LayoutSection = "BarPositions";

    CMainFrame(CGDXDoc& doc, QtNotifier& notifier, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- DocumentHooks ------------------------------------------------------------------------
    bool HasMainFrame() const override { return true; }
    void RefreshViews(bool fullRebuild) override;
    void RefreshSettingsSheet(bool openAllowed) override;
    void ModifiedChanged(bool modified) override;
    void IdentificationRebuilt() override;
    void RequestViewRefresh() override;

    // --- start-up -----------------------------------------------------------------------------
    // The built-in virtual controller is the connection: identify it now and, while the
    // calibration is still the generic one, start from its product's definition so that its
    // live data shows at once. Opens the data viewer on live data when it was open at the
    // last close (or on the first start).
    // `viewerAfterFirstPaint`: the live data viewer, when it opens, waits for the main window's
    // first paint (the program's start, so that the main window is up sooner).
    void StartWithSimulator(bool viewerAfterFirstPaint = false);
    // The rest of StartWithSimulator when StartWithController(document) ran before this window
    // was built (its views then start from the controller's definition, built once).
    void ControllerStarted(bool viewerAfterFirstPaint = false);
    // The About and Getting Started boxes, as the settings ask.
    void ShowStartupBoxes();
    // The switch of the controller link (Communication Setup, USB devices coming and going).
    // Without one the frame makes its own over the document's monitor.
    void SetControllerLinks(std::unique_ptr<ControllerLinks> links);
    ControllerLinks* controllerLinks() const { return links_.get(); }
    // Where the suspend of the machine is heard (the frame takes it; default: logind).
    void SetPowerEvents(PowerEvents* events);
    // How Communication Setup lists the ports (default: the serial ports of sysfs).
    void SetPortLister(CCOMSelectDlg::PortLister lister) { portLister_ = std::move(lister); }
    // How the lock keys' states are read for the status bar (default: readLockKeyStates).
    void SetLockKeyReader(std::function<LockKeyStates()> reader) { lockKeys_ = std::move(reader); }

    // --- commands -----------------------------------------------------------------------------
    void OnFileNew();
    void OnFileOpen();
    // Opens a calibration file after the save-modified question; false when nothing was opened.
    bool OpenDocumentFile(const QString& path);
    bool OnFileSave();
    bool OnFileSaveAs();
    // Saves the calibration as `path`.
    bool DoSave(const QString& path);
    // File > Compare with Calibration...: asks for a file and opens the compare window.
    void OnCompareCalibration();
    // The compare window of the open calibration against `path`, shown (modeless); null after
    // a message when the file cannot be loaded.
    CCompareCalibration* OpenCompareWindow(const QString& path);
    void OnWriteCalibration();
    void OnReadCalibration();
    void OnStartDataLog();
    void OnStopDataLog();
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    void OnEditUndo();
    void OnEditRedo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnViewToolBar();
    void OnViewStatusBar();
    void OnViewDashboard();
    void OnViewDashboardConfig();
    void OnViewDataViewPanel();
    void OnViewFaultDisplay();
    // View > Shift Table: the shifts of the log the data viewer shows (none: the window's own
    // Open Log File).
    void OnViewShiftTable();
    CShiftTableWindow& ensureShiftTable();
    // The data viewer at `record` of the log at `path` (opened when it shows another).
    void showLogMoment(const QString& path, quint64 record);
    // File > Show Shifts of Data Log...: the shift table window asks for a log; its shifts
    // are drawn on the tuning view.
    void OnShowLogShifts();
    void OnCommunicationSetup();
    void OnHelpTopics();
    // F1 where no control has a help text of its own.
    void OnHelp();
    void OnContextHelp();
    // F6 and Shift+F6: the keyboard focus goes to the next (previous) pane of the window: the
    // tuning view, the graph controls bar, the dashboard.
    void OnNextPane();
    void OnPreviousPane();
    void OnGettingStarted();
    void OnAppAbout();
    // View > Configure System Settings and Initial Setup Wizard (also run by File New).
    void OpenSystemSettings();
    void RunSetupWizard();
    // The machine is about to sleep (event 4) or asks whether it may (0): the live engine
    // closes the link; the reconnection finds the controller after the wake-up.
    void OnPowerBroadcast(int event);

    // --- help ---------------------------------------------------------------------------------
    // Shows the RTF file `name` of the application directory in the Tuning Help Viewer (for
    // settings buttons whose Execute names a ".rtf" file, and context help). Backslash separators
    // are accepted; a name that would lead out of the application directory is refused with a
    // message. False when no new file is shown.
    bool ShowHelpFile(const QString& name);
    // HelpViewerHost: an RTF file of the application directory named by a settings button.
    void ShowRtf(const std::string& path) override;

    // --- for views and tests ------------------------------------------------------------------
    CGDXDoc& document() { return doc_; }
    CGDXView* view() const { return view_; }
    CDynamicDialogBar* graphControls() const { return graphControls_; }
    QDockWidget* graphControlsBar() const { return graphControlsBar_; }
    DocumentUndo& undoHistory() { return undo_; }
    QPrinter& printer();
    CDashboard* dashboard() const { return dashboard_; }
    QDockWidget* dashboardBar() const { return dashboardBar_; }
    // View > History and View > Curve Table, made when first asked for.
    HistoryWindow* historyWindow();
    CurveGridWindow* curveTable();
    RecordingIndicator* recordingIndicator() const { return recording_; }
    CDataDisplay* dataViewer() const;
    CShiftTableWindow* shiftTable() const;
    LiveShiftFeed* liveShifts() const { return liveShifts_; }
    CFaultDisplay* faultDisplay() const { return faultDisplay_; }
    // The Tuning Help Viewer, made hidden when first asked for.
    CHelpDialog* helpViewer();
    SettingsSheets& settingsSheets() { return *sheets_; }
    const MainFrameCommands& commands() const { return *commands_; }
    // File > E-mail Data to Tech Support and File > Generate Diagnostic Report.
    SupportCommands& support() { return *support_; }
    QString statusText() const;
    QProgressBar* progressBar() const { return progress_; }
    // The texts of the Caps Lock, Num Lock and Scroll Lock indicators ("" while off).
    QStringList lockIndicatorTexts() const;
    // Enables and checks the commands as the state allows (also run periodically).
    void UpdateCommandUI();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectCommands();
    void createTuningView();
    void createGraphControlsBar();
    void createDashboardBar();
    // The calibration was replaced as a whole: the views follow and the undo history starts
    // anew.
    void calibrationReplaced();
    // An undo step put earlier or later values back into the calibration.
    void onChangeApplied(bool needsRebuild);
    // Edit > Undo and Redo name the steps they take.
    void updateUndoCommands();
    // View > Curve Table and View > History: the docks of the curves' numbers and the undo
    // steps.
    void createEditingWindows();
    void placeEditingWindow(QDockWidget* window, QAction* command);
    void createStatusBar();
    void updateTitle();
    void updateRecentFiles();
    // The save-modified question when the calibration has changes; false: the user cancelled.
    bool saveModifiedIfNeeded();
    void openDataViewer(bool live);
    void updateLockIndicators();
    void cyclePane(int step);
    void followUsb();
    void restoreLayout();
    void saveLayout();

    CGDXDoc& doc_;
    QtNotifier& notifier_;
    std::unique_ptr<MainFrameCommands> commands_;
    QtUserChoices choices_;
    CalibrationTransfer transfer_;
    SupportCommands* support_ = nullptr;
    RecentFileList recent_;
    DocumentUndo undo_;
    CGDXView* view_ = nullptr;
    CDynamicDialogBar* graphControls_ = nullptr;
    QDockWidget* graphControlsBar_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    CDashboard* dashboard_ = nullptr;
    QDockWidget* dashboardBar_ = nullptr;
    HistoryWindow* historyWindow_ = nullptr;
    CurveGridWindow* curveTable_ = nullptr;
    QAction* historyCommand_ = nullptr;
    QAction* curveTableCommand_ = nullptr;
    RecordingIndicator* recording_ = nullptr;
    QLabel* statusPane_ = nullptr;
    QLabel* lockIndicators_[3] = {};
    std::function<LockKeyStates()> lockKeys_ = readLockKeyStates;
    QProgressBar* progress_ = nullptr;
    QPointer<CDataDisplay> viewer_;
    QPointer<CShiftTableWindow> shiftTable_;
    LiveShiftFeed* liveShifts_ = nullptr;
    CFaultDisplay* faultDisplay_ = nullptr;
    CHelpDialog* helpViewer_ = nullptr; // made when first needed, lives as long as the window
    SettingsSheets* sheets_ = nullptr;
    QTimer* commandTimer_ = nullptr;
    std::unique_ptr<ControllerLinks> links_;
    QTimer* usbTimer_ = nullptr;
    PowerEvents* powerEvents_ = nullptr;
    bool powerEventsChosen_ = false;     // SetPowerEvents was called
    unsigned fullRefreshes_ = 0;         // full RefreshViews so far
    bool painted_ = false;               // the window has been painted once
    bool viewerAfterFirstPaint_ = false; // the live viewer opens once the window is painted
    CCOMSelectDlg::PortLister portLister_;
    bool viewerPending_ = false; // the data viewer opens after ViewerOpenDelayMs
    bool viewerWasOpen_ = true;  // as the layout remembers it
};
