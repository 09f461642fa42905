/*
 * Builds the table selection from what TableSelection::describe() makes of the count word and
 * keeps the index of the clicked button as the choice.
 */
#include "shell/tableselectdlg.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

CTableSelectDlg::CTableSelectDlg(std::uint16_t countWord, bool reading, QWidget* parent)
    : QDialog(parent) {
    const TableSelection selection = TableSelection::describe(countWord, reading);
    setWindowTitle(QString::fromStdString(selection.caption));
    auto* layout = new QVBoxLayout(this);
    // Runs to MaxNvmTables inclusive because All Tables takes the last index. Hidden buttons are
    // created too, so tableButton() has an object for each index.
    for (int i = 0; i <= MaxNvmTables; ++i) {
        auto* button = new QPushButton(QString::fromStdString(selection.labels[i]), this);
        button->setAutoDefault(false);
        button->setVisible(selection.shown[i]);
        connect(button, &QPushButton::clicked, this, [this, i] {
            choice_ = i;
            accept();
        });
        layout->addWidget(button);
        buttons_[i] = button;
    }
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addSpacing(6);
    layout->addWidget(cancel_);
    connect(this, &QDialog::rejected, this, [this] { choice_ = TableChoiceCancel; });
    // Return chooses the first table.
    buttons_[0]->setDefault(true);
    buttons_[0]->setFocus();
    // Wide enough for the caption in the title bar beside its buttons.
    const int caption = fontMetrics().horizontalAdvance(windowTitle()) * 6 / 5;
    // For a caption 300 pixels wide this gives 300 * 6 / 5 + 140 = 500; one of 100 pixels gives
    // 260, and the minimum of 320 applies.
    setMinimumWidth(std::max(320, caption + TitleBarButtonsWidth));
}
