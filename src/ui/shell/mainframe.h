#pragma once

#include "document/documenthooks.h"
#include "shell/mainframecommands.h"
#include "shell/qtuserchoices.h"
#include "shell/recentfilelist.h"
#include "transfer/calibrationtransfer.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <string>

class CDashboard;
class CDataDisplay;
class CFaultDisplay;
class CGDXDoc;
class CalibrationSummary;
class QDockWidget;
class QLabel;
class QProgressBar;
class QTimer;
class QtNotifier;

// The program's main window: menus, tool bar, the dashboard bar, the status bar with the
// controller's connection state and the progress of transfers, and the modeless windows it
// opens (data viewer, fault display). It is the document's window side (DocumentHooks) and
// carries out the File, View and Help commands.
class CMainFrame : public QMainWindow, public DocumentHooks {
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
    void RefreshSettingsSheet(bool /*openAllowed*/) override {}
    void ModifiedChanged(bool modified) override;
    void RequestIdentificationRebuild() override;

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
    void OnWriteCalibration();
    void OnReadCalibration();
    void OnStartDataLog();
    void OnStopDataLog();
    void OnViewDashboard();
    void OnViewDashboardConfig();
    void OnViewDataViewPanel();
    void OnViewFaultDisplay();
    void OnGettingStarted();
    void OnAppAbout();

    // --- for views and tests ------------------------------------------------------------------
    CGDXDoc& document() { return doc_; }
    CDashboard* dashboard() const { return dashboard_; }
    QDockWidget* dashboardBar() const { return dashboardBar_; }
    CDataDisplay* dataViewer() const;
    CFaultDisplay* faultDisplay() const { return faultDisplay_; }
    const MainFrameCommands& commands() const { return *commands_; }
    QString statusText() const;
    QProgressBar* progressBar() const { return progress_; }
    // Enables and checks the commands as the state allows (also run periodically).
    void UpdateCommandUI();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectCommands();
    void createDashboardBar();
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
    RecentFileList recent_;
    CalibrationSummary* summary_ = nullptr;
    CDashboard* dashboard_ = nullptr;
    QDockWidget* dashboardBar_ = nullptr;
    QLabel* statusPane_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPointer<CDataDisplay> viewer_;
    CFaultDisplay* faultDisplay_ = nullptr;
    QTimer* commandTimer_ = nullptr;
    bool viewerWasOpen_ = true; // as the layout remembers it
};
