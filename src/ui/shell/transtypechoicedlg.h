#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;

// "Select Current Transmission Type": after a calibration was read from a controller whose
// image fits several similar transmission types, the user picks one from a drop-down list.
class CTransTypeChoiceDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Select Current Transmission Type";
    static constexpr const char* Prompt =
        "The calibration that was just read from this controller is for one of these similar "
        "transmission types.\n\nPlease select the correct type for this transmission from the "
        "list below, then click \"OK\".";

    CTransTypeChoiceDlg(const std::vector<std::string>& displayTexts, QWidget* parent = nullptr);

    // The index of the chosen entry among `displayTexts` (0 until the user changes it).
    int selectedIndex() const;
    QComboBox* list() const { return list_; }

private:
    QComboBox* list_ = nullptr;
    std::vector<int> indexes_; // list entry -> index among the texts (empty texts are left out)
};
