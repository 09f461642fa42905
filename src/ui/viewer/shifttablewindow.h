#pragma once

#include "shift/shiftcurves.h"
#include "shift/shifttable.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class CGDXDoc;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class ShiftTableItemModel;

// View > "Shift Table": one row per shift and converter clutch engagement of a data log with
// what the shift analysis measured, sortable by any column and filtered by governing curve,
// exported as CSV; the summary per curve and throttle band below it. A row's double click
// asks for that moment in the data viewer (momentRequested). The curves are those of the
// tuning view (the document's graph engine) when the log is read.
class CShiftTableWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Title = "Shift Table";

    CShiftTableWindow(CGDXDoc& doc, QWidget* parent = nullptr);
    ~CShiftTableWindow() override;

    // Reads and measures the log; false (the status line says why, the table empty) when it
    // cannot.
    bool analyseLog(const QString& path);
    // Writes the shown rows as CSV; false when the file cannot be written.
    bool exportCsv(const QString& path);

    const QString& logPath() const { return path_; }
    // The last log's events and the curves they were measured against.
    const ShiftLogResult& result() const { return result_; }
    const ShiftCurveSet& curves() const { return curves_; }
    ShiftTable& table() { return table_; }
    QTableView* view() const { return view_; }
    QTableWidget* summary() const { return summary_; }
    QComboBox* curveFilter() const { return filter_; }
    QLabel* status() const { return status_; }

signals:
    void momentRequested(const QString& logPath, quint64 record);
    // A log was read (or could not be: the result is empty).
    void analysed();

public slots:
    void onOpenLog();

private slots:
    void onExport();

private:
    void fillSummary();
    void fillFilter();

    CGDXDoc& doc_;
    ShiftTable table_;
    ShiftCurveSet curves_;
    ShiftLogResult result_;
    QString path_;
    ShiftTableItemModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QTableWidget* summary_ = nullptr;
    QComboBox* filter_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* status_ = nullptr;
};
