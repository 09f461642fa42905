#pragma once

#include "controls/controlservices.h"
#include "document/documenthooks.h"
#include "shell/documentundo.h"
#include "shell/mainframecommands.h"
#include "shell/qtuserchoices.h"
#include "shell/recentfilelist.h"
#include "shell/supportcommands.h"
#include "transfer/calibrationtransfer.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <string>

class CCompareCalibration;
class CDashboard;
class CDynamicDialogBar;
class CGDXView;
class CDataDisplay;
class CFaultDisplay;
class CGDXDoc;
class CHelpDialog;
class QDockWidget;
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
    // Where the window layout is kept in the settings.
    static constexpr const char* LayoutSection = "BarPositions";

    CMainFrame(CGDXDoc& doc, QtNotifier& notifier, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- DocumentHooks ------------------------------------------------------------------------
    bool HasMainFrame() const override { return true; }
    void RefreshViews(bool fullRebuild) override;
    void RefreshSettingsSheet(bool openAllowed) override;
    void ModifiedChanged(bool modified) override;
    void RequestIdentificationRebuild() override;
    void RequestViewRefresh() override;

    // --- start-up -----------------------------------------------------------------------------
    // The built-in virtual controller is the connection: identify it now and, while the
    // calibration is still the generic one, start from its product's definition so that its
    // live data shows at once. Opens the data viewer on live data when it was open at the
    // last close (or on the first start).
    void StartWithSimulator();
    // The About and Getting Started boxes, as the settings ask.
    void ShowStartupBoxes();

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
    void OnViewDashboard();
    void OnViewDashboardConfig();
    void OnViewDataViewPanel();
    void OnViewFaultDisplay();
    void OnGettingStarted();
    void OnAppAbout();
    // View > Configure System Settings and Initial Setup Wizard (also run by File New).
    void OpenSystemSettings();
    void RunSetupWizard();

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
    CDataDisplay* dataViewer() const;
    CFaultDisplay* faultDisplay() const { return faultDisplay_; }
    CHelpDialog* helpViewer() const { return helpViewer_; }
    SettingsSheets& settingsSheets() { return *sheets_; }
    const MainFrameCommands& commands() const { return *commands_; }
    // File > E-mail Data to Tech Support and File > Generate Diagnostic Report.
    SupportCommands& support() { return *support_; }
    QString statusText() const;
    QProgressBar* progressBar() const { return progress_; }
    // Enables and checks the commands as the state allows (also run periodically).
    void UpdateCommandUI();

protected:
    void closeEvent(QCloseEvent* event) override;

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
    void createStatusBar();
    void updateTitle();
    void updateRecentFiles();
    // The save-modified question when the calibration has changes; false: the user cancelled.
    bool saveModifiedIfNeeded();
    void onIdentificationRebuild();
    void openDataViewer(bool live);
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
    QLabel* statusPane_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPointer<CDataDisplay> viewer_;
    CFaultDisplay* faultDisplay_ = nullptr;
    CHelpDialog* helpViewer_ = nullptr; // created hidden, lives as long as the window
    SettingsSheets* sheets_ = nullptr;
    QTimer* commandTimer_ = nullptr;
    bool viewerWasOpen_ = true; // as the layout remembers it
};
