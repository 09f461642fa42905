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

// "COM Port Settings": the serial ports of this machine by device path, with NONE first; the
// choice is stored as the Communication Settings port and put in place at once (with NONE the
// built-in virtual controller stands in while no USB controller is present). Find Controller
// tries every listed port until a controller answers. A path can also be typed (a pseudo-
// terminal, say). Without a link switch (no monitor) choices are only stored.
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
        "next time.  You can also select \"Communication Setup\" from the \"Options\" menu to "
        "return to this window later.";

    // The choice is stored in `settings`; `links` puts it in place (null without a monitor).
    // `listPorts` lists the ports (default: EnumerateSerialPorts). An entry shows the device
    // path and the adapter's product; its tool tip the /dev/serial/by-id name and USB ids.
    CCOMSelectDlg(SettingsStore& settings, ControllerLinks* links, Notifier& notifier,
                  QWidget* parent = nullptr, PortLister listPorts = {});

    // Lists the ports again and selects the stored one (or, with none of them stored, the
    // first port, which is then stored and opened).
    void FillPortList();
    // Stores the port of entry `index` and opens it.
    void SelectPort(int index);
    // Tries every listed port until a controller answers its identity.
    void FindController();
    void ShowHelp();

    QComboBox* portList() const { return ports_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* helpButton() const { return help_; }

private:
    std::string pathOf(int index) const;
    int indexOf(const std::string& path) const;
    // Stores `path` and opens it; false when it could not be opened (errorText says why).
    bool openPort(const std::string& path, std::string& errorText);
    void selectTypedPath();

    SettingsStore& settings_;
    ControllerLinks* links_;
    Notifier& notifier_;
    PortLister listPorts_;
    QComboBox* ports_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* help_ = nullptr;
};
