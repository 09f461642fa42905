/*
 * Builds the main window around one document and routes commands, timers and document callbacks to
 * the parts that handle them. Menu actions reach the On... handlers, which change the document or
 * a window and then let UpdateCommandUI derive the command states again from what is there. The
 * document calls back through its hooks: RefreshViews rebuilds what depends on the definition, and
 * calibrationReplaced drops the undo history. The construction order matters, because the bars,
 * the editing windows and the connections refer to the tuning view and to each other.
 */
#include "shell/mainframe.h"

#include "base/settingsstore.h"
#include "controls/controlhelp.h"
#include "document/calibrationload.h"
#include "document/definitionchoice.h"
#include "document/gdxdoc.h"
#include "help/helpdialog.h"
#include "live/dashboard.h"
#include "live/dashboardconfig.h"
#include "live/datalogcommands.h"
#include "live/faultdisplay.h"
#include "settings/settingssheets.h"
#include "settings/settingstexts.h"
#include "shell/aboutdlg.h"
#include "shell/comparecalibration.h"
#include "shell/controllerconnection.h"
#include "shell/controllerlinks.h"
#include "shell/historywindow.h"
#include "shell/powerevents.h"
#include "shell/qtnotifier.h"
#include "shell/recordingindicator.h"
#include "shell/savefiledialog.h"
#include "shell/startdlg.h"
#include "tuning/curvegridwindow.h"
#include "tuning/dynamicdialogbar.h"
#include "tuning/gdxview.h"
#include "tuning/liveshiftfeed.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"
#include "viewer/shifttablewindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>

namespace {

// The first window: 1100 x 680, or as much of it as the screen has room for beside its
// panels, with a margin for the window frame.
QSize firstWindowSize() {
    const QSize preferred(1100, 680);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return preferred;
    const QSize room = screen->availableGeometry().size();
    // On an area of 1024 x 768 the room is 972 x 691, so the window becomes 972 x 680; on 1920 x
    // 1040 it is 1824 x 936 and the preferred size stands.
    return preferred.boundedTo(QSize(room.width() * 19 / 20, room.height() * 9 / 10));
}

// saveLayout writes under these keys and restoreLayout reads them; a renamed key leaves the stored
// value unread and its default applies.
constexpr const char* StateKey = "State";
constexpr const char* GeometryKey = "Geometry";
constexpr const char* DataViewerKey = "DataViewer";
constexpr const char* StatusBarKey = "StatusBar";
constexpr const char* CurveTableKey = "CurveTable";
constexpr const char* HistoryKey = "History";
// Counted in average character widths of the window's font; updateRecentFiles turns it into
// pixels.
constexpr int RecentTextWidth = 60;

QString fromStd(const std::string& s) {
    return QString::fromStdString(s);
}

// The text control that has the keyboard focus (an edit box of the settings or the bars):
// any widget with the clipboard slots of Qt's text editors.
QWidget* focusedTextControl() {
    // The slots are looked up by name, since Qt's line edits and text edits share no base class
    // that declares them. The Edit handlers invoke them by name in the same way.
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus->metaObject()->indexOfSlot("copy()") >= 0 &&
                   focus->metaObject()->indexOfSlot("paste()") >= 0
               ? focus
               : nullptr;
}

// The first local file among dropped data, or empty.
QString droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return {};
    // Web addresses are passed over, so a drop that mixes a link and a file still yields the file.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

// transfer_ is built from choices_, and members are initialized in the order the class declares
// them, whatever the order of this list: choices_ must stay declared before transfer_. The
// callback given to choices_ is only stored while the frame is still incomplete.
CMainFrame::CMainFrame(CGDXDoc& doc, QtNotifier& notifier, QWidget* parent)
    : QMainWindow(parent), doc_(doc), notifier_(notifier),
      commands_(std::make_unique<MainFrameCommands>(*this)),
      choices_(this, [this] { return OnFileSave(); }), transfer_(doc, choices_),
      recent_(doc.settings()), undo_(doc) {
    setMinimumSize(MinimumTrackingSize, MinimumTrackingSize);
    // Tool tips, status prompts and F1 help of the controls built from the definition.
    qApp->installEventFilter(new ControlHelpFilter(notifier_, this));
    // The order counts: the graph controls take *view_, createDashboardBar inserts its recording
    // indicator behind the status text that createStatusBar added, and connectCommands connects to
    // view_, graphControls_, liveShifts_ and support_.
    createTuningView();
    createStatusBar();
    createGraphControlsBar();
    createDashboardBar();
    support_ = new SupportCommands(doc_, this);
    connectCommands();
    sheets_ = new SettingsSheets(doc_, undo_, notifier_, *this, *this);
    setAcceptDrops(true);
    // Only the size of a first start; restoreLayout replaces it when a geometry was stored.
    resize(firstWindowSize());
    // Must come before restoreLayout, which may make the curve table and the history window and
    // then needs their commands for the check marks.
    createEditingWindows();
    restoreLayout();
    graphControlsBar_->show(); // an older layout may have closed it
    // Set only now, because a callback such as RefreshViews reaches into the graph controls, the
    // dashboard and the view.
    doc_.setHooks(this);
    // isHidden gives the bar's own state. isVisible would be false here in any case, as the frame
    // itself is not shown yet.
    if (!dashboardBar_->isHidden())
        dashboard_->StartDashboard();
    // These links start from an empty ControllerConnection and can be exchanged through
    // SetControllerLinks. Without a monitor none are made, and followUsb has nothing to do.
    if (doc_.monitor() != nullptr)
        links_ = std::make_unique<ControllerLinks>(*doc_.monitor(), doc_.settings(),
                                                   ControllerConnection{});
    // Listening to logind takes the system bus and a call to it: after the first paint, unless
    // the power events were chosen meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (!powerEventsChosen_)
            SetPowerEvents(new LogindPowerEvents(this));
    });

    // The focus, the clipboard, the lock keys and the sampler change without telling the frame, so
    // the command states are also derived again at intervals.
    commandTimer_ = new QTimer(this);
    connect(commandTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    commandTimer_->start(CommandUpdateMs);
    usbTimer_ = new QTimer(this);
    connect(usbTimer_, &QTimer::timeout, this, &CMainFrame::followUsb);
    usbTimer_->start(UsbCheckMs);
    updateRecentFiles();
    UpdateCommandUI();
}

CMainFrame::~CMainFrame() {
    // The bars and windows still signal while QWidget hides and deletes them after this body:
    // no handler may run on a frame whose members are gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    delete sheets_; // the settings sheet and its pages go while the document is whole
    sheets_ = nullptr;
    usbTimer_->stop();
    // closeEvent deletes the viewer already; this covers a frame that is destroyed without having
    // been closed. The viewer was given no parent, so it would not go with the frame.
    delete viewer_.data();
    // The document and the notifier are only referenced and can live longer than the frame, so
    // neither may keep a pointer to it or to its status widgets.
    doc_.setHooks(nullptr);
    notifier_.attach(nullptr, nullptr, nullptr);
}

// --- construction -------------------------------------------------------------------------------

void CMainFrame::createStatusBar() {
    statusPane_ = new QLabel(this);
    // Overrides the label's own minimum, which follows its text: a long message is cut off instead
    // of forcing the window wider.
    statusPane_->setMinimumWidth(1);
    statusBar()->addWidget(statusPane_, 1);
    progress_ = new QProgressBar(this);
    progress_->setMaximumWidth(220);
    progress_->setTextVisible(false);
    statusBar()->addPermanentWidget(progress_);
    // The lock key indicators keep their width whether lit or not.
    const QString widest = QStringLiteral("SCRL");
    // A reference to the pointer, so that the loop fills the array itself and not a copy of its
    // elements.
    for (QLabel*& indicator : lockIndicators_) {
        indicator = new QLabel(this);
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(widest) + 12);
        statusBar()->addPermanentWidget(indicator);
    }
    notifier_.attach(this, statusPane_, progress_);
}

void CMainFrame::createTuningView() {
    view_ = new CGDXView(doc_, undo_, this);
    liveShifts_ = new LiveShiftFeed(doc_, *view_, this);
    setCentralWidget(view_);
    connect(&undo_, &DocumentUndo::changeApplied, this, &CMainFrame::onChangeApplied);
}

void CMainFrame::createGraphControlsBar() {
    graphControlsBar_ = new QDockWidget(QString::fromLatin1(CDynamicDialogBar::Caption), this);
    // Qt stores and restores dock places by object name. With another name the place from an
    // earlier session is not found; the same holds for the dashboard's bar.
    graphControlsBar_->setObjectName(QStringLiteral("GraphControlsBar"));
    graphControlsBar_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* scroll = new QScrollArea(graphControlsBar_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Nothing scrolls sideways, so it is the minimum width set in the rebuilt handler that keeps
    // the rows from being cut off at the side.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphControls_ = new CDynamicDialogBar(doc_, *view_, undo_, scroll);
    scroll->setWidget(graphControls_);
    graphControlsBar_->setWidget(scroll);
    addDockWidget(Qt::RightDockWidgetArea, graphControlsBar_);
    // The bar is never closed: it moves and floats, and nothing would bring it back.
    graphControlsBar_->setFeatures(QDockWidget::DockWidgetMovable |
                                   QDockWidget::DockWidgetFloatable);
    // The bar's width follows its rows (their texts differ between definitions), with room
    // for the scroll bar a short window shows beside them.
    connect(graphControls_, &CDynamicDialogBar::rebuilt, scroll, [this, scroll] {
        scroll->setMinimumWidth(graphControls_->sizeHint().width() +
                                scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    });
    // After the connection above, so that a rebuilt signal from this first build already sets the
    // width.
    graphControls_->BuildGraphControls(true);
    connect(graphControls_, &CDynamicDialogBar::edited, this, [this] {
        // The settings sheets are made after this bar and deleted before it, so the pointer can be
        // null while the bar exists.
        if (sheets_ != nullptr)
            sheets_->Refresh(); // a control button may have switched a setting
        UpdateCommandUI();
    });
}

void CMainFrame::createEditingWindows() {
    // The windows themselves are made when first shown: start-up paints sooner without them.
    curveTableCommand_ = new QAction(tr("C&urve Table"), this);
    curveTableCommand_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    curveTableCommand_->setStatusTip(tr("Show or hide the shown curves as a table of numbers"));
    historyCommand_ = new QAction(tr("&History"), this);
    historyCommand_->setStatusTip(
        tr("Show or hide the list of undo steps; click one to go back to it"));
    for (QAction* command : {curveTableCommand_, historyCommand_}) {
        command->setCheckable(true);
        // triggered follows a click but not setChecked, so placeEditingWindow can correct the
        // check mark without opening or closing the window.
        connect(command, &QAction::triggered, this, [this, command](bool on) {
            // At the first click the accessor makes the window, and placeEditingWindow may clear
            // the check mark again while it is still hidden. `on` is a copy and keeps what the
            // click asked for; showing the window then sets the mark through its toggle action.
            QDockWidget* window = command == curveTableCommand_
                                      ? static_cast<QDockWidget*>(curveTable())
                                      : static_cast<QDockWidget*>(historyWindow());
            // As the window's own toggle does.
            if (on)
                window->show();
            else
                window->close();
        });
    }
    // After Controller Fault Display, before the separator that follows it.
    QMenu* view = commands_->viewMenu;
    const QList<QAction*> items = view->actions();
    const qsizetype fault = items.indexOf(commands_->viewFaultDisplay);
    // A null `before` makes insertAction append. With the fault command at index 5 of 8 actions,
    // `before` is the action at index 6; as both commands are inserted in front of that same
    // action, Curve Table stands above History.
    QAction* before = fault + 1 < items.size() ? items[fault + 1] : nullptr;
    view->insertAction(before, curveTableCommand_);
    view->insertAction(before, historyCommand_);
}

// A window made after the layout was restored takes the place the layout kept for it; its
// command's check mark follows whether it is shown.
void CMainFrame::placeEditingWindow(QDockWidget* window, QAction* command) {
    // When the layout kept no place for the window this changes nothing, and the window stays
    // hidden where its maker added it.
    restoreDockWidget(window);
    command->setChecked(!window->isHidden());
    // Needed for windows made inside restoreLayout: there restoreState runs after this and may
    // show the window only then, and the check mark follows through this connection.
    connect(window->toggleViewAction(), &QAction::toggled, command, &QAction::setChecked);
}

CurveGridWindow* CMainFrame::curveTable() {
    if (curveTable_ != nullptr)
        return curveTable_;
    curveTable_ = new CurveGridWindow(doc_, *view_, undo_, notifier_, this);
    // Under the graph, above the dashboard, the full width of the window.
    addDockWidget(Qt::BottomDockWidgetArea, curveTable_);
    splitDockWidget(curveTable_, dashboardBar_, Qt::Vertical);
    // Hidden before placeEditingWindow, so that a new window is shown only if the layout or the
    // command asks for it.
    curveTable_->hide();
    connect(curveTable_, &CurveGridWindow::edited, this, &CMainFrame::UpdateCommandUI);
    connect(graphControls_, &CDynamicDialogBar::rebuilt, curveTable_, &CurveGridWindow::refresh);
    placeEditingWindow(curveTable_, curveTableCommand_);
    return curveTable_;
}

HistoryWindow* CMainFrame::historyWindow() {
    if (historyWindow_ != nullptr)
        return historyWindow_;
    historyWindow_ = new HistoryWindow(undo_, this);
    addDockWidget(Qt::RightDockWidgetArea, historyWindow_);
    historyWindow_->hide();
    placeEditingWindow(historyWindow_, historyCommand_);
    return historyWindow_;
}

void CMainFrame::createDashboardBar() {
    dashboardBar_ = new QDockWidget(QString::fromLatin1(CDashboard::Caption), this);
    dashboardBar_->setObjectName(QStringLiteral("Dashboard"));
    dashboardBar_->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    dashboard_ = new CDashboard(doc_);
    dashboardBar_->setWidget(new CDashboardScrollArea(dashboard_, dashboardBar_));
    addDockWidget(Qt::BottomDockWidgetArea, dashboardBar_);
    recording_ = new RecordingIndicator(doc_.sampler(), dashboardBar_, this);
    statusBar()->insertPermanentWidget(1, recording_); // after the status text, before the rest
    connect(dashboard_, &CDashboard::captionChanged, this, [this](const QString& caption) {
        recording_->setDashboardCaption(caption); // with the recording's name while it runs
        // Long commands hold this thread: show the state now, as the status bar does.
        if (dashboardBar_->isVisible())
            dashboardBar_->repaint();
    });
    // The live operating point moves the tuning view's cursor marker.
    connect(dashboard_, &CDashboard::cursorMarkerChanged, view_, qOverload<>(&QWidget::update));
    // Closing the bar (docked or floating) stops its live data work. Floating and docking
    // hide it for a moment only: act on how it stands once that is over (and not while the
    // window itself is closed or not yet shown).
    connect(dashboardBar_, &QDockWidget::visibilityChanged, this, [this](bool) {
        // dashboard_ is the context object, so the deferred call is dropped if the dashboard is
        // deleted before it runs.
        QTimer::singleShot(0, dashboard_, [this] {
            if (isVisible())
                dashboard_->FollowBar(!dashboardBar_->isHidden());
        });
    });
}

void CMainFrame::connectCommands() {
    const MainFrameCommands& c = *commands_;
    connect(c.fileNew, &QAction::triggered, this, &CMainFrame::OnFileNew);
    connect(c.fileOpen, &QAction::triggered, this, &CMainFrame::OnFileOpen);
    connect(c.fileSave, &QAction::triggered, this, &CMainFrame::OnFileSave);
    connect(c.fileSaveAs, &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
    connect(c.sendMail, &QAction::triggered, support_, &SupportCommands::OnSendMail);
    connect(c.diagnosticReport, &QAction::triggered, this, [this] {
        support_->OnGenerateDiagnosticReport();
        UpdateCommandUI(); // a failed read leaves the controller disconnected
    });
    connect(c.compareCalibration, &QAction::triggered, this, &CMainFrame::OnCompareCalibration);
    // Verify after write: a setting, on unless the user turned it off.
    const bool verify = doc_.settings().getInt(CalibrationTransfer::VerifySection,
                                               CalibrationTransfer::VerifyKey, 1) != 0;
    // The check mark is set before toggled is connected, so that taking over the stored value does
    // not write it back to the settings.
    c.verifyAfterWrite->setChecked(verify);
    transfer_.setVerifyAfterWrite(verify);
    connect(c.verifyAfterWrite, &QAction::toggled, this, [this](bool on) {
        transfer_.setVerifyAfterWrite(on);
        doc_.settings().writeInt(CalibrationTransfer::VerifySection, CalibrationTransfer::VerifyKey,
                                 on ? 1 : 0);
    });
    connect(c.writeCalibration, &QAction::triggered, this, &CMainFrame::OnWriteCalibration);
    connect(c.readCalibration, &QAction::triggered, this, &CMainFrame::OnReadCalibration);
    connect(c.startDataLog, &QAction::triggered, this, &CMainFrame::OnStartDataLog);
    connect(c.stopDataLog, &QAction::triggered, this, &CMainFrame::OnStopDataLog);
    // The path is read from the action when it is clicked. updateRecentFiles can therefore give
    // the actions other files without touching these connections.
    for (QAction* recent : c.recentFiles)
        connect(recent, &QAction::triggered, this,
                [this, recent] { OpenDocumentFile(recent->data().toString()); });
    connect(c.print, &QAction::triggered, this, &CMainFrame::OnFilePrint);
    connect(c.printPreview, &QAction::triggered, this, &CMainFrame::OnFilePrintPreview);
    connect(c.printSetup, &QAction::triggered, this, &CMainFrame::OnFilePrintSetup);
    // Exit goes through close, so closeEvent asks about unsaved changes and stores the layout as
    // for any other way of closing the window.
    connect(c.exit, &QAction::triggered, this, &QWidget::close);
    connect(c.undo, &QAction::triggered, this, &CMainFrame::OnEditUndo);
    connect(c.redo, &QAction::triggered, this, &CMainFrame::OnEditRedo);
    connect(c.cut, &QAction::triggered, this, &CMainFrame::OnEditCut);
    connect(c.copy, &QAction::triggered, this, &CMainFrame::OnEditCopy);
    connect(c.paste, &QAction::triggered, this, &CMainFrame::OnEditPaste);
    connect(&undo_, &DocumentUndo::historyChanged, this, &CMainFrame::updateUndoCommands);
    connect(view_, &CGDXView::edited, this, &CMainFrame::UpdateCommandUI);
    connect(c.viewToolBar, &QAction::triggered, this, &CMainFrame::OnViewToolBar);
    connect(c.viewStatusBar, &QAction::triggered, this, &CMainFrame::OnViewStatusBar);
    connect(c.viewDashboard, &QAction::triggered, this, &CMainFrame::OnViewDashboard);
    connect(c.viewDashboardConfig, &QAction::triggered, this, &CMainFrame::OnViewDashboardConfig);
    connect(c.viewDataViewPanel, &QAction::triggered, this, &CMainFrame::OnViewDataViewPanel);
    connect(c.viewFaultDisplay, &QAction::triggered, this, &CMainFrame::OnViewFaultDisplay);
    connect(c.viewShiftTable, &QAction::triggered, this, &CMainFrame::OnViewShiftTable);
    connect(c.showLogShifts, &QAction::triggered, this, &CMainFrame::OnShowLogShifts);
    // The curves were built anew (an option, the units, another calibration): the schedule
    // is checked and the shifts measured again against them.
    connect(graphControls_, &CDynamicDialogBar::rebuilt, this, [this] {
        view_->checkSchedule();
        liveShifts_->restart();
        if (shiftTable_ && !shiftTable_->logPath().isEmpty())
            shiftTable_->analyseLog(shiftTable_->logPath());
    });
    // The marks of a log belong to the shift table's window, which also knows the log's path;
    // without that window there is no log to show.
    connect(view_, &CGDXView::shiftMarkActivated, this, [this](quint64 record) {
        if (shiftTable_)
            showLogMoment(shiftTable_->logPath(), record);
    });
    connect(c.communicationSetup, &QAction::triggered, this, &CMainFrame::OnCommunicationSetup);
    connect(c.helpTopics, &QAction::triggered, this, &CMainFrame::OnHelpTopics);
    connect(c.help, &QAction::triggered, this, &CMainFrame::OnHelp);
    connect(c.contextHelp, &QAction::triggered, this, &CMainFrame::OnContextHelp);
    connect(c.nextPane, &QAction::triggered, this, &CMainFrame::OnNextPane);
    connect(c.previousPane, &QAction::triggered, this, &CMainFrame::OnPreviousPane);
    connect(c.gettingStarted, &QAction::triggered, this, &CMainFrame::OnGettingStarted);
    connect(c.about, &QAction::triggered, this, &CMainFrame::OnAppAbout);
    connect(c.setupWizard, &QAction::triggered, this, &CMainFrame::RunSetupWizard);
    connect(c.systemSettings, &QAction::triggered, this, &CMainFrame::OpenSystemSettings);
    // Brings the states up to date as a menu opens, without waiting for the next timer tick.
    for (QMenu* menu : {c.fileMenu, c.editMenu, c.viewMenu, c.helpMenu})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

// --- DocumentHooks ------------------------------------------------------------------------------

void CMainFrame::RefreshViews(bool fullRebuild) {
    if (fullRebuild) {
        // RequestViewRefresh compares this count to learn whether a full rebuild has run since it
        // was called, so it must go up on each one.
        ++fullRefreshes_;
        graphControls_->BuildGraphControls(false);
        // Stopped even when the bar is hidden, so that nothing goes on with the old definition;
        // only a bar that is shown starts again.
        dashboard_->StopDashboard();
        if (!dashboardBar_->isHidden())
            dashboard_->StartDashboard();
        if (viewer_) {
            // The live engine numbers the plotted items by the new definition.
            const bool live = viewer_->model().mode() == ViewerMode::Live;
            viewer_->BuildLegend();
            if (live)
                viewer_->ViewLiveData();
        }
        if (faultDisplay_ != nullptr && faultDisplay_->isVisible())
            faultDisplay_->model().LoadFaultCodes();
    }
    // With fullRebuild false, this refill and the title are all that is refreshed.
    view_->refill();
    updateTitle();
}

// Steps recorded on the former calibration must not be applied to another one. New, Open, a read
// from the controller and a rebuilt identification therefore come through here after the new
// values are in place.
void CMainFrame::calibrationReplaced() {
    undo_.reset();
    UpdateCommandUI();
}

// Answers an undone or redone step, whose values are in the document by now. A step that needs it
// gets the full rebuild, with dashboard and viewer; any other has just the graph controls built
// again. The settings sheet is refreshed in both cases, because the step may have changed a
// setting it shows.
void CMainFrame::onChangeApplied(bool needsRebuild) {
    if (needsRebuild)
        RefreshViews(true);
    else
        graphControls_->BuildGraphControls(true);
    view_->refill();
    sheets_->Refresh();
    UpdateCommandUI();
}

void CMainFrame::RefreshSettingsSheet(bool openAllowed) {
    sheets_->RefreshSettingsSheet(openAllowed);
}

void CMainFrame::ModifiedChanged(bool) {
    updateTitle();
}

void CMainFrame::IdentificationRebuilt() {
    calibrationReplaced();
}

// Posts the refresh, so that the caller finishes before widgets are rebuilt under it. If the count
// was 4 at the call and another full rebuild has made it 5 when the posted call runs, RefreshViews
// is skipped; the settings sheet and the undo history are still brought up to date.
void CMainFrame::RequestViewRefresh() {
    // A full rebuild that runs before this one (the start-up's, right after the controller
    // was identified) already shows the new state: the views are not built twice.
    const unsigned requestedAt = fullRefreshes_;
    QMetaObject::invokeMethod(
        this,
        [this, requestedAt] {
            if (fullRefreshes_ == requestedAt)
                RefreshViews(true);
            RefreshSettingsSheet(false);
            calibrationReplaced();
        },
        Qt::QueuedConnection);
}

// --- start-up -----------------------------------------------------------------------------------

void CMainFrame::StartWithSimulator(bool viewerAfterFirstPaint) {
    // When this returns false, the undo history and the data viewer are left alone.
    if (!StartWithController(doc_))
        return;
    calibrationReplaced();
    ControllerStarted(viewerAfterFirstPaint);
}

// Opens the data viewer again if it was open when the layout was saved. Before the first paint,
// and if the caller asks for it, this only sets a flag that event() picks up; otherwise the viewer
// opens at once. A viewer that is already there is left alone.
void CMainFrame::ControllerStarted(bool viewerAfterFirstPaint) {
    if (viewerWasOpen_ && !viewer_) {
        if (viewerAfterFirstPaint && !painted_)
            viewerAfterFirstPaint_ = true;
        else
            openDataViewer(true);
    }
}

bool CMainFrame::event(QEvent* event) {
    // The base class goes first, so that the first paint has been handled before painted_ records
    // it.
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        if (viewerAfterFirstPaint_)
            QTimer::singleShot(0, this, [this] {
                viewerAfterFirstPaint_ = false;
                // The viewer may have been opened between the paint and this call, and
                // openDataViewer must not run while one exists.
                if (!viewerWasOpen_ || viewer_)
                    return;
                openDataViewer(true);
                // Behind the main window, as when it opened before it, and without the focus.
                raise();
                activateWindow();
            });
    }
    return handled;
}

// The two boxes run modally, one after the other, so this returns only after both were closed. The
// menu commands for the same boxes open them modeless.
void CMainFrame::ShowStartupBoxes() {
    if (doc_.ShowAboutAtStartup()) {
        CAboutDlg about(doc_, this);
        about.exec();
    }
    if (doc_.ShowStartBoxAtStartup()) {
        CStartDlg start(doc_, this);
        start.exec();
    }
}

// --- title, status and command states ------------------------------------------------------------

void CMainFrame::updateTitle() {
    // [*] is Qt's place for the modified mark, which setWindowModified shows or clears without a
    // new title. Both values go into one arg call, so a document title that contains %2 is not
    // filled in a second time.
    const QString title =
        QStringLiteral("%1[*] - %2").arg(fromStd(doc_.GetTitle()), QString::fromLatin1(FrameTitle));
    // This runs on every command update, so the title is set only when it differs.
    if (windowTitle() != title)
        setWindowTitle(title);
    setWindowModified(doc_.IsModified());
}

CDataDisplay* CMainFrame::dataViewer() const {
    return viewer_.data();
}

QString CMainFrame::statusText() const {
    return statusPane_->text();
}

// Derives the states anew instead of tracking changes, which lets any handler call it after
// whatever it did. It runs from the timer, when menus open and at the end of many handlers, so it
// has to stay quick and must not change the calibration.
void CMainFrame::UpdateCommandUI() {
    const MainFrameCommands& c = *commands_;
    const bool canTransfer = transfer_.CanTransfer();
    c.writeCalibration->setEnabled(canTransfer);
    c.readCalibration->setEnabled(canTransfer);
    const LiveSampler* sampler = doc_.sampler();
    c.startDataLog->setEnabled(sampler != nullptr &&
                               DataLogCommands::StartDataLogEnabled(*sampler));
    c.stopDataLog->setEnabled(sampler != nullptr && DataLogCommands::StopDataLogEnabled(*sampler));
    updateUndoCommands();
    // A focused text control comes first, as in the Edit handlers. Without one, Copy needs a
    // current curve, Paste needs a curve and text on the clipboard, and Cut is off, since curves
    // are not cut.
    const bool textFocus = focusedTextControl() != nullptr;
    c.cut->setEnabled(textFocus);
    c.copy->setEnabled(textFocus || view_->currentCurve() >= 0);
    c.paste->setEnabled(
        textFocus || (view_->currentCurve() >= 0 && !QApplication::clipboard()->text().isEmpty()));
    c.viewToolBar->setChecked(!c.toolBar->isHidden());
    c.viewStatusBar->setChecked(!statusBar()->isHidden());
    c.viewDashboard->setChecked(!dashboardBar_->isHidden());
    // Closing the viewer deletes it, so it is open exactly while the pointer is set.
    c.viewDataViewPanel->setChecked(!viewer_.isNull());
    c.viewFaultDisplay->setChecked(faultDisplay_ != nullptr && faultDisplay_->isVisible());
    updateLockIndicators();
    updateTitle();
}

void CMainFrame::updateLockIndicators() {
    // Without a reader in lockKeys_ the three indicators stay dark.
    const LockKeyStates states = lockKeys_ ? lockKeys_() : LockKeyStates{};
    // lit, names and lockIndicators_ share one order: index 0 is caps lock, 1 num lock and 2
    // scroll lock. A change to one has to be made in the others.
    const bool lit[] = {states.capsLock, states.numLock, states.scrollLock};
    const char* names[] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        const QString text = lit[i] ? QString::fromLatin1(names[i]) : QString();
        // An unchanged text is left alone, so the frequent updates cause no needless layout work
        // in the status bar.
        if (lockIndicators_[i]->text() != text)
            lockIndicators_[i]->setText(text);
    }
}

QStringList CMainFrame::lockIndicatorTexts() const {
    QStringList texts;
    for (const QLabel* indicator : lockIndicators_)
        texts << indicator->text();
    return texts;
}

void CMainFrame::updateRecentFiles() {
    const auto& files = recent_.files();
    for (int i = 0; i < MainFrameCommands::RecentFileCount; ++i) {
        QAction* action = commands_->recentFiles[i];
        // The menu has a fixed number of entries: with 3 recent files the entries 0 to 2 are
        // filled and the rest are hidden.
        if (i >= static_cast<int>(files.size())) {
            action->setVisible(false);
            continue;
        }
        const QString path = fromStd(files[static_cast<std::size_t>(i)]);
        // Shortened in the middle, so that both the start of the path and the file name stay
        // readable.
        const QString shown =
            fontMetrics().elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle,
                                     fontMetrics().averageCharWidth() * RecentTextWidth);
        // The path is filled in last, so a %1 within it is left as it is. The first file gets the
        // text "&1 ..." and with it the key 1 in the menu.
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        action->setStatusTip(QStringLiteral("Open this document"));
        // The full path, because the shown text may be shortened; this is what a click opens.
        action->setData(path);
        action->setVisible(true);
    }
}

// --- File commands ------------------------------------------------------------------------------

bool CMainFrame::saveModifiedIfNeeded() {
    // True means the caller may go on and replace or close the calibration. An unmodified one
    // brings no question, as SaveModified is then not called at all.
    return !doc_.IsModified() || choices_.SaveModified(doc_.GetTitle());
}

void CMainFrame::OnFileNew() {
    // An open settings sheet works on the calibration that is about to be replaced, so it has to
    // be closed first. Any answer but Yes ends the command with nothing changed.
    if (sheets_->settingsSheetOpen()) {
        if (notifier_.message(SettingsText::CloseSheetFirst, SettingsText::CloseSheetFirstCaption,
                              MessageIcon::Question, MessageButtons::YesNo) != MessageResult::Yes)
            return;
        sheets_->CloseSystemSettings();
    }
    if (!saveModifiedIfNeeded())
        return;
    doc_.OnNewDocument();
    calibrationReplaced();
    // The program's start made the first new calibration; every later one is set up here.
    RunSetupWizard();
}

void CMainFrame::OnFileOpen() {
    // The dialog starts in the folder of the current file, or in the working directory while the
    // calibration has no file.
    const QString start = doc_.GetPathName().empty()
                              ? QDir::currentPath()
                              : QFileInfo(fromStd(doc_.GetPathName())).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), start,
                                                      QString::fromLatin1(CalibrationFilter));
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

// Shared by Open, the recent files and a dropped file. False stands both for a declined save
// question and for a failed load. A loaded file enters the recent list and an unreadable one
// leaves it, while any other failure keeps the entry as it is. Only a successful load drops the
// undo history.
bool CMainFrame::OpenDocumentFile(const QString& path) {
    if (!saveModifiedIfNeeded())
        return false;
    const std::string file = path.toStdString();
    const CalibrationLoadResult result = OpenCalibrationFile(doc_, file);
    if (result.ok())
        recent_.add(file);
    else if (result.status == CalibrationLoadStatus::Unreadable)
        recent_.remove(file);
    updateRecentFiles();
    if (result.ok())
        calibrationReplaced();
    return result.ok();
}

// Serves the menu and also the save question of choices_, which needs the result: a cancelled Save
// As gives false, so the caller can tell that nothing was saved.
bool CMainFrame::OnFileSave() {
    if (doc_.GetPathName().empty())
        return OnFileSaveAs();
    return DoSave(fromStd(doc_.GetPathName()));
}

bool CMainFrame::OnFileSaveAs() {
    // An unnamed calibration is proposed under its title in the working directory: the title Test
    // in /work gives /work/Test. A named one proposes its own path.
    const QString proposed = doc_.GetPathName().empty()
                                 ? QDir::current().filePath(fromStd(doc_.GetTitle()))
                                 : fromStd(doc_.GetPathName());
    const QString path =
        askSaveFileName(this, tr("Save As"), proposed, QString::fromLatin1(CalibrationFilter),
                        QString::fromLatin1(CalibrationExtension));
    return !path.isEmpty() && DoSave(path);
}

// The one place where the frame writes a calibration file, for both Save and Save As. Only a
// successful save marks the present history position as the clean one and enters the file in the
// recent list; after a failure the steps still count as unsaved. The title is refreshed either
// way.
bool CMainFrame::DoSave(const QString& path) {
    const std::string file = path.toStdString();
    const bool saved = SaveCalibrationFile(doc_, file);
    if (saved) {
        recent_.add(file);
        updateRecentFiles();
        undo_.markSaved();
    }
    updateTitle();
    return saved;
}

void CMainFrame::OnCompareCalibration() {
    const QString start = doc_.GetPathName().empty()
                              ? QDir::currentPath()
                              : QFileInfo(fromStd(doc_.GetPathName())).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, tr(CCompareCalibration::Title), start,
                                                      QString::fromLatin1(CalibrationFilter));
    if (!path.isEmpty())
        OpenCompareWindow(path);
}

CCompareCalibration* CMainFrame::OpenCompareWindow(const QString& path) {
    return CCompareCalibration::Open(doc_, path, this);
}

void CMainFrame::OnWriteCalibration() {
    // The action's state can be as old as the last command update, so the condition is tested
    // again at the moment of use. The read and data log handlers do the same.
    if (!transfer_.CanTransfer())
        return;
    transfer_.OnWriteCalibration();
    UpdateCommandUI();
}

void CMainFrame::OnReadCalibration() {
    if (!transfer_.CanTransfer())
        return;
    // The undo history is dropped only when the summary lists something as done; after a read that
    // brought nothing the steps remain usable.
    const TransferSummary summary = transfer_.OnReadCalibration();
    if (!summary.done.empty())
        calibrationReplaced();
    UpdateCommandUI();
}

void CMainFrame::OnStartDataLog() {
    if (doc_.sampler() == nullptr || !DataLogCommands::StartDataLogEnabled(*doc_.sampler()))
        return;
    DataLogCommands::StartDataLog(*doc_.sampler(), *dashboard_, doc_.notifier());
    // Shows the new state at once, without waiting for the indicator to notice it.
    recording_->refresh();
    UpdateCommandUI();
}

void CMainFrame::OnStopDataLog() {
    if (doc_.sampler() == nullptr || !DataLogCommands::StopDataLogEnabled(*doc_.sampler()))
        return;
    DataLogCommands::StopDataLog(*doc_.sampler(), *dashboard_);
    recording_->refresh();
    UpdateCommandUI();
}

// Made at first use and then shared by Print, the preview and the page setup, so that the
// orientation and paper chosen in one of them hold in the others for as long as the frame lives.
QPrinter& CMainFrame::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageOrientation(QPageLayout::Landscape); // the graph is wide
    }
    return *printer_;
}

void CMainFrame::OnFilePrint() {
    QPrintDialog dialog(&printer(), this);
    if (dialog.exec() == QDialog::Accepted)
        view_->print(printer());
}

void CMainFrame::OnFilePrintPreview() {
    QPrintPreviewDialog preview(&printer(), this);
    // The preview asks for its pages through this signal and may do so repeatedly, for instance
    // after a change of orientation. The drawing goes to the printer it hands over.
    connect(&preview, &QPrintPreviewDialog::paintRequested, view_,
            [this](QPrinter* p) { view_->print(*p); });
    preview.exec();
}

void CMainFrame::OnFilePrintSetup() {
    QPageSetupDialog dialog(&printer(), this);
    dialog.exec();
}

// --- Edit commands ------------------------------------------------------------------------------

void CMainFrame::OnEditUndo() {
    // Nothing is refreshed here: an applied step comes back as changeApplied, which
    // onChangeApplied answers.
    undo_.undo();
}

void CMainFrame::OnEditRedo() {
    undo_.redo();
}

void CMainFrame::updateUndoCommands() {
    const MainFrameCommands& c = *commands_;
    // A step's name may hold "&": shown as itself, not as a mnemonic.
    const auto menuText = [](const QString& text) {
        // "Undo A & B" becomes "&Undo A && B": the U is the mnemonic, and the doubled sign is
        // shown as a single one.
        QString shown = text;
        return QLatin1Char('&') + shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    };
    const CalibrationHistory& h = undo_.history();
    c.undo->setText(menuText(undo_.undoText()));
    c.redo->setText(menuText(undo_.redoText()));
    // Status tips take the plain text, since they do not read "&" as a mnemonic; doubling it would
    // show two.
    c.undo->setStatusTip(h.canUndo() ? undo_.undoText() : tr("Undo the last action"));
    c.redo->setStatusTip(h.canRedo() ? undo_.redoText() : tr("Redo the previously undone action"));
    c.undo->setEnabled(h.canUndo());
    c.redo->setEnabled(h.canRedo());
}

void CMainFrame::OnEditCut() {
    // A curve can be copied but not cut, so without a focused text control this does nothing.
    if (QWidget* text = focusedTextControl())
        QMetaObject::invokeMethod(text, "cut");
}

void CMainFrame::OnEditCopy() {
    if (QWidget* text = focusedTextControl()) {
        QMetaObject::invokeMethod(text, "copy");
        return;
    }
    // With no curve text to offer, the clipboard keeps what it holds.
    const QString curve = view_->copyText();
    if (!curve.isEmpty())
        QApplication::clipboard()->setText(curve);
}

void CMainFrame::OnEditPaste() {
    if (QWidget* text = focusedTextControl()) {
        QMetaObject::invokeMethod(text, "paste");
        return;
    }
    view_->pasteText(QApplication::clipboard()->text());
}

// --- View commands ------------------------------------------------------------------------------

void CMainFrame::OnViewToolBar() {
    commands_->toolBar->setVisible(commands_->toolBar->isHidden());
    UpdateCommandUI();
}

void CMainFrame::OnViewStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
    UpdateCommandUI();
}

void CMainFrame::OnViewDashboard() {
    if (!dashboardBar_->isHidden()) {
        // The dashboard is stopped right here and not left to the deferred visibility handler.
        dashboardBar_->hide();
        dashboard_->StopDashboard();
    } else {
        dashboardBar_->show();
        // Stopped first, so that the start below begins from a stopped dashboard whatever state it
        // was left in.
        dashboard_->StopDashboard();
        dashboard_->StartDashboard();
    }
    UpdateCommandUI();
}

void CMainFrame::OnViewDashboardConfig() {
    CDashBoardConfig config(doc_, this);
    // While the bar is hidden the new choice simply waits for the next StartDashboard.
    if (config.exec() != QDialog::Accepted || dashboardBar_->isHidden())
        return;
    // The new choice shows at once.
    dashboard_->StopDashboard();
    dashboard_->StartDashboard();
}

// Callers make sure that no viewer exists: a second one would take the first one's place in
// viewer_, and the first would stay open out of the frame's reach. It is given no parent, so the
// frame has to delete it itself.
void CMainFrame::openDataViewer(bool live) {
    viewer_ = new CDataDisplay(doc_);
    viewer_->setAttribute(Qt::WA_DeleteOnClose);
    // Queued, so that the command states are derived after the viewer is wholly gone and not in
    // the midst of its destruction.
    connect(viewer_, &QObject::destroyed, this, &CMainFrame::UpdateCommandUI, Qt::QueuedConnection);
    if (live)
        viewer_->ViewLiveData();
    viewer_->show();
}

void CMainFrame::OnViewDataViewPanel() {
    if (viewer_) {
        delete viewer_.data(); // the viewer leaves the live engine as it goes
    } else if (!viewerPending_) {
        // Keeps further clicks during the delay from starting a second timer. When the timer
        // fires, viewer_ is tested again, because another path such as showLogMoment may have
        // opened a viewer meanwhile.
        viewerPending_ = true;
        QTimer::singleShot(ViewerOpenDelayMs, this, [this] {
            viewerPending_ = false;
            if (!viewer_)
                openDataViewer(false);
            UpdateCommandUI();
        });
    }
    // The click can switch the check mark although the viewer opens only after the delay; this
    // puts it back to the present state until then.
    UpdateCommandUI();
}

CShiftTableWindow* CMainFrame::shiftTable() const {
    return shiftTable_;
}

// Makes the window with its connections when there is none, which is again the case after it was
// closed, because closing deletes it. The connections must therefore be made here and not once in
// connectCommands.
CShiftTableWindow& CMainFrame::ensureShiftTable() {
    if (!shiftTable_) {
        shiftTable_ = new CShiftTableWindow(doc_, this);
        shiftTable_->setAttribute(Qt::WA_DeleteOnClose);
        connect(shiftTable_, &CShiftTableWindow::momentRequested, this, &CMainFrame::showLogMoment);
        // The marks on the tuning view follow the table's log and go with the window.
        CShiftTableWindow* table = shiftTable_;
        // The live stream's marks give way to the log's while its window is open.
        connect(table, &CShiftTableWindow::analysed, this, [this, table] {
            // The live marks pause only for a log that was analysed successfully; a failed
            // analysis lets them go on. `table` is its own sender, so the captured pointer is
            // valid whenever this runs.
            liveShifts_->setPaused(table->result().ok);
            view_->setShiftMarks(table->curves(), table->result().shifts, table->result().lockups);
        });
        // (In the view's context: no call once the view is gone, as when the frame closes.)
        connect(table, &QObject::destroyed, view_, [this] {
            view_->clearShiftMarks();
            liveShifts_->setPaused(false);
        });
    }
    return *shiftTable_;
}

void CMainFrame::OnShowLogShifts() {
    CShiftTableWindow& table = ensureShiftTable();
    table.show();
    table.onOpenLog();
}

void CMainFrame::OnViewShiftTable() {
    ensureShiftTable();
    // A log open in the data viewer is taken over into the table. Live data and a viewer without a
    // file offer none, and a log the table already holds is not analysed a second time.
    if (viewer_ && viewer_->model().mode() != ViewerMode::Live &&
        !viewer_->model().path().empty() &&
        shiftTable_->logPath().toStdString() != viewer_->model().path())
        shiftTable_->analyseLog(QString::fromStdString(viewer_->model().path()));
    shiftTable_->show();
    shiftTable_->raise();
    shiftTable_->activateWindow();
}

// Reached from the shift table's momentRequested and from a mark clicked on the tuning view. The
// viewer may be closed, live or on another log, so it is opened if needed and told the log's path
// together with the record.
void CMainFrame::showLogMoment(const QString& path, quint64 record) {
    if (!viewer_)
        openDataViewer(false);
    viewer_->ShowRecord(path.toStdString(), record);
    viewer_->raise();
    viewer_->activateWindow();
    UpdateCommandUI();
}

void CMainFrame::OnViewFaultDisplay() {
    // Unlike the data viewer, this window is kept once made and only hidden. Its visibility, not
    // its existence, therefore decides the check mark, also when the user closes it directly.
    if (faultDisplay_ == nullptr) {
        faultDisplay_ = new CFaultDisplay(doc_, this);
        connect(faultDisplay_, &CFaultDisplay::visibilityChanged, this,
                &CMainFrame::UpdateCommandUI);
    }
    if (faultDisplay_->isVisible())
        faultDisplay_->hide();
    else
        faultDisplay_->ShowAndLoad();
    UpdateCommandUI();
}

// --- Help commands ------------------------------------------------------------------------------

void CMainFrame::OnCommunicationSetup() {
    // Only a notice: the dialog below opens all the same.
    if (links_ != nullptr && links_->monitor().link().IsUsbDirect())
        notifier_.message(CCOMSelectDlg::UsbDirectText, CCOMSelectDlg::UsbDirectCaption,
                          MessageIcon::Information);
    // The links can be null here, when the document has no monitor.
    CCOMSelectDlg dialog(doc_.settings(), links_.get(), notifier_, this, portLister_);
    dialog.exec();
    UpdateCommandUI();
}

// Takes over the given links and destroys those in place; the next tick of the USB timer already
// works with the new ones.
void CMainFrame::SetControllerLinks(std::unique_ptr<ControllerLinks> links) {
    links_ = std::move(links);
}

void CMainFrame::followUsb() {
    if (links_ == nullptr)
        return;
    if (links_->followUsb())
        UpdateCommandUI();
    // Asked for whether or not the link changed, since a device that may not be opened leaves the
    // link as it is. The message is taken out before the box is shown, so a later tick finds it
    // empty and the box does not appear again.
    const std::string usbProblem = links_->takeUsbProblem();
    if (!usbProblem.empty())
        notifier_.message(usbProblem, ControllerLinks::UsbProblemCaption, MessageIcon::Warning);
}

// Takes ownership of `events` and deletes the source in place, so the same object must not be
// passed twice. Setting powerEventsChosen_ keeps the call posted by the constructor from putting
// LogindPowerEvents in its stead. Null switches the power events off.
void CMainFrame::SetPowerEvents(PowerEvents* events) {
    powerEventsChosen_ = true;
    delete powerEvents_;
    powerEvents_ = events;
    if (powerEvents_ == nullptr)
        return;
    powerEvents_->setParent(this);
    connect(powerEvents_, &PowerEvents::powerBroadcast, this, &CMainFrame::OnPowerBroadcast);
}

void CMainFrame::OnPowerBroadcast(int event) {
    // Any other event is ignored, and without a sampler there is nothing to suspend.
    if ((event == 0 || event == PowerEvents::Suspend) && doc_.sampler() != nullptr)
        doc_.sampler()->power_suspend(event);
}

void CMainFrame::OnHelpTopics() {
    const QString guide = QDir(fromStd(doc_.appDir())).filePath(QString::fromLatin1(UserGuideFile));
    // A missing guide and one the desktop cannot open end in the same message, as openUrl is tried
    // only for an existing file.
    if (QFileInfo(guide).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(guide)))
        return;
    notifier_.message(
        QStringLiteral("The user guide %1 could not be opened.").arg(guide).toStdString(), "",
        MessageIcon::Warning);
}

void CMainFrame::OnHelp() {
    OnHelpTopics();
}

void CMainFrame::OnContextHelp() {
    if (!QWhatsThis::inWhatsThisMode())
        QWhatsThis::enterWhatsThisMode();
}

namespace {

// Gives the keyboard focus to the first widget of `pane` that takes it from the keyboard.
bool focusInto(QWidget* pane) {
    // Qt links the widgets of a window into a ring of focus order. The walk starts at the pane
    // itself and steps over widgets outside it, since the pane's children need not follow each
    // other there. It ends on returning to the pane, and the bound of 10000 steps ends it should
    // the ring not lead back.
    QWidget* w = pane;
    for (int guard = 0; guard < 10000; ++guard) {
        if ((w == pane || pane->isAncestorOf(w)) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
        w = w->nextInFocusChain();
        if (w == nullptr || w == pane)
            break;
    }
    return false;
}

} // namespace

// Moves the keyboard focus to the next visible pane for a step of 1 and to the previous one for
// -1, wrapping round at the ends. Panes that are hidden or have nothing to focus are passed over;
// if no other pane takes the focus, it stays where it is.
void CMainFrame::cyclePane(int step) {
    QList<QWidget*> panes{view_, graphControlsBar_, dashboardBar_};
    panes.removeIf([](QWidget* pane) { return pane == nullptr || !pane->isVisible(); });
    if (panes.isEmpty())
        return;
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < panes.size(); ++i)
        if (focus != nullptr && (panes[i] == focus || panes[i]->isAncestorOf(focus)))
            current = i;
    const int count = static_cast<int>(panes.size());
    // With the focus in no pane the search starts just outside the list: of 3 panes, step 1 starts
    // at -1 and tries pane 0 first, and step -1 starts at 3 and tries pane 2 first.
    int index = current < 0 ? (step > 0 ? -1 : count) : current;
    for (int tried = 0; tried < count; ++tried) {
        // In C++ the remainder of a negative number is negative, hence the added count: from pane
        // 0 of 3 with step -1, -1 % 3 is -1, plus 3 is 2, so the last pane is next.
        index = ((index + step) % count + count) % count;
        if (index != current && focusInto(panes[index]))
            return;
    }
}

void CMainFrame::OnNextPane() {
    cyclePane(1);
}

void CMainFrame::OnPreviousPane() {
    cyclePane(-1);
}

void CMainFrame::OnGettingStarted() {
    // Modeless, so that the window behind stays usable.
    auto* box = new CStartDlg(doc_, this);
    // Nothing keeps the pointer, so the box has to delete itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void CMainFrame::OnAppAbout() {
    auto* box = new CAboutDlg(doc_, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void CMainFrame::OpenSystemSettings() {
    sheets_->OpenSystemSettings();
}

void CMainFrame::RunSetupWizard() {
    sheets_->RunSetupWizard();
    UpdateCommandUI();
}

void CMainFrame::ShowRtf(const std::string& path) {
    // The path goes to the viewer as given; ShowHelpFile, by contrast, takes names relative to the
    // application directory.
    helpViewer()->ShowHelpFile(fromStd(path));
}

bool CMainFrame::ShowHelpFile(const QString& name) {
    // Backslashes are turned first, because cleanPath folds ".." only between slashes.
    // "docs\a.rtf" becomes "docs/a.rtf", while "docs\..\..\a.rtf" becomes "../a.rtf" and is
    // refused below.
    const QString file =
        QDir::cleanPath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // These tests rely on the cleaned form, in which a relative path that leads out of the
    // directory is ".." or begins with "../". An empty name and "." name no file and are refused
    // as well.
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") ||
        file.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(file)) {
        notifier_.message(QStringLiteral("%1 is not a file of the application directory.")
                              .arg(name)
                              .toStdString(),
                          "", MessageIcon::Warning);
        return false;
    }
    return helpViewer()->ShowHelpFile(QDir(fromStd(doc_.appDir())).filePath(file));
}

CHelpDialog* CMainFrame::helpViewer() {
    // Made at the first request and then reused, so a further help file appears in the same
    // window.
    if (helpViewer_ == nullptr)
        helpViewer_ = new CHelpDialog(notifier_, this);
    return helpViewer_;
}

// --- layout and closing -------------------------------------------------------------------------

void CMainFrame::restoreLayout() {
    SettingsStore& s = doc_.settings();
    // Both are Qt's binary layouts kept as base64 text, since the settings hold strings. If
    // nothing was stored, the size from the constructor and the docks' first places stay.
    const std::string geometry = s.getString(LayoutSection, GeometryKey, "");
    const std::string state = s.getString(LayoutSection, StateKey, "");
    if (!geometry.empty())
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
    // The editing windows that were shown are made now, so that the layout places them.
    if (s.getInt(LayoutSection, CurveTableKey, 0) != 0)
        curveTable();
    if (s.getInt(LayoutSection, HistoryKey, 0) != 0)
        historyWindow();
    // After the windows above were made, since restoreState can place only docks that exist. A
    // window made later gets its place from restoreDockWidget in placeEditingWindow.
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    // Only remembered here; ControllerStarted acts on it later. Without a stored value the viewer
    // counts as open and the status bar as shown.
    viewerWasOpen_ = s.getInt(LayoutSection, DataViewerKey, 1) != 0;
    statusBar()->setVisible(s.getInt(LayoutSection, StatusBarKey, 1) != 0);
}

void CMainFrame::saveLayout() {
    SettingsStore& s = doc_.settings();
    s.writeString(LayoutSection, GeometryKey, saveGeometry().toBase64().toStdString());
    s.writeString(LayoutSection, StateKey, saveState().toBase64().toStdString());
    s.writeInt(LayoutSection, DataViewerKey, viewer_ ? 1 : 0);
    s.writeInt(LayoutSection, StatusBarKey, statusBar()->isHidden() ? 0 : 1);
    // The check marks are asked and not the windows, because a window that was not opened in this
    // session does not exist.
    s.writeInt(LayoutSection, CurveTableKey, curveTableCommand_->isChecked() ? 1 : 0);
    s.writeInt(LayoutSection, HistoryKey, historyCommand_->isChecked() ? 1 : 0);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Declining keeps the window open with everything still running, so this must come before the
    // layout is saved or anything is stopped.
    if (!saveModifiedIfNeeded()) {
        event->ignore();
        return;
    }
    // Before the viewer is deleted below, as saveLayout stores whether it is open.
    saveLayout();
    dashboard_->StopDashboard();
    // The viewer is a window of its own. Left open, it would by Qt's default keep the program
    // running after the main window has closed.
    delete viewer_.data();
    if (faultDisplay_ != nullptr)
        faultDisplay_->hide();
    if (helpViewer_ != nullptr)
        helpViewer_->hide();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers dropEvent only for a drag that was accepted here, so a drag without a local file
    // is turned away at the window's edge.
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Copied out now, because the event and its data do not outlive this call while the file is
    // opened later.
    const QString file = droppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended, so that the program the file came from is not kept waiting
    // while the save question is open.
    QMetaObject::invokeMethod(
        this, [this, file] { OpenDocumentFile(file); }, Qt::QueuedConnection);
}
