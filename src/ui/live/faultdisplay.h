#pragma once

#include "live/faultmodel.h"

#include <QDialog>

class CGDXDoc;
class QListWidget;

// "Controller Fault Display": the current faults and the fault history the controller reports
// in its live data, refreshed by the live engine's streaming update while the window exists. The
// fault codes are read from the definition every time the window is shown.
class CFaultDisplay : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Controller Fault Display";

    CFaultDisplay(CGDXDoc& doc, QWidget* parent = nullptr);

    // Shows the window and reads the fault codes again.
    void ShowAndLoad();
    CFaultModel& model() { return model_; }
    QListWidget* currentFaults() const { return current_; }
    QListWidget* faultHistory() const { return history_; }

signals:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillLists();

    CFaultModel model_;
    QListWidget* current_ = nullptr;
    QListWidget* history_ = nullptr;
};
