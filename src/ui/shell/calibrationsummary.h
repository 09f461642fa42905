#pragma once

#include <QWidget>

class CGDXDoc;
class QLabel;

// The main window's centre until the tuning view takes its place: which calibration is open
// and which transmission definition it follows.
class CalibrationSummary : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationSummary(CGDXDoc& doc, QWidget* parent = nullptr);

    // Reads the document again.
    void refresh();

    QString transmissionText() const;

private:
    CGDXDoc& doc_;
    QLabel* title_ = nullptr;
    QLabel* transmission_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* definition_ = nullptr;
};
