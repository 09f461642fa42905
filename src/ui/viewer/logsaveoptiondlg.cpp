/*
 * Asks how a log is to be saved: two pairs of radio buttons, and a check box that goes with CSV.
 * The choices are kept nowhere but in the widgets, so the getters read them when called and the
 * caller asks after the dialog has closed.
 */
#include "viewer/logsaveoptiondlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Moves both buttons into the new box through its layout. Radio buttons exclude each other among
// siblings, so each pair needs its own box; the first one is the default.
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
    QGroupBox* how = group(tr("Select How to Save:"), log_, csv_, this);
    // Outside tools take derivatives over time: the CSV may carry its own time column.
    time_ = new QCheckBox(tr("Add a Time Column (Elapsed Seconds) to the CSV File"), how);
    // Matches the log file default set by the group; from here on the CSV button's toggling
    // switches it.
    time_->setEnabled(false);
    how->layout()->addWidget(time_);
    connect(csv_, &QRadioButton::toggled, time_, &QCheckBox::setEnabled);
    layout->addWidget(how);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CLogSaveOptionDlg::what() const {
    return filtered_->isChecked() ? FilteredData : EntireLog;
}

bool CLogSaveOptionDlg::timeColumn() const {
    // A tick survives going back to the log file choice, since the box is merely disabled, so the
    // CSV button counts too.
    return csv_->isChecked() && time_->isChecked();
}

int CLogSaveOptionDlg::how() const {
    if (result() != QDialog::Accepted)
        return Cancelled;
    return csv_->isChecked() ? AsCsv : AsLog;
}
