/*
 * Compares the open calibration with another file and lists the differences in a sortable,
 * filterable window. compareWith loads the file into a temporary document, has the two documents
 * diffed and turns each difference into a row of name, own value and other value; the temporary
 * document is gone when it returns, so the rows hold finished texts. Names, units and conversions
 * come from the open document for both columns. A failed load leaves its reason in lastError_,
 * which Open shows before it discards the window.
 */
#include "shell/comparecalibration.h"

#include "graph/graphengine.h"
#include "settings/variablelabels.h"
#include "tuning/curvegrid.h"

#include "base/inifile.h"
#include "base/notifier.h"
#include "calibration/traceattributes.h"
#include "document/calibrationdiff.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

// A cell's side with exactly this text has no number to convert, so compareWith shows the text as
// it stands. It must stay equal to what the diff writes for a missing value.
constexpr const char* AbsentText = "(absent)";

// Keeps the last error of a load, for the message of a file that cannot be compared.
class LoadMessages : public Notifier {
public:
    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons) override {
        // An error replaces whatever is held, while any other message is kept only when nothing is
        // held yet. After a warning, an error and a note, last() gives the error.
        if (icon == MessageIcon::Error || last_.empty())
            last_ = caption.empty() ? text : caption + " " + text;
        return MessageResult::Ok;
    }
    void status(const std::string&) override {}
    const std::string& last() const { return last_; }

private:
    std::string last_;
};

// Sorts numbers as numbers, other texts as texts.
class DifferenceItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // An item that is in no tree has no sort column and is compared by its first.
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
        bool a = false, b = false;
        const double x = text(column).toDouble(&a);
        const double y = other.text(column).toDouble(&b);
        if (a && b)
            return x < y;
        return text(column).localeAwareCompare(other.text(column)) < 0;
    }
};

} // namespace

CCompareCalibration::CCompareCalibration(CGDXDoc& doc, QWidget* parent)
    : QDialog(parent), doc_(doc) {
    setWindowTitle(tr(Title));
    files_ = new QLabel(this);
    files_->setWordWrap(true);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(tr("Filter by name"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, this, &CCompareCalibration::applyFilter);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(3);
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    list_->setSortingEnabled(true);
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    list_->header()->setStretchLastSection(true);
    summary_ = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addWidget(filter_);
    layout->addWidget(list_, 1);
    layout->addWidget(summary_);
    layout->addWidget(buttons);
    resize(720, 520);
}

// Returns null after a failed comparison, once the user has seen the reason. Otherwise the window
// is modeless and deletes itself on closing, so a caller must not keep the plain pointer beyond
// that.
CCompareCalibration* CCompareCalibration::Open(CGDXDoc& doc, const QString& path, QWidget* parent) {
    auto* window = new CCompareCalibration(doc, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->compareWith(path)) {
        QMessageBox::warning(parent, tr(Title), window->lastError());
        delete window;
        return nullptr;
    }
    window->show();
    return window;
}

QString CCompareCalibration::cellText(int table, std::int16_t stored) const {
    // The order matters: validTrace has to accept the index before traces().at() uses it. A table
    // that is no trace, or whose mode is TraceModeNone, keeps its stored number.
    const bool converts = doc_.showDisplayUnits() && TraceAttributeSet::validTrace(table) &&
                          doc_.traces().at(table).mode != TraceModeNone;
    if (!converts)
        return QString::number(stored);
    // Two steps lead to the display value: the stored number becomes the trace's native 8-bit
    // value, and that is then converted for display. The other file's cells take the same path
    // with this document's traces, so both columns are in the same unit.
    const std::uint8_t native = doc_.TraceValueToNative(table, stored, StoreToIntFormula, 0, 0.0f);
    const float display = doc_.TraceNativeToValue(table, native, IntToDispFormula);
    // As the curve table shows it, with the curve's unit.
    QString text = QString::fromStdString(CurveGrid::formatNumber(display));
    const CGraphEngine* engine = doc_.graphEngine();
    const GraphTrace* trace = engine != nullptr ? engine->GetTrace(table) : nullptr;
    if (trace != nullptr && !trace->unit.empty())
        text += QLatin1Char(' ') + QString::fromStdString(trace->unit);
    return text;
}

QString CCompareCalibration::variableName(const CalibrationDifference& d,
                                          const std::map<std::string, std::string>& labels) {
    // "Axle ratio (AxleRatio)": the label of the setting that writes it, with the name.
    const auto it = labels.find(d.name);
    const QString name = QString::fromStdString(d.name);
    return it == labels.end() ? name : tr("%1 (%2)").arg(QString::fromStdString(it->second), name);
}

// Falls back to the plain variable name when there is no graph engine, no trace for the table or
// no trace name. The cell is checked against the column range before columnName is asked for it.
QString CCompareCalibration::cellName(const CalibrationDifference& d) const {
    // "1-2 Up at 30% (Up12[3])": the curve's name in the tuning view, the variable's for the
    // filter and for the command line's output.
    const CGraphEngine* engine = doc_.graphEngine();
    const GraphTrace* trace = engine != nullptr ? engine->GetTrace(d.table) : nullptr;
    const QString name = QString::fromStdString(d.name);
    if (trace == nullptr || trace->name.empty() || d.cell < 0 || d.cell >= CurveGrid::Columns)
        return name;
    return tr("%1 at %2 (%3)")
        .arg(QString::fromStdString(trace->name),
             QString::fromStdString(CurveGrid::columnName(d.cell)), name);
}

bool CCompareCalibration::compareWith(const QString& path) {
    lastError_.clear();
    LoadMessages messages;
    IniFile settings; // the other file's load changes none of the program's settings
    // The second document reports to the local collector, so its load messages are held for
    // lastError_ and do not go to the program's own notifier. The collector and the settings are
    // declared first and therefore outlive the document that refers to them.
    auto other = std::make_unique<CGDXDoc>(messages, settings, doc_.appDir());
    if (!OpenCalibrationFile(*other, path.toStdString()).ok()) {
        lastError_ =
            tr("The calibration \"%1\" could not be loaded: %2\nThe open calibration "
               "is unchanged.")
                .arg(path, messages.last().empty() ? tr("the file cannot be read.")
                                                   : QString::fromStdString(messages.last()));
        // Title, headers and rows are touched only after this point, so a failed load leaves an
        // earlier comparison on view.
        return false;
    }
    const QString mine = QFileInfo(QString::fromStdString(doc_.GetPathName())).fileName();
    const QString theirs = QFileInfo(path).fileName();
    const QString title = QString::fromStdString(doc_.GetTitle());
    // The file name is preferred; a calibration without a path goes by its title, and one without
    // either gets a general name.
    const QString mineName = !mine.isEmpty()    ? mine
                             : !title.isEmpty() ? title
                                                : tr("Open calibration");
    setWindowTitle(tr("%1 - %2").arg(tr(Title), theirs));
    files_->setText(tr("Open calibration: %1\nCompared with: %2\nTable cells in display units "
                       "where the tuning view converts them; variables as stored.")
                        .arg(mineName, path));
    list_->setHeaderLabels({tr("Name"), mineName, theirs});

    const std::vector<CalibrationDifference> rows = DiffCalibrations(doc_, *other);
    const std::map<std::string, std::string> labels = VariableLabels(doc_.definition());
    // With sorting on, the view could reorder the rows while they are being added; it is switched
    // back on once the list is complete.
    list_->setSortingEnabled(false);
    list_->clear();
    for (const CalibrationDifference& d : rows) {
        QString a = QString::fromStdString(d.a);
        QString b = QString::fromStdString(d.b);
        if (d.isCell()) {
            if (d.a != AbsentText)
                a = cellText(d.table, d.cellA);
            if (d.b != AbsentText)
                b = cellText(d.table, d.cellB);
        }
        // The item is added to the list by its constructor, and the list owns and deletes it.
        new DifferenceItem(list_, {d.isCell() ? cellName(d) : variableName(d, labels), a, b});
    }
    list_->setSortingEnabled(true);
    list_->sortByColumn(-1, Qt::AscendingOrder); // the diff's own order until a header is clicked
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    // Counts all differences, including rows that the filter hides.
    summary_->setText(rows.empty()       ? tr(NoDifferencesText)
                      : rows.size() == 1 ? tr("1 difference")
                                         : tr("%1 differences").arg(rows.size()));
    // New rows start out visible, so a filter text left from before has to be applied to them
    // again.
    applyFilter(filter_->text());
    return true;
}

void CCompareCalibration::applyFilter(const QString& text) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        // Only the name column is searched, ignoring case. Rows are hidden and not removed, so
        // clearing the filter brings them all back.
        item->setHidden(!text.isEmpty() && !item->text(0).contains(text, Qt::CaseInsensitive));
    }
}
