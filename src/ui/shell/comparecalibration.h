#pragma once

#include <QDialog>
#include <QString>

#include <map>
#include <string>

class CGDXDoc;
struct CalibrationDifference;
class QLabel;
class QLineEdit;
class QTreeWidget;

// File > "Compare with Calibration...": every variable and table cell that differs between the
// open calibration and another calibration file, side by side. Table cells are named by their
// curve and column ("1-2 Up at 30% (Up12[3])"), variables by the label of the setting that
// writes them ("Axle ratio (AxleRatio)"); table cells show in display units, with the curve's unit
// and at most two decimals, where the tuning view converts their table (and display units are
// on), else as stored; variables show as stored. The list sorts by any column and filters by name.
// The other file is loaded into a document of its own: the open calibration is never touched.
class CCompareCalibration : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Title = "Compare with Calibration";
    static constexpr const char* NoDifferencesText = "No differences.";

    CCompareCalibration(CGDXDoc& doc, QWidget* parent = nullptr);

    // A window over `parent` comparing the open calibration with `path`, shown (modeless, gone
    // when closed); null after a warning naming why when the file cannot be loaded.
    static CCompareCalibration* Open(CGDXDoc& doc, const QString& path, QWidget* parent);

    // Loads `path` and lists what differs; false (lastError() says why, nothing listed) when the
    // file cannot be loaded.
    bool compareWith(const QString& path);
    const QString& lastError() const { return lastError_; }

    QTreeWidget* list() const { return list_; }
    QLineEdit* filter() const { return filter_; }
    QLabel* summary() const { return summary_; }

private:
    // The text of a table cell's stored value: in display units when the open calibration's
    // tuning view converts its table.
    QString cellText(int table, std::int16_t stored) const;
    // A table cell's row name: the curve's name and column, with the diff's name.
    QString cellName(const CalibrationDifference& d) const;
    // A variable's row name: the label of the setting that writes it, with the diff's name.
    static QString variableName(const CalibrationDifference& d,
                                const std::map<std::string, std::string>& labels);
    void applyFilter(const QString& text);

    CGDXDoc& doc_;
    QLabel* files_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QString lastError_;
};
