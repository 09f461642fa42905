/*
 * Lays out the log viewer window, passes each command to the model and then brings the widgets
 * back in line with it. The model decides mode, page, zoom and cursor; updateControls copies that
 * state into caption, buttons, legend and scroll bar, so a command usually runs on the model
 * first, then refreshes the controls, then the graph. Long saves and filters run as one job at a
 * time, whose end leads to the same refresh. Notices from the model's other threads are posted to
 * the window's thread before they touch a widget.
 */
#include "viewer/datadisplay.h"

#include "document/gdxdoc.h"
#include "shell/savefiledialog.h"
#include "shell/workrunner.h"
#include "viewer/dataviewermodel.h"
#include "viewer/filterdialog.h"
#include "viewer/legendentry.h"
#include "viewer/logsaveoptiondlg.h"
#include "viewer/viewergraph.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>

namespace {

constexpr const char* LogFilter_ = "Torquill Data Log Files (*.LOG *.log)";
constexpr const char* CsvFilter = "CSV Text Files (*.CSV *.csv)";
constexpr const char* OpenTitle = "Open Torquill Data Log File:";
constexpr const char* SaveTitle = "Save Torquill Data Log File:";
constexpr int ButtonBandHeight = 120;
constexpr int CursorPanelWidth = 230;
constexpr int LiveCursorRefreshMs = 250;
constexpr const char* NoCursorText = "Click the graph to place the cursor";

} // namespace

CDataDisplay::CDataDisplay(CGDXDoc& doc, QWidget* parent)
    : QWidget(parent, Qt::Window), doc_(doc),
      model_(std::make_unique<CDataViewerModel>(&doc, doc.sampler())) {
    setWindowTitle(QString::fromLatin1(CDataViewerModel::EmptyCaption));
    setMinimumSize(200, 100 + ButtonBandHeight);

    open_ = new QPushButton(tr("Open Log File"), this);
    viewLive_ = new QPushButton(tr("View Live Data"), this);
    save_ = new QPushButton(tr("Save Log File"), this);
    filter_ = new QPushButton(tr("Filter"), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {open_, viewLive_, save_, filter_}) {
        b->setAutoDefault(false);
        // Reached by Tab but not by a click, so clicking a button leaves the keyboard with the
        // graph.
        b->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    // Zoom commands beyond the wheel and the keys: the whole log, and back to the page before.
    fit_ = new QPushButton(tr("Fit Whole Log"), this);
    back_ = new QPushButton(tr("Zoom Back"), this);
    fit_->setToolTip(tr("Show the whole log on one page"));
    back_->setToolTip(tr("Back to the page before the last zoom to a range (Backspace); drag "
                         "over the graph to zoom to a time range"));
    auto* zoomButtons = new QVBoxLayout;
    for (QPushButton* b : {fit_, back_}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        zoomButtons->addWidget(b);
    }
    // Times as h:mm:ss instead of seconds, kept in the settings.
    clock_ = new QCheckBox(tr("h:mm:ss"), this);
    clock_->setToolTip(tr("Show times as minutes and seconds (hours from an hour on)"));
    clock_->setFocusPolicy(Qt::NoFocus);
    // The box takes the model's setting before toggled is connected: the handler uses graph_,
    // which is made further down, and would write the setting straight back.
    clock_->setChecked(model_->clockTime());
    connect(clock_, &QCheckBox::toggled, this, [this](bool on) {
        model_->SetClockTime(on);
        updateCursorPanel();
        graph_->update();
    });
    zoomButtons->addWidget(clock_);
    zoomButtons->addStretch(1);
    connect(fit_, &QPushButton::clicked, this, [this] {
        model_->FitWholeLog();
        updateControls();
        graph_->update();
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        model_->ZoomBack();
        updateControls();
        graph_->update();
    });
    connect(open_, &QPushButton::clicked, this, &CDataDisplay::OnOpenLogFile);
    connect(viewLive_, &QPushButton::clicked, this, &CDataDisplay::ViewLiveData);
    connect(save_, &QPushButton::clicked, this, &CDataDisplay::OnSaveLogFile);
    connect(filter_, &QPushButton::clicked, this, &CDataDisplay::OnFilter);

    legendArea_ = new QScrollArea(this);
    legendArea_->setFrameShape(QFrame::NoFrame);
    legendArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legendArea_->setWidgetResizable(true);
    // A click on the legend leaves the focus where it was (the graph, with the viewer's keys).
    legendArea_->setFocusPolicy(Qt::NoFocus);
    auto* legendHolder = new QWidget(legendArea_);
    legendLayout_ = new QGridLayout(legendHolder);
    legendLayout_->setContentsMargins(8, 4, 4, 4);
    legendLayout_->setHorizontalSpacing(0);
    legendLayout_->setVerticalSpacing(10);
    legendLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    legendArea_->setWidget(legendHolder);

    auto* band = new QHBoxLayout;
    band->addLayout(buttons);
    band->addLayout(zoomButtons);
    band->addWidget(legendArea_, 1);

    graph_ = new ViewerGraph(*model_, this);
    connect(graph_, &ViewerGraph::navigated, this, &CDataDisplay::updateControls);
    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setPageStep(CDataViewerModel::ScrollPage);
    scrollBar_->setSingleStep(1);
    // actionTriggered names the kind of move, which valueChanged would not, and comes before the
    // slider's position becomes the bar's value, so the handler can still correct it.
    connect(scrollBar_, &QScrollBar::actionTriggered, this, &CDataDisplay::onScrollAction);

    cursorTime_ = new QLabel(tr(NoCursorText), this);
    cursorTime_->setWordWrap(true);
    cursorPanel_ = new QTreeWidget(this);
    cursorPanel_->setColumnCount(2);
    cursorPanel_->setHeaderLabels({tr("Item"), tr("Value")});
    cursorPanel_->setRootIsDecorated(false);
    cursorPanel_->setFocusPolicy(Qt::NoFocus);
    cursorPanel_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    cursorPanel_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    passStatus_ = new QLabel(this);
    passStatus_->setToolTip(tr("The whole log is read beside the window: the time line past "
                               "its first million records and the spans of zoomed-out columns "
                               "follow when it ends"));
    passStatus_->hide();
    passTimer_ = new QTimer(this);
    passTimer_->setInterval(200);
    connect(passTimer_, &QTimer::timeout, this, &CDataDisplay::updatePassStatus);
    passTimer_->start();
    auto* cursorColumn = new QVBoxLayout;
    cursorColumn->addWidget(passStatus_);
    cursorColumn->addWidget(cursorTime_);
    cursorColumn->addWidget(cursorPanel_, 1);
    auto* cursorHolder = new QWidget(this);
    cursorHolder->setLayout(cursorColumn);
    cursorHolder->setFixedWidth(CursorPanelWidth);
    cursorColumn->setContentsMargins(0, 0, 0, 0);
    connect(graph_, &ViewerGraph::cursorPlaced, this, &CDataDisplay::updateCursorPanel);
    // Not started here: updateCursorPanel runs it only while a cursor stands on live data, where
    // the value under it can change without a click.
    liveCursorTimer_ = new QTimer(this);
    liveCursorTimer_->setInterval(LiveCursorRefreshMs);
    connect(liveCursorTimer_, &QTimer::timeout, this, &CDataDisplay::updateCursorPanel);

    auto* plot = new QVBoxLayout;
    plot->addWidget(graph_, 1);
    plot->addWidget(scrollBar_);
    auto* middle = new QHBoxLayout;
    middle->addLayout(plot, 1);
    middle->addWidget(cursorHolder);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(band);
    layout->addLayout(middle, 1);

    // Samples arrive on the stream reader's thread: repaints are posted to this one, at most
    // one a frame.
    ViewerGraph* graph = graph_;
    model_->setRepaintRequest([graph] { graph->requestFrame(); });
    // A pass over the whole log ends on its worker: the page is shown again here.
    model_->setSummaryNotice([this] {
        // Queued onto the window's thread, since widgets may only be touched there. The page is
        // refreshed only if AdoptSummary returns true.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (model_->AdoptSummary()) {
                    updateControls();
                    graph_->update();
                }
            },
            Qt::QueuedConnection);
    });
    BuildLegend();
    updateControls();
    resize(860, 560);
}

CDataDisplay::~CDataDisplay() {
    // A running job ends (cancelled) before the model it would finish into goes.
    delete job_;
    // The model leaves the live engine first, so that the reader no longer feeds it.
    model_.reset();
}

// Deleting a widget also takes it out of its layout, so the grid is empty for the next build; the
// list is cleared so that no dangling pointer stays behind.
void CDataDisplay::clearLegend() {
    for (LegendEntry* entry : legend_)
        delete entry;
    legend_.clear();
}

// The model rebuilds its traces first and the entries are made from them, each carrying its index
// in traces() as the trace number its signals report. Old entries are dropped beforehand, since
// their indices may no longer match.
void CDataDisplay::BuildLegend() {
    clearLegend();
    model_->BuildLegend();
    const auto& traces = model_->traces();
    for (std::size_t i = 0; i < traces.size(); ++i) {
        auto* entry =
            new LegendEntry(static_cast<int>(i), traces[i], legendLayout_->parentWidget());
        connect(entry, &LegendEntry::toggled, this, [this](int trace, bool shown) {
            model_->SetTraceShown(trace, shown);
            updateCursorPanel(); // the panel lists the shown items
            graph_->update();
        });
        connect(entry, &LegendEntry::scaleMenuRequested, this, &CDataDisplay::showScaleMenu);
        const int index = static_cast<int>(i);
        // Fills column by column: with four rows, trace 5 would stand in row 1, column 1, counted
        // from 0.
        legendLayout_->addWidget(entry, index % LegendRows, index / LegendRows);
        legend_.push_back(entry);
    }
    updateLegendRanges();
    // Every row stays in sight, also above the scroll bar of a narrow window.
    legendArea_->setMinimumHeight(legendLayout_->parentWidget()->sizeHint().height() +
                                  legendArea_->horizontalScrollBar()->sizeHint().height());
    graph_->update();
}

// Also the slot of the live timer: each run rereads the values and decides anew whether the timer
// goes on, so leaving live mode or losing the cursor stops it at the next call. The list is
// cleared and rebuilt each time, and stays empty without a cursor.
void CDataDisplay::updateCursorPanel() {
    const CursorReadout readout = model_->ReadCursor();
    const bool live = model_->mode() == ViewerMode::Live;
    if (model_->cursorPlaced() && live)
        liveCursorTimer_->start();
    else
        liveCursorTimer_->stop();
    cursorPanel_->clear();
    if (!model_->cursorPlaced()) {
        cursorTime_->setText(tr(NoCursorText));
        return;
    }
    cursorTime_->setText(tr("Cursor at %1").arg(QString::fromStdString(readout.time)));
    for (const CursorReadout::Item& item : readout.items) {
        auto* row = new QTreeWidgetItem(
            cursorPanel_, {QString::fromStdString(item.name), QString::fromStdString(item.value)});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setForeground(
            0, QColor(canvasRed(item.colour), canvasGreen(item.colour), canvasBlue(item.colour)));
    }
}

void CDataDisplay::SetTraceScale(int trace, ViewerScale scale) {
    model_->SetTraceScale(trace, scale);
    updateLegendRanges();
    graph_->update();
}

void CDataDisplay::showScaleMenu(int trace, const QPoint& globalPos) {
    if (trace < 0 || trace >= static_cast<int>(model_->traces().size()))
        return;
    QMenu menu(this);
    auto* group = new QActionGroup(&menu);
    const ViewerScale current = model_->traces()[static_cast<std::size_t>(trace)].scale;
    const std::pair<ViewerScale, QString> choices[] = {
        {ViewerScale::Shared, tr("Shared Scale")},
        {ViewerScale::Limits, tr("Own Scale from the Item's Limits")},
        {ViewerScale::Fitted, tr("Own Scale Fitted to the Page")},
    };
    for (const auto& [scale, text] : choices) {
        QAction* action = menu.addAction(text);
        action->setCheckable(true);
        action->setChecked(scale == current);
        group->addAction(action);
        // The capture scale = scale makes a named copy, because C++17 does not let a lambda
        // capture a structured binding directly.
        connect(action, &QAction::triggered, this,
                [this, trace, scale = scale] { SetTraceScale(trace, scale); });
    }
    menu.exec(globalPos);
}

void CDataDisplay::updatePassStatus() {
    const double done = model_->SummaryProgress();
    // A negative progress means there is no pass to report, and the line is hidden; a progress of
    // 0.42 is shown as 42 %.
    if (done < 0.0) {
        passStatus_->hide();
        return;
    }
    passStatus_->setText(tr("Reading the whole log: %1 %").arg(qRound(done * 100.0)));
    passStatus_->show();
}

void CDataDisplay::updateLegendRanges() {
    for (LegendEntry* entry : legend_)
        entry->setRange(QString::fromStdString(model_->ScaleText(entry->trace())));
}

// Copies the model's state into the widgets, for use after a change of mode, page or zoom. Fit and
// Zoom Back need a log on display and no running job; Zoom Back also needs an earlier page to
// return to.
void CDataDisplay::updateControls() {
    updateLegendRanges();
    updateCursorPanel();
    setWindowTitle(QString::fromStdString(model_->caption()));
    save_->setEnabled(model_->saveEnabled());
    viewLive_->setEnabled(model_->viewLiveEnabled());
    const bool log = model_->mode() == ViewerMode::Log || model_->mode() == ViewerMode::FilteredLog;
    fit_->setEnabled(log && job_ == nullptr);
    back_->setEnabled(log && model_->canZoomBack() && job_ == nullptr);
    // The blocker keeps the bar's signals quiet while range and value follow the model. The range
    // comes first because setValue clamps to the range in force; a negative limit becomes 0, which
    // leaves nothing to scroll.
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setRange(0, static_cast<int>(std::max<std::int64_t>(model_->scrollLimit(), 0)));
    scrollBar_->setValue(static_cast<int>(model_->scrollPosition()));
}

// Maps each move of the bar to a model scroll and lets the model have the last word: the slider is
// set to the position the model arrives at, which may differ from the one the user's move
// proposed. Other actions return early and redraw nothing.
void CDataDisplay::onScrollAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        model_->Scroll(ViewerScroll::LineRight);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        model_->Scroll(ViewerScroll::LineLeft);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        model_->Scroll(ViewerScroll::PageRight);
        break;
    case QAbstractSlider::SliderPageStepSub:
        model_->Scroll(ViewerScroll::PageLeft);
        break;
    case QAbstractSlider::SliderToMinimum:
        model_->Scroll(ViewerScroll::Home);
        break;
    case QAbstractSlider::SliderToMaximum:
        model_->Scroll(ViewerScroll::End);
        break;
    case QAbstractSlider::SliderMove:
        // A drag is read from sliderPosition because value still holds the old position while this
        // signal runs.
        model_->Scroll(ViewerScroll::Thumb, scrollBar_->sliderPosition());
        break;
    default:
        return;
    }
    // The model decides where the page stands.
    scrollBar_->setSliderPosition(static_cast<int>(model_->scrollPosition()));
    updateLegendRanges(); // fitted scales follow the page
    graph_->update();
}

bool CDataDisplay::OpenLogFile(const std::string& path) {
    const bool opened = model_->OpenLogFile(path);
    updateControls();
    graph_->update();
    return opened;
}

// Brings one record of a log near the middle of the page and puts the cursor on it. The log is
// opened only if it is not the one on display; if that fails, the method returns before it touches
// zoom or cursor.
bool CDataDisplay::ShowRecord(const std::string& path, std::uint64_t record) {
    if ((model_->mode() == ViewerMode::Live || model_->path() != path) && !OpenLogFile(path))
        return false;
    // Zooms in until a column holds a single record; the count of 100 ends the loop even if the
    // zoom never reaches 0.
    for (int step = 0; step < 100 && model_->zoom() > 0; ++step)
        model_->Zoom(-1);
    const std::uint64_t perColumn = std::uint64_t{model_->zoom()} + 1;
    // Half a page of records is taken off so that the target lands mid-page: with 1000 columns at
    // zoom 0, record 12000 gives 11500 as the first record. A record within the first half page
    // gives 0, where the unsigned subtraction would wrap.
    const std::uint64_t half = CDataViewerModel::Columns / 2 * perColumn;
    const std::uint64_t first = record > half ? record - half : 0;
    // One scroll unit stands for RecordsPerScrollUnit columns, so the division rounds down and the
    // page may start a little before the wanted record.
    model_->Scroll(ViewerScroll::Thumb,
                   static_cast<int>(first / (CDataViewerModel::RecordsPerScrollUnit * perColumn)));
    updateControls();
    scrollBar_->setSliderPosition(static_cast<int>(model_->scrollPosition()));
    graph_->repaint(); // the cursor is placed by the drawn scale
    const auto scale = model_->engine().GetScale();
    // Placed at the left edge, the cursor has a known record, and the move covers the difference:
    // from 11400 to 12000 it is 600. This makes up for the rounding above. The subtraction is
    // signed, as the cursor may stand past the target.
    if (model_->PlaceCursor(static_cast<int>(scale.plotLeft)))
        model_->MoveCursor(static_cast<int>(static_cast<std::int64_t>(record) -
                                            static_cast<std::int64_t>(model_->cursorRecord())));
    updateCursorPanel();
    graph_->update();
    return true;
}

void CDataDisplay::ViewLiveData() {
    model_->ViewLiveData();
    updateControls();
    graph_->update();
}

void CDataDisplay::ApplyFilter(bool accepted, const LogFilter::Options& options) {
    model_->ApplyFilter(accepted, options);
    updateControls();
    graph_->update();
}

bool CDataDisplay::SaveLogFile(int what, int how, const std::string& target) {
    const bool filteredOnly = what == CLogSaveOptionDlg::FilteredData;
    // Cleared before the save and read right after a failure, so the message does not give the
    // reason of an earlier error and no later call overwrites it.
    errno = 0;
    const bool saved = how == CLogSaveOptionDlg::AsCsv ? model_->SaveCsv(target, filteredOnly)
                                                       : model_->SaveCopy(target, filteredOnly);
    if (!saved) {
        const int error = errno;
        doc_.notifier().message(model_->SaveFailedText(target, filteredOnly, error),
                                CDataViewerModel::SaveFailedCaption, MessageIcon::Error,
                                MessageButtons::Ok);
    }
    updateControls();
    return saved;
}

// One job runs at a time, and a request during another is ignored. The callback given to the
// runner ends the job: it applies the result to the model and gives the buttons back.
void CDataDisplay::runJob(ViewerJob job) {
    if (job_ != nullptr)
        return;
    for (QPushButton* b : {open_, viewLive_, save_, filter_})
        b->setEnabled(false);
    job_ = WorkRunner::start(this, QString::fromStdString(job.title),
                             QString::fromStdString(job.unit), std::move(job.work),
                             [this, finish = std::move(job.finish)](bool done, bool cancelled) {
                                 // Cleared first, because updateControls enables Fit and Zoom Back
                                 // only without a job. finish runs before that refresh, so the
                                 // controls show the model with the job's result. Open and Filter
                                 // are switched on by hand, as updateControls sets only Save and
                                 // View Live of the four.
                                 job_ = nullptr;
                                 finish(done, cancelled);
                                 filter_->setEnabled(true);
                                 open_->setEnabled(true);
                                 updateControls();
                                 graph_->update();
                             });
}

void CDataDisplay::StartSaveLogFile(int what, int how, const std::string& target, bool timeColumn) {
    const bool filteredOnly = what == CLogSaveOptionDlg::FilteredData;
    runJob(how == CLogSaveOptionDlg::AsCsv ? model_->SaveCsvJob(target, filteredOnly, timeColumn)
                                           : model_->SaveCopyJob(target, filteredOnly));
}

void CDataDisplay::StartFilter(const LogFilter::Options& options) {
    runJob(model_->FilterJob(options));
}

void CDataDisplay::OnOpenLogFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString::fromLatin1(OpenTitle), QDir::currentPath(), QString::fromLatin1(LogFilter_));
    if (!path.isEmpty())
        OpenLogFile(path.toStdString());
}

void CDataDisplay::OnFilter() {
    CFilterDialog dialog(this);
    // Cancelling the dialog is passed on too: ApplyFilter gets false and the model decides what
    // becomes of the view, at once and without a job.
    if (dialog.exec() == QDialog::Accepted)
        StartFilter(dialog.options());
    else
        ApplyFilter(false, dialog.options());
}

QString CDataDisplay::chooseSaveName(int what, int how) {
    const bool csv = how == CLogSaveOptionDlg::AsCsv;
    // A CSV file has one proposed name, while that of a copy depends on whether only the filtered
    // data is saved. The file filter and extension follow the same choice of format.
    const std::string proposed =
        csv ? model_->ProposedCsvName()
            : model_->ProposedCopyName(what == CLogSaveOptionDlg::FilteredData);
    return askSaveFileName(this, QString::fromLatin1(SaveTitle), QString::fromStdString(proposed),
                           QString::fromLatin1(csv ? CsvFilter : LogFilter_),
                           QString::fromLatin1(csv ? "CSV" : "LOG"));
}

void CDataDisplay::OnSaveLogFile() {
    CLogSaveOptionDlg options(this);
    options.exec();
    // Cancelling is read from how(), not from the result of exec. An empty name from the file
    // dialog ends the save in the same quiet way.
    if (options.how() == CLogSaveOptionDlg::Cancelled)
        return;
    const QString target = chooseSaveName(options.what(), options.how());
    if (!target.isEmpty())
        StartSaveLogFile(options.what(), options.how(), target.toStdString(), options.timeColumn());
}
