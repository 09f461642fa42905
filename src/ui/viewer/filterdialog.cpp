/*
 * Gathers event switches and gear and throttle ranges in a form and turns them into filter
 * options. Every change of a range box runs checkRanges(), which takes its verdict from
 * rangeProblem() and sets the message and the OK button together. The caller reads options() after
 * the dialog has closed.
 */
#include "viewer/filterdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CFilterDialog::CFilterDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(Caption));
    const LogFilter::Options defaults;

    auto* events = new QGroupBox(this);
    auto* eventLayout = new QVBoxLayout(events);
    upshifts_ = new QCheckBox(tr("Upshifts"), events);
    downshifts_ = new QCheckBox(tr("Downshifts"), events);
    tcc_ = new QCheckBox(tr("TCC Engagements"), events);
    faults_ = new QCheckBox(tr("Faults"), events);
    for (QCheckBox* box : {upshifts_, downshifts_, tcc_, faults_})
        eventLayout->addWidget(box);

    auto* ranges = new QGroupBox(this);
    auto* rangeLayout = new QFormLayout(ranges);
    // Both boxes of a pair accept the full span, so the user can pass through a crossed range
    // while editing; checkRanges() blocks OK meanwhile instead of changing the other box.
    minGear_ = spinBox(MinGear, MaxGear, defaults.minGear);
    maxGear_ = spinBox(MinGear, MaxGear, defaults.maxGear);
    minTps_ = spinBox(MinTps, MaxTps, defaults.minTps);
    maxTps_ = spinBox(MinTps, MaxTps, defaults.maxTps);
    rangeLayout->addRow(tr("Minimum Gear"), minGear_);
    rangeLayout->addRow(tr("Maximum Gear"), maxGear_);
    rangeLayout->addRow(tr("Minimum TPS"), minTps_);
    rangeLayout->addRow(tr("Maximum TPS"), maxTps_);

    auto* row = new QHBoxLayout;
    row->addWidget(events);
    row->addWidget(ranges);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    problem_ = new QLabel(this);
    // Connected only now, because checkRanges() uses the OK button and the message label, which
    // had to be created first.
    for (QSpinBox* box : {minGear_, maxGear_, minTps_, maxTps_})
        connect(box, &QSpinBox::valueChanged, this, &CFilterDialog::checkRanges);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // The starting values were set before the connections, so the first check has to be made by
    // hand.
    checkRanges();
}

// Equal ends are allowed: gear 3 to 3 is a valid range. The gear range is tested first, so when
// both are crossed its message is shown until it is mended.
QString CFilterDialog::rangeProblem() const {
    if (minGear_->value() > maxGear_->value())
        return QString::fromLatin1(GearRangeText);
    if (minTps_->value() > maxTps_->value())
        return QString::fromLatin1(TpsRangeText);
    return {};
}

void CFilterDialog::checkRanges() {
    const QString problem = rangeProblem();
    problem_->setText(problem);
    // A hidden label takes no space in the layout, so the line appears only when it has something
    // to say.
    problem_->setVisible(!problem.isEmpty());
    ok_->setEnabled(problem.isEmpty());
}

QSpinBox* CFilterDialog::spinBox(int low, int high, int value) {
    auto* box = new QSpinBox(this);
    // The range must be set before the value: a new spin box spans 0 to 99 and would clamp a value
    // of -2 or 100.
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// Reads the widgets as they stand. Minimum not above maximum is assured only after OK, since
// Cancel can close the dialog with a crossed range.
LogFilter::Options CFilterDialog::options() const {
    LogFilter::Options o;
    o.upshifts = upshifts_->isChecked();
    o.downshifts = downshifts_->isChecked();
    o.tcc = tcc_->isChecked();
    o.faults = faults_->isChecked();
    o.minGear = minGear_->value();
    o.maxGear = maxGear_->value();
    o.minTps = minTps_->value();
    o.maxTps = maxTps_->value();
    return o;
}
