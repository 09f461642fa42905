#pragma once

#include "base/userchoices.h"

#include <QPointer>

#include <functional>

class QWidget;

// The core's questions as Qt dialogs owned by the main window: the table selection, the
// transmission type choice, the save-modified question ("Save changes to ...?"), whose Yes
// runs the window's save command, and the question before writing a calibration without a
// transmission type.
class QtUserChoices : public UserChoices {
public:
    static constexpr const char* SaveChangesFormat = "Save changes to %s?";
    static constexpr const char* NoTypeText =
        "This calibration has no transmission type chosen (\"None\"). A controller programmed "
        "with it does not know which transmission it drives.\n\nWrite it to the controller "
        "anyway?";
    static constexpr const char* NoTypeCaption = "Write Calibration to Controller";
    static constexpr const char* SuspectTableCaption = "Read Calibration from Controller";
    static constexpr const char* SuspectTableQuestion =
        " A calibration loaded from it would hold meaningless values (curves far above any "
        "road speed, impossible temperatures).\n\nLoad it anyway? No leaves the calibration "
        "as it was.";

    // `save` saves the document (asking for a name when it has none); false when it did not.
    QtUserChoices(QWidget* owner, std::function<bool()> save);

    int SelectTable(std::uint16_t countWord, bool reading) override;
    int ChooseTransmissionType(const std::vector<std::string>& displayTexts) override;
    bool SaveModified(const std::string& title) override;
    // Asks with No as the default.
    bool WriteWithoutTransmissionType() override;
    // Warns with No as the default.
    bool LoadSuspectTable(int table, const std::string& why) override;

private:
    QPointer<QWidget> owner_;
    std::function<bool()> save_;
};
