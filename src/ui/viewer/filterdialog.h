#pragma once

#include "log/logfilter.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

// "Data Filter Options": which records of a log the filtered view keeps (shifts, converter
// clutch engagements, faults, gear and throttle ranges). Made new for every use, so it always
// opens with the defaults.
class CFilterDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Data Filter Options";
    static constexpr int MinGear = -2;
    static constexpr int MaxGear = 10;
    static constexpr int MinTps = 0;
    static constexpr int MaxTps = 100;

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

private:
    QSpinBox* spinBox(int low, int high, int value);

    QCheckBox* upshifts_ = nullptr;
    QCheckBox* downshifts_ = nullptr;
    QCheckBox* tcc_ = nullptr;
    QCheckBox* faults_ = nullptr;
    QSpinBox* minGear_ = nullptr;
    QSpinBox* maxGear_ = nullptr;
    QSpinBox* minTps_ = nullptr;
    QSpinBox* maxTps_ = nullptr;
};
