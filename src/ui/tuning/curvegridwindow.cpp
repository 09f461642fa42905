/*
 * Shows curve values in an editable table and turns typing, the bar's operations and pastes into
 * undo steps. All three ask grid_ for proposals and hand them to record, which writes them inside
 * an undo step, repaints the graph and fills the table again. Changes made elsewhere arrive as
 * signals from the view and the undo history and end in refresh. While refresh fills the table,
 * filling_ is set so that cellEdited does not take the program's own writes for typing.
 */
#include "tuning/curvegridwindow.h"

#include "base/notifier.h"
#include "base/typednumber.h"
#include "document/gdxdoc.h"
#include "shell/documentundo.h"
#include "tuning/gdxview.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

using Operation = CurveGrid::Operation;

// The order of the buttons in the bar. buttons_ has as many places as this list but is indexed by
// the enum's value, so the values of the listed operations must stay below the list's length.
constexpr Operation Operations[] = {Operation::Set, Operation::Add, Operation::Scale,
                                    Operation::Interpolate, Operation::Smooth};

const char* buttonText(Operation op) {
    switch (op) {
    case Operation::Set:
        return "Set to";
    case Operation::Add:
        return "Add";
    case Operation::Scale:
        return "Scale %";
    case Operation::Interpolate:
        return "Interpolate";
    case Operation::Smooth:
        return "Smooth";
    }
    return "";
}

const char* buttonTip(Operation op) {
    switch (op) {
    case Operation::Set:
        return "Set the selected cells to the value";
    case Operation::Add:
        return "Add the value to the selected cells (a negative value subtracts)";
    case Operation::Scale:
        return "Multiply the selected cells by the value in percent (110 is 10 % more)";
    case Operation::Interpolate:
        return "Put the cells between the first and last selected column of each curve on a "
               "straight line";
    case Operation::Smooth:
        return "Smooth the selected cells: a quarter of each neighbour, half of the cell";
    }
    return "";
}

// Decides whether runOperation reads the value box. For Interpolate and Smooth its text is
// ignored, even if it is not a number, and the argument stays 0.
bool takesValue(Operation op) {
    return op == Operation::Set || op == Operation::Add || op == Operation::Scale;
}

const QColor TopTint(255, 214, 170);
const QColor BottomTint(190, 215, 255);

} // namespace

// The document, view, undo history and notifier are held by reference and must outlive the window.
CurveGridWindow::CurveGridWindow(CGDXDoc& doc, CGDXView& view, DocumentUndo& undo,
                                 Notifier& notifier, QWidget* parent)
    : QDockWidget(tr(Caption), parent), doc_(doc), view_(view), undo_(undo), notifier_(notifier),
      grid_(doc, view.engine()) {
    setObjectName(QStringLiteral("CurveTable"));
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // Called once the holder has its layout, which buildBar looks up, and before the table is
    // added, so that the bar ends up above it.
    buildBar(holder);
    table_ = new QTableWidget(holder);
    table_->setObjectName(QStringLiteral("CurveTableGrid"));
    table_->setColumnCount(CurveGrid::Columns);
    QStringList columns;
    for (int c = 0; c < CurveGrid::Columns; ++c)
        columns << QString::fromStdString(CurveGrid::columnName(c));
    table_->setHorizontalHeaderLabels(columns);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->horizontalHeader()->setMinimumSectionSize(
        table_->fontMetrics().horizontalAdvance(QStringLiteral("00000.0")));
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // The filter sees the table's key events before the table does, which is what lets eventFilter
    // take over copy and paste.
    table_->installEventFilter(this);
    // As tall as its rows: the graph keeps the rest.
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    layout->addWidget(table_);
    setWidget(holder);
    // Connected before the first refresh, whose writes raise this signal for the new items;
    // filling_ keeps them from being recorded as edits.
    connect(table_, &QTableWidget::cellChanged, this, &CurveGridWindow::cellEdited);
    // The graph changed: a drag, a step, an undo, a curve shown or hidden.
    connect(&view_, &CGDXView::edited, this, &CurveGridWindow::refresh);
    connect(&undo_, &DocumentUndo::historyChanged, this, &CurveGridWindow::refresh);
    connect(&undo_, &DocumentUndo::changeApplied, this, &CurveGridWindow::refresh);
    refresh();
}

void CurveGridWindow::buildBar(QWidget* holder) {
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    value_ = new QLineEdit(holder);
    value_->setObjectName(QStringLiteral("CurveTableValue"));
    value_->setPlaceholderText(tr("Value"));
    value_->setToolTip(tr("The number for Set to, Add and Scale % ('.' or ',' decimal)"));
    value_->setFixedWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")));
    bar->addWidget(value_);
    // Sized up front because the loop stores each button at its operation's enum value rather than
    // appending it, and button() looks it up the same way.
    buttons_.resize(std::size(Operations));
    for (const Operation op : Operations) {
        auto* b = new QPushButton(tr(buttonText(op)), holder);
        b->setToolTip(tr(buttonTip(op)));
        b->setStatusTip(tr(buttonTip(op)));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, op] { runOperation(op); });
        buttons_[static_cast<std::size_t>(op)] = b;
        bar->addWidget(b);
    }
    // Enter in the value box sets the selection to it.
    connect(value_, &QLineEdit::returnPressed, this, [this] { runOperation(Operation::Set); });
    bar->addStretch(1);
    // The cast relies on the constructor having given the holder a QVBoxLayout.
    static_cast<QVBoxLayout*>(holder->layout())->addLayout(bar);
}

QPushButton* CurveGridWindow::button(Operation op) const {
    return buttons_[static_cast<std::size_t>(op)];
}

// The grid goes first, since the row count, names, texts and limits below are all read from it.
// Existing items are reused and a text is set only where it differs, so repeated calls are
// harmless and the selection in the remaining rows survives.
void CurveGridWindow::refresh() {
    grid_.refresh();
    // A QTableWidget raises cellChanged for a new background or tool tip as well as for a new
    // text, so the flag has to cover the whole fill.
    filling_ = true;
    const int rows = grid_.rowCount();
    if (table_->rowCount() != rows)
        table_->setRowCount(rows);
    QStringList names;
    for (int r = 0; r < rows; ++r)
        names << QString::fromStdString(grid_.rowName(r));
    table_->setVerticalHeaderLabels(names);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < CurveGrid::Columns; ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            // Rows that setRowCount has just added have no items yet.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(r, c, item);
            }
            const QString text = QString::fromStdString(grid_.text({r, c}));
            if (item->text() != text)
                item->setText(text);
            const CurveGrid::Limit limit = grid_.limit({r, c});
            // The default brush removes the tint from a cell that is no longer at a limit; the
            // empty tool tip below does the same for the hint.
            item->setBackground(limit == CurveGrid::Limit::Top      ? QBrush(TopTint)
                                : limit == CurveGrid::Limit::Bottom ? QBrush(BottomTint)
                                                                    : QBrush());
            item->setToolTip(limit == CurveGrid::Limit::Top
                                 ? tr("At the top of what the controller can store: a drag "
                                      "stops here")
                             : limit == CurveGrid::Limit::Bottom
                                 ? tr("At the bottom of what the controller can store")
                                 : QString());
        }
    filling_ = false;
}

// Without a selection the current cell stands in for it. The result is empty only when there is no
// current cell either, as Qt then gives -1 for its row and column.
std::vector<CurveGrid::Cell> CurveGridWindow::selectedCells() const {
    std::vector<CurveGrid::Cell> cells;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes())
        cells.push_back({index.row(), index.column()});
    if (cells.empty() && table_->currentRow() >= 0 && table_->currentColumn() >= 0)
        cells.push_back({table_->currentRow(), table_->currentColumn()});
    return cells;
}

void CurveGridWindow::refuse(const std::string& text) {
    notifier_.message(text, tr(Caption).toStdString(), MessageIcon::Warning);
}

// The one way by which the window writes to the grid, so that each change gets an undo step. The
// lambda captures the proposals by reference and is valid only during this call. The refresh
// afterwards replaces a typed text by the grid's own text for the value.
void CurveGridWindow::record(const std::string& name,
                             const std::vector<CurveGrid::Proposal>& proposals) {
    undo_.record(QString::fromStdString(name), [&] { grid_.write(proposals); });
    view_.update();
    refresh();
    emit edited();
}

// Checks the selection, then the number, then the proposals, and records only when all three hold
// something, so a refused operation leaves no undo step. The number is passed on as typed: for
// Scale, 110 goes to the grid as 110, not as 1.1.
bool CurveGridWindow::runOperation(Operation op) {
    const std::vector<CurveGrid::Cell> cells = selectedCells();
    if (cells.empty()) {
        refuse(tr("Select the cells to change first.").toStdString());
        return false;
    }
    double argument = 0.0;
    if (takesValue(op)) {
        const std::optional<double> number = typed::parseNumber(value_->text().toStdString());
        if (!number) {
            refuse(tr("\"%1\" is not a number.\n\nType the number for %2 into the value box.")
                       .arg(value_->text(), tr(buttonText(op)))
                       .toStdString());
            return false;
        }
        argument = *number;
    }
    const std::vector<CurveGrid::Proposal> proposals = grid_.propose(op, cells, argument);
    // Nothing to change is not an error: no message and no undo step.
    if (proposals.empty())
        return false;
    record(grid_.operationName(op, cells, argument), proposals);
    return true;
}

// Runs after the table has taken over the typed text, so a refused entry has to be put back from
// the grid. This is done before the message, so the table is already right while the message is
// shown.
void CurveGridWindow::cellEdited(int row, int column) {
    if (filling_)
        return;
    QTableWidgetItem* item = table_->item(row, column);
    const QString typed = item != nullptr ? item->text() : QString();
    const std::optional<double> number = typed::parseNumber(typed.toStdString());
    if (!number) {
        refresh(); // the old value again
        refuse(tr("\"%1\" is not a number.").arg(typed).toStdString());
        return;
    }
    // Typing changes the edited cell alone, even when more cells are selected; runOperation is the
    // way to change them all.
    const std::vector<CurveGrid::Cell> cell{{row, column}};
    record(grid_.operationName(Operation::Set, cell, *number),
           grid_.propose(Operation::Set, cell, *number));
}

QString CurveGridWindow::copySelection() {
    // An empty text leaves the clipboard as it was, so copying nothing does not lose its content.
    const QString text = QString::fromStdString(grid_.copyText(selectedCells()));
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
    return text;
}

bool CurveGridWindow::pasteText(const QString& text) {
    // proposePaste returns a refusal text, or nothing when the block is accepted. As writing is
    // left to record, a refusal for one value stops the paste before anything has been written.
    const CurveGrid::Cell at{table_->currentRow(), table_->currentColumn()};
    std::vector<CurveGrid::Proposal> proposals;
    if (const std::optional<std::string> refusal =
            grid_.proposePaste(text.toStdString(), at, proposals)) {
        refuse(*refusal + tr("\n\nNothing was pasted.").toStdString());
        return false;
    }
    record(grid_.pasteName(proposals), proposals);
    return true;
}

bool CurveGridWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt first sends a ShortcutOverride; accepting it makes the key arrive as an ordinary KeyPress
    // instead of triggering a shortcut. The copy or paste is done only at the KeyPress, so it
    // happens once for the two events.
    if (watched == table_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool copy = key->matches(QKeySequence::Copy);
        const bool paste = key->matches(QKeySequence::Paste);
        if (copy || paste) {
            // The grid's own, not the main window's Edit > Copy and Paste of the graph.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (copy)
                    copySelection();
                else
                    pasteText(QApplication::clipboard()->text());
            }
            // Ends the handling here. Otherwise the table view's own key handling would follow a
            // copy and replace the clipboard's text with that of the current cell alone.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}
