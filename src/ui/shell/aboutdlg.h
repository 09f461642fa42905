#pragma once

#include <QDialog>

#include <string>

class CGDXDoc;
class QCheckBox;

// The About box: the program's version with the package letter, what the program is for, and
// "Show this message at startup" (AboutBox/ShowAtStartup, written on OK when changed).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "About Torquill";
    static constexpr const char* Purpose =
        "Torquill is used to configure and tune Norvane transmission control systems from "
        "Vantrex.";

    explicit CAboutDlg(CGDXDoc& doc, QWidget* parent = nullptr);

    // "Torquill, Version 5.13" followed by the package letter, when there is one.
    static std::string VersionText(char packageLetter);

    QCheckBox* showAtStartup() const { return showAtStartup_; }

    // OK: stores the check box when it changed.
    void accept() override;

private:
    CGDXDoc& doc_;
    QCheckBox* showAtStartup_ = nullptr;
};
