#pragma once

#include "comm/serialport.h"

#include <memory>
#include <string>

class CXCU_Monitor;
class SettingsStore;
class VirtualController;
struct ControllerConnection;

// The controller link of the running program, and its changes: a port chosen in
// Communication Setup, the trials of Find Controller, NONE, and a USB controller plugged in
// each put a new link in the monitor's place (CXCU_Monitor::replace_link, with the stream
// stopped and the sampling gate closed meanwhile); the next sampling tick identifies whatever
// answers, and live data continues on the new link.
//
// While no port is chosen (NONE) the controller's USB device is used when it is present, and
// otherwise the built-in virtual controller stands in, so that the program always shows live
// data; followUsb keeps to that as the device comes and goes. Main thread only.
class ControllerLinks {
public:
    // `started`: how the program started (its link is the monitor's now). Its virtual
    // controller, or a new one of the default product, stands in for NONE from then on.
    ControllerLinks(CXCU_Monitor& monitor, SettingsStore& settings,
                    const ControllerConnection& started,
                    LinkOpeners openers = defaultLinkOpeners());

    CXCU_Monitor& monitor() { return monitor_; }
    // The chosen port's device path; empty for NONE.
    std::string chosenPort() const;
    // Stores `path` as the chosen port (empty: NONE) and puts the link it means in place: the
    // port, which looks for the USB device first as every open does, or for NONE the USB
    // device when present, else the virtual controller. 1 when the new link is open, else 0
    // with the reason in errorText.
    int usePort(const std::string& path, std::string& errorText);
    // While no port is chosen and the session is not pinned to a port or product: the USB
    // device replaces the virtual controller when it appears, and the virtual controller
    // returns once the device is gone. True when the link changed.
    bool followUsb();
    // Whether the monitor talks to the built-in virtual controller.
    bool usesSimulator() const { return usesSimulator_; }
    // The built-in virtual controller (created on first use).
    const std::shared_ptr<VirtualController>& simulator();

private:
    bool usbPresent() const;
    int useSimulator(std::string& errorText);
    int useSerialPort(std::string& errorText);

    CXCU_Monitor& monitor_;
    SettingsStore& settings_;
    LinkOpeners openers_;
    std::shared_ptr<VirtualController> simulator_;
    bool usesSimulator_ = false;
    bool pinned_ = false;
};
