#pragma once

#include "comm/portenumeration.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class ControllerLinks;
class Notifier;
class QComboBox;
class SettingsStore;
class QPushButton;

// "COM Port Settings": the serial ports of this machine by device path, with NONE first, the
// port in use selected. Nothing changes until OK: OK makes the selected port the chosen one
// (stored as the Communication Settings port) and puts it in place (with NONE the built-in
// virtual controller stands in while no USB controller is present); Cancel and closing the
// window leave link and settings as they were. A port that cannot be opened is refused with
// the reason, and taken by a second OK. Find Controller tries every listed port, each on a link
// of its own, and selects the first where a controller answers. A path can also be typed (a
// pseudo-terminal, say). Without a link switch (no monitor) OK only stores the choice.
class CCOMSelectDlg : public QDialog {
    Q_OBJECT
public:
    using PortLister = std::function<std::vector<SerialPortInfo>()>;

    static constexpr const char* Caption = "COM Port Settings";
    static constexpr const char* NoneEntry = "NONE <will select later>";
    static constexpr const char* Instructions =
        "Select your controller communication (COM) port from the list below, or power-up the "
        "controller and press the \"Find Controller\" button.  If you are using a "
        "USB-to-Serial adapter, install it now, then click the \"Refresh Port List\" button.";
    static constexpr const char* UsbDirectCaption = "USB Direct Connection Detected:";
    static constexpr const char* UsbDirectText =
        "A controller has been connected via USB Direct. USB Direct connects automatically, and "
        "no communication settings are necessary for this controller. The settings displayed "
        "on this screen are for information only, and will have no effect with this "
        "controller.";
    static constexpr const char* ConfigErrorCaption = "Communication Port Configuration Error";
    static constexpr const char* HelpText =
        "This list shows all of the serial communication ports that are available on your "
        "system.  Please select the port that your controller is connected to.  If you are not "
        "sure which port the controller is connected to, you can power-up the controller and "
        "press the \"Find Controller\" button to automatically find the correct port.\n\nIf you "
        "are using a USB-to-Serial adapter, please make sure that it (as well as any required "
        "driver) is installed first, then click the \"Refresh Port List\" button.  Please refer "
        "to your USB-to-Serial adapter instructions for more information.\n\nIf you are not "
        "ready to select your serial port at this time, simply select \"NONE <will select "
        "later>\" from the list, and you will be prompted again when starting this program "
        "next time.  You can also select \"Communication Setup\" from the \"View\" menu to "
        "return to this window later.";

    // The choice is stored in `settings`; `links` puts it in place (null without a monitor).
    // `listPorts` lists the ports (default: EnumerateSerialPorts). An entry shows the device
    // path and the adapter's product; its tool tip the /dev/serial/by-id name and USB ids.
    CCOMSelectDlg(SettingsStore& settings, ControllerLinks* links, Notifier& notifier,
                  QWidget* parent = nullptr, PortLister listPorts = {});

    // Lists the ports again; the selected one stays selected (it stays listed, marked when it
    // is not present).
    void FillPortList();
    // Tries every listed port until a controller answers its identity, and selects that port.
    void FindController();
    void ShowHelp();
    // OK: the selected port becomes the chosen one and is put in place.
    void accept() override;

    // The device path of the selected entry; empty for NONE.
    std::string selectedPath() const;
    QComboBox* portList() const { return ports_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* helpButton() const { return help_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    std::string pathOf(int index) const;
    int indexOf(const std::string& path) const;
    // The port in use: the one that OK leaves as it is.
    std::string currentPort() const;
    void fillPortList(const std::string& selected);
    // Makes a path typed into the list its selected entry.
    void selectTypedPath();

    SettingsStore& settings_;
    ControllerLinks* links_;
    Notifier& notifier_;
    PortLister listPorts_;
    QComboBox* ports_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* help_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // The port whose opening OK last refused: a second OK takes it all the same.
    std::string refused_;
};
