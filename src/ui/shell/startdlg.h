#pragma once

#include <QDialog>

class CGDXDoc;
class QCheckBox;

// The Getting Started box: how to begin, and "Show this message at startup"
// (StartBox/ShowAtStartup, written on OK when changed).
class CStartDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Getting Started";
    static constexpr const char* Introduction =
        "To begin setting up your system, you can choose to either open an existing "
        "calibration file to use as a starting point, or you can create a new calibration from "
        "scratch.  If possible, please connect the controller to your PC and power it up before "
        "proceeding.";

    explicit CStartDlg(CGDXDoc& doc, QWidget* parent = nullptr);

    QCheckBox* showAtStartup() const { return showAtStartup_; }

    // OK: stores the check box when it changed.
    void accept() override;

private:
    CGDXDoc& doc_;
    QCheckBox* showAtStartup_ = nullptr;
};
