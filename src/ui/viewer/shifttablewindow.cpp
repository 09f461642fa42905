/*
 * Lists the shifts found in a data log, sortable and filtered by curve, above a summary, and
 * writes them out as CSV. Analysing a log drives the rest: it reads the shift curves from the
 * document, analyses the log against them, loads the table and then refills the filter, the
 * summary and the status line from the result. The item model and the summary both read the one
 * table held by the window, so changes to it go through the model's sort or reset, which tell the
 * view.
 */
#include "viewer/shifttablewindow.h"

#include "base/atomicfile.h"
#include "calibration/calibrationlimits.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"
#include "tuning/graphcontrols.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

// The core table as Qt's table model: sorting goes to the core.
class ShiftTableItemModel : public QAbstractTableModel {
public:
    explicit ShiftTableItemModel(ShiftTable& table, QObject* parent)
        : QAbstractTableModel(parent), table_(table) {}

    int rowCount(const QModelIndex& parent) const override {
        // A flat table: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : table_.rowCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ShiftTable::ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(table_.text(index.row(), index.column()));
        if (role == Qt::TextAlignmentRole)
            return index.column() == ShiftTable::Event || index.column() == ShiftTable::Curve ||
                           index.column() == ShiftTable::Confidence
                       ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return QString::fromStdString(table_.heading(section));
    }
    // Called by the view when a header is clicked. The two signals must enclose the reordering, or
    // the view would go on showing the old order. The column can be -1, when the sort indicator is
    // cleared.
    void sort(int column, Qt::SortOrder order) override {
        emit layoutAboutToBeChanged();
        table_.sortBy(column, order == Qt::AscendingOrder);
        emit layoutChanged();
    }
    // Runs the change at once, between the begin and end signals, so callers may capture locals by
    // reference. Changes that alter the number of rows belong here, as the view drops what it knew
    // of the old ones.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    ShiftTable& table_;
};

CShiftTableWindow::CShiftTableWindow(CGDXDoc& doc, QWidget* parent)
    : QWidget(parent, Qt::Window), doc_(doc) {
    setWindowTitle(tr(Title));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* open = new QPushButton(tr("Open Log File..."), this);
    filter_ = new QComboBox(this);
    filter_->setMinimumContentsLength(14);
    export_ = new QPushButton(tr("Export CSV..."), this);
    bar->addWidget(open);
    bar->addWidget(new QLabel(tr("Curve:"), this));
    bar->addWidget(filter_);
    bar->addWidget(export_);
    bar->addStretch(1);
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, this);
    model_ = new ShiftTableItemModel(table_, this);
    view_ = new QTableView(split);
    view_->setModel(model_);
    view_->setSortingEnabled(true);
    // Section -1 is no column: the header starts without a sort arrow.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    summary_ = new QTableWidget(0, ShiftTable::SummaryColumnCount, split);
    QStringList headings;
    for (int c = 0; c < ShiftTable::SummaryColumnCount; ++c)
        headings << tr(ShiftTable::SummaryHeading(c));
    summary_->setHorizontalHeaderLabels(headings);
    summary_->verticalHeader()->hide();
    summary_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    split->addWidget(view_);
    split->addWidget(summary_);
    // Height gained by enlarging the window goes to the shift table; the summary keeps its own.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    layout->addWidget(split, 1);
    status_ = new QLabel(tr("No data log."), this);
    layout->addWidget(status_);
    resize(1580, 640);
    split->setSizes({380, 200});

    connect(open, &QPushButton::clicked, this, &CShiftTableWindow::onOpenLog);
    connect(export_, &QPushButton::clicked, this, &CShiftTableWindow::onExport);
    // Entry 0 is "All curves" and -1 means no entry; both pass an empty name. From 1 on, the
    // entry's text is the curve's name.
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const std::string curve =
            index <= 0 ? std::string() : filter_->itemText(index).toStdString();
        model_->reset([&] { table_.setCurveFilter(curve); });
    });
    // The row is the one on screen, so the table has to turn it into the log's record number. It
    // is sent with the path of the analysed log, so that the receiver can open the right one.
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit momentRequested(path_, table_.record(index.row()));
    });
    export_->setEnabled(false);
    fillFilter();
    view_->resizeColumnsToContents();
    summary_->resizeColumnsToContents();
}

CShiftTableWindow::~CShiftTableWindow() = default;

// Replaces whatever the window showed, also on failure: the table is then cleared, the path
// emptied, export disabled and the error put in the status line. The analysed signal comes last on
// both ways out, when the window is up to date.
bool CShiftTableWindow::analyseLog(const QString& path) {
    // The curves as the tuning view has them; without a view, an engine of our own.
    if (CGraphEngine* engine = doc_.graphEngine()) {
        curves_ = ReadShiftCurves(doc_, *engine);
    } else {
        CGraphEngine own(MaxTraces, CellsPerTable);
        // The document must have the engine before the controls are built and filled, and the
        // curves can be read only after that.
        doc_.SetGraphEngine(&own);
        GraphControls::Build(doc_, own);
        doc_.FillGraph();
        curves_ = ReadShiftCurves(doc_, own);
        // The engine lives on the stack of this block, so the document has to let go of it before
        // the block ends.
        doc_.SetGraphEngine(nullptr);
    }
    result_ = AnalyseShiftLog(doc_, curves_, path.toStdString());
    const ShiftLogResult& result = result_;
    model_->reset([&] {
        if (result.ok)
            table_.set(curves_, result);
        else
            table_.clear();
    });
    // The new rows have not been sorted by the user, so the arrow left from the previous log goes.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    path_ = result.ok ? path : QString();
    // Both fills read the table, so they come after the reset that loaded it.
    fillFilter();
    fillSummary();
    view_->resizeColumnsToContents();
    summary_->resizeColumnsToContents();
    export_->setEnabled(result.ok);
    if (!result.ok) {
        status_->setText(QString::fromStdString(result.error));
        setWindowTitle(tr(Title));
        emit analysed();
        return false;
    }
    // These counts come from the analysis of the whole log; choosing a curve later does not change
    // them.
    status_->setText(tr("%1: %2 shifts, %3 converter clutch engagements in %4 records")
                         .arg(path)
                         .arg(result.shifts.size())
                         .arg(result.lockups.size())
                         .arg(result.records));
    setWindowTitle(tr(Title) + QStringLiteral(": ") + path);
    emit analysed();
    return true;
}

// Clearing the box and adding its first entry both change the current index. The blocker keeps
// that from reaching the filter handler, which would reset the model in the middle of the refill.
void CShiftTableWindow::fillFilter() {
    const QSignalBlocker block(filter_);
    filter_->clear();
    filter_->addItem(tr("All curves"));
    for (const std::string& name : table_.curveNames())
        filter_->addItem(QString::fromStdString(name));
}

// Can be run again for each log: the widget owns its items, and setItem deletes the one it
// replaces.
void CShiftTableWindow::fillSummary() {
    summary_->setRowCount(table_.summaryRowCount());
    for (int r = 0; r < table_.summaryRowCount(); ++r)
        for (int c = 0; c < ShiftTable::SummaryColumnCount; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(table_.summaryText(r, c)));
            // Columns from SummaryCount on are aligned right; those before it keep the default
            // alignment.
            if (c >= ShiftTable::SummaryCount)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            summary_->setItem(r, c, item);
        }
}

bool CShiftTableWindow::exportCsv(const QString& path) {
    return WriteFileAtomically(path.toStdString(), table_.csv());
}

void CShiftTableWindow::onOpenLog() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Torquill Data Log File:"), QString(),
                                     tr("Torquill Data Log Files (*.LOG *.log)"));
    // An empty path means the dialog was cancelled; the log shown stays.
    if (!path.isEmpty())
        analyseLog(path);
}

// Proposes a name beside the log. The extension is cut only if the last dot comes after the last
// slash: "/logs/run.5/drive.LOG" has them at 17 and 11 and becomes "/logs/run.5/drive_shifts.CSV".
// For "/logs/run.5/drive" the dot at 9 belongs to the folder, so nothing is cut before the suffix
// is added.
void CShiftTableWindow::onExport() {
    QString proposed = path_;
    const int dot = proposed.lastIndexOf(QLatin1Char('.'));
    if (dot > proposed.lastIndexOf(QLatin1Char('/')))
        proposed.truncate(dot);
    proposed += QStringLiteral("_shifts.CSV");
    const QString path = QFileDialog::getSaveFileName(this, tr("Export Shift Table:"), proposed,
                                                      tr("CSV Text Files (*.CSV *.csv)"));
    if (path.isEmpty())
        return;
    if (!exportCsv(path))
        status_->setText(tr("Cannot write %1").arg(path));
    else
        status_->setText(tr("Exported %1 rows to %2").arg(table_.rowCount()).arg(path));
}
