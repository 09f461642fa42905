#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

// "Log File Save Options": what to save (the entire log, or only the filtered data) and how
// (as a log file for this program, or as CSV for a spreadsheet).
class CLogSaveOptionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Log File Save Options";
    enum What { EntireLog = 0, FilteredData = 1 };
    enum How { Cancelled = -1, AsLog = 0, AsCsv = 1 };

    explicit CLogSaveOptionDlg(QWidget* parent = nullptr);

    int what() const;
    // Cancelled after Cancel.
    int how() const;

    QRadioButton* filteredDataButton() const { return filtered_; }
    QRadioButton* csvButton() const { return csv_; }
    // CSV only: a first column of elapsed seconds (off unless chosen).
    bool timeColumn() const;
    QCheckBox* timeColumnBox() const { return time_; }

private:
    QRadioButton* entire_ = nullptr;
    QRadioButton* filtered_ = nullptr;
    QRadioButton* log_ = nullptr;
    QRadioButton* csv_ = nullptr;
    QCheckBox* time_ = nullptr;
};
