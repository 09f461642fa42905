/*
 * Mirrors the undo history in a list whose row numbers equal history positions, so a clicked row
 * goes to moveTo unchanged. The whole list is rebuilt on historyChanged.
 */
#include "shell/historywindow.h"

#include "shell/documentundo.h"

#include <QListWidget>
#include <QPalette>
#include <QSignalBlocker>

HistoryWindow::HistoryWindow(DocumentUndo& undo, QWidget* parent)
    : QDockWidget(tr(Caption), parent), undo_(undo), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("HistoryWindow"));
    list_->setObjectName(QStringLiteral("HistoryList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidget(list_);
    connect(&undo_, &DocumentUndo::historyChanged, this, &HistoryWindow::rebuild);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { jumpTo(list_->row(item)); });
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { jumpTo(list_->row(item)); });
    rebuild();
}

void HistoryWindow::rebuild() {
    const CalibrationHistory& h = undo_.history();
    const QSignalBlocker blocker(list_);
    list_->clear();
    const QColor undone = palette().color(QPalette::Disabled, QPalette::Text);
    // One row more than there are steps: 3 steps give rows 0 to 3, and row 2 takes the name of
    // step 1.
    for (int row = 0; row <= h.count(); ++row) {
        QString text = row == 0 ? tr(OpenedText) : QString::fromStdString(h.stepName(row - 1));
        if (h.savedPosition() == row)
            text += tr(SavedMark);
        auto* item = new QListWidgetItem(text, list_);
        // At position 2 of 5 steps, rows 3 to 5 are the undone ones.
        if (row > h.position())
            item->setForeground(undone);
    }
    // Always a valid row, since row 0 exists even without steps.
    list_->setCurrentRow(h.position());
    list_->scrollToItem(list_->currentItem());
}

void HistoryWindow::jumpTo(int row) {
    if (!undo_.history().moveTo(row))
        rebuild(); // out of reach (before an open dialog's start): the current row again
}
