#pragma once

#include "log/logfilter.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Data Filter Options": which records of a log the filtered view keeps (shifts, converter
// clutch engagements, faults, gear and throttle ranges). Made new for every use, so it always
// opens with the defaults. A range whose minimum lies above its maximum keeps nothing: OK
// stays disabled and a line says why until the range is whole again.
class CFilterDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Data Filter Options";
    static constexpr int MinGear = -2;
    static constexpr int MaxGear = 10;
    static constexpr int MinTps = 0;
    static constexpr int MaxTps = 100;
    static constexpr const char* GearRangeText = "The minimum gear is above the maximum gear.";
    static constexpr const char* TpsRangeText = "The minimum TPS is above the maximum TPS.";

    explicit CFilterDialog(QWidget* parent = nullptr);

    LogFilter::Options options() const;

    QCheckBox* upshifts() const { return upshifts_; }
    QCheckBox* downshifts() const { return downshifts_; }
    QCheckBox* tcc() const { return tcc_; }
    QCheckBox* faults() const { return faults_; }
    QSpinBox* minimumGear() const { return minGear_; }
    QSpinBox* maximumGear() const { return maxGear_; }
    QSpinBox* minimumTps() const { return minTps_; }
    QSpinBox* maximumTps() const { return maxTps_; }
    QPushButton* okButton() const { return ok_; }
    // Why OK is disabled; empty while the ranges are whole.
    QString rangeProblem() const;

private:
    QSpinBox* spinBox(int low, int high, int value);
    void checkRanges();

    QCheckBox* upshifts_ = nullptr;
    QCheckBox* downshifts_ = nullptr;
    QCheckBox* tcc_ = nullptr;
    QCheckBox* faults_ = nullptr;
    QSpinBox* minGear_ = nullptr;
    QSpinBox* maxGear_ = nullptr;
    QSpinBox* minTps_ = nullptr;
    QSpinBox* maxTps_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
};
