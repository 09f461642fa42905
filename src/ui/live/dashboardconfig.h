#pragma once

#include <QDialog>

#include <vector>

class CDynamicColorStateBtn;
class CGDXDoc;
class QPushButton;

// "Dashboard Item Configuration": one colour-state button per data item of the definition
// (at most 100), showing how the dashboard shows it (0 not, 1 gauge, 2 line); a click advances
// the state. OK stores every state in "Dashboard Data Items" under the item's logical name;
// Cancel stores nothing. The dashboard takes the choice at its next start.
class CDashBoardConfig : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Dashboard Item Configuration";
    static constexpr int MaxButtons = 100;
    static constexpr int ButtonsPerColumn = 28;
    static constexpr int ButtonWidth = 150;
    static constexpr int ButtonHeight = 17;
    static constexpr int Left = 10;
    static constexpr int Top = 10;
    static constexpr int RowStep = 18;
    static constexpr int ColumnStep = 160;
    static constexpr int LabelFontPoints = 8;
    static constexpr int DisplayNameLength = 200;

    CDashBoardConfig(CGDXDoc& doc, QWidget* parent = nullptr);

    const std::vector<CDynamicColorStateBtn*>& buttons() const { return buttons_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;

private:
    void addButton(const QString& displayName, const QString& logicalName, int state);
    void placeDialogButtons();

    CGDXDoc& doc_;
    std::vector<CDynamicColorStateBtn*> buttons_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
