#pragma once

#include "base/userchoices.h"

#include <QPointer>

#include <functional>

class QWidget;

// The core's questions as Qt dialogs owned by the main window: the table selection, the
// transmission type choice and the save-modified question ("Save changes to ...?"), whose Yes
// runs the window's save command.
class QtUserChoices : public UserChoices {
public:
    static constexpr const char* SaveChangesFormat = "Save changes to %s?";

    // `save` saves the document (asking for a name when it has none); false when it did not.
    QtUserChoices(QWidget* owner, std::function<bool()> save);

    int SelectTable(std::uint16_t countWord, bool reading) override;
    int ChooseTransmissionType(const std::vector<std::string>& displayTexts) override;
    bool SaveModified(const std::string& title) override;

private:
    QPointer<QWidget> owner_;
    std::function<bool()> save_;
};
