#pragma once

#include "base/userchoices.h"

#include <QDialog>

class QPushButton;

// "Select Table to Write Calibration to:" / "Select Table to Read Calibration from:": one
// button per table the controller keeps (and All Tables when writing), and Cancel. A table
// button closes the dialog with its choice; Cancel gives TableChoiceCancel.
class CTableSelectDlg : public QDialog {
    Q_OBJECT
public:
    // Room the window manager takes beside the caption: icon and the title bar's buttons.
    static constexpr int TitleBarButtonsWidth = 140;

    // Return chooses the first table; the window is wide enough for its caption.
    CTableSelectDlg(std::uint16_t countWord, bool reading, QWidget* parent = nullptr);

    int choice() const { return choice_; }
    // The buttons Table 1 .. Table 4, All Tables (hidden ones included), for inspection.
    QPushButton* tableButton(int index) const { return buttons_[index]; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* buttons_[MaxNvmTables + 1] = {};
    QPushButton* cancel_ = nullptr;
    int choice_ = TableChoiceCancel;
};
