#pragma once

#include "comm/serialport.h"

#include <memory>
#include <string>

class CXCU_Monitor;
class SettingsStore;
class VirtualController;
struct ControllerConnection;

// The controller link of the running program, and its changes: a port chosen in
// Communication Setup, NONE, and a USB controller plugged in each put a new link in the
// monitor's place (CXCU_Monitor::replace_link, with the stream stopped and the sampling gate
// closed meanwhile); the next sampling tick identifies whatever answers, and live data
// continues on the new link. Find Controller's trials and the check of a port before it is
// chosen use links of their own: the monitor's link stays as it is until a port is chosen.
//
// While no port is chosen (NONE) the controller's USB device is used when it is present, and
// otherwise the built-in virtual controller stands in, so that the program always shows live
// data; followUsb keeps to that as the device comes and goes, and notices a USB controller
// that is present but may not be opened. Main thread only.
class ControllerLinks {
public:
    // `started`: how the program started (its link is the monitor's now). Its virtual
    // controller, or a new one of the default product, stands in for NONE from then on.
    ControllerLinks(CXCU_Monitor& monitor, SettingsStore& settings,
                    const ControllerConnection& started,
                    LinkOpeners openers = defaultLinkOpeners());

    static constexpr const char* UsbProblemCaption = "USB Controller Not Accessible";

    CXCU_Monitor& monitor() { return monitor_; }
    // The chosen port's device path; empty for NONE.
    std::string chosenPort() const;
    // The port the program uses now: the session's port (--port) until a port is chosen, else
    // the chosen one; empty while the built-in virtual controller stands in.
    std::string currentPort() const;
    // Whether `path` can be opened (empty, NONE, and the port the monitor has open can); else
    // false with the reason in errorText. Nothing is changed.
    bool portOpens(const std::string& path, std::string& errorText);
    // Whether a controller answers its identity on `path`, tried on a link of its own; on the
    // port the monitor has open, whether the monitor is connected. errorText: why the port
    // could not be opened.
    bool controllerAnswersOn(const std::string& path, std::string& errorText);
    // Stores `path` as the chosen port (empty: NONE) and puts the link it means in place: the
    // port, which looks for the USB device first as every open does, or for NONE the USB
    // device when present, else the virtual controller. 1 when the new link is open, else 0
    // with the reason in errorText.
    int usePort(const std::string& path, std::string& errorText);
    // Stores `path`, the port in use (currentPort), as the chosen port; the link stays.
    void keepPort(const std::string& path);
    // While no port is chosen and the session is not pinned to a port or product: the USB
    // device replaces the virtual controller when it appears, and the virtual controller
    // returns once the device is gone. True when the link changed. Once per plug, a
    // controller's USB device that is present but may not be opened leaves its message for
    // takeUsbProblem.
    bool followUsb();
    // The message about a USB controller that may not be opened, once; empty without one.
    std::string takeUsbProblem();
    // Whether the monitor talks to the built-in virtual controller.
    bool usesSimulator() const { return usesSimulator_; }
    // The built-in virtual controller (created on first use).
    const std::shared_ptr<VirtualController>& simulator();

private:
    // The USB device, opened, when present; notes one that may not be opened.
    bool usbPresent();
    // The path of the serial port the monitor has open; empty for any other link.
    std::string monitorPort();
    int useSimulator(std::string& errorText);
    int useSerialPort(std::string& errorText);

    CXCU_Monitor& monitor_;
    SettingsStore& settings_;
    LinkOpeners openers_;
    std::shared_ptr<VirtualController> simulator_;
    bool usesSimulator_ = false;
    bool pinned_ = false;
    std::string sessionPort_;
    // The node of the unopenable USB device last told of (cleared when it goes), and the
    // message not yet taken.
    std::string unopenedUsbNode_;
    std::string usbProblem_;
};
