#pragma once

#include "comm/bytelink.h"
#include "comm/serialport.h"

#include <memory>
#include <string>

class Notifier;
class SettingsStore;
class VirtualController;

// The controller link the program starts with.
struct ControllerConnection {
    std::unique_ptr<ByteLink> link;
    // The in-process virtual controller behind the link, or null for a real port.
    std::shared_ptr<VirtualController> simulator;
    // Chosen for this session on the command line (--port, --sim): kept, whatever USB devices
    // come and go, until the user chooses a port.
    bool pinned = false;
    // The port given for this session (--port); empty otherwise.
    std::string port;
    // Why the link could not be opened, when the user must hear it at start-up: any failure of
    // the session's port, a stored port that the user may not open. Empty otherwise.
    std::string openError;

    // The product the virtual controller plays when nothing else is chosen.
    static constexpr const char* DefaultSimulator = "pid205";

    // `sim` names a virtual controller product: it is used in-process. Otherwise `port` (a
    // device path), else the port stored in `settings` (Communication Settings), is opened the
    // real way: the controller's USB device first, the serial port without one. Without a port
    // and without a controller on USB the default virtual controller is used, so that live
    // data flows at once.
    // `openers` reach the real devices unless a test puts others in their place.
    static ControllerConnection open(const SettingsStore& settings, const std::string& port,
                                     const std::string& sim,
                                     LinkOpeners openers = defaultLinkOpeners());
    // The virtual controller `product` (pid4, pid6, pid205) in-process behind a serial-like
    // link. Null link for an unknown product.
    static ControllerConnection simulated(const std::string& product);

    // Shows openError, if any, in a warning box.
    void reportOpenError(Notifier& notifier) const;
};
