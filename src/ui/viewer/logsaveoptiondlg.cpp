/*
 * Offers two independent choices, what to save and in which form, and maps them to the What and
 * How values. The caller runs the dialog, checks how() for Cancelled and only then uses what().
 */
#include "viewer/logsaveoptiondlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The buttons arrive without a parent, and the layout hands them to the group box. Sharing that
// parent makes each pair exclusive on its own. The first button is the default, so the dialog
// opens on the entire log, saved as a log file.
QGroupBox* group(const QString& title, QRadioButton* first, QRadioButton* second, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(first);
    layout->addWidget(second);
    first->setChecked(true);
    return box;
}

} // namespace

CLogSaveOptionDlg::CLogSaveOptionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(Caption));
    entire_ = new QRadioButton(tr("Save Entire Log File"));
    filtered_ =
        new QRadioButton(tr("Save Only Filtered Data and Area Between Start and Stop Pins"));
    log_ = new QRadioButton(tr("Save as Torquill Log File for Use in This Program"));
    csv_ = new QRadioButton(
        tr("Save as CSV File for Use in Microsoft Excel or Other Spreadsheet Programs"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group(tr("Select What to Save:"), entire_, filtered_, this));
    layout->addWidget(group(tr("Select How to Save:"), log_, csv_, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CLogSaveOptionDlg::what() const {
    return filtered_->isChecked() ? FilteredData : EntireLog;
}

int CLogSaveOptionDlg::how() const {
    // The result is Rejected until OK is pressed, so Cancel, Escape and closing the window all end
    // here.
    if (result() != QDialog::Accepted)
        return Cancelled;
    return csv_->isChecked() ? AsCsv : AsLog;
}
