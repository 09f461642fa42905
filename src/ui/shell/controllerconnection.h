#pragma once

#include "comm/bytelink.h"

#include <memory>
#include <string>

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

    // The product the virtual controller plays when nothing else is chosen.
    static constexpr const char* DefaultSimulator = "pid205";

    // `sim` names a virtual controller product: it is used in-process. Otherwise `port` (a
    // device path), else the port stored in `settings` (Communication Settings), is opened the
    // real way: the controller's USB device first, the serial port without one. Without a port
    // and without a controller on USB the default virtual controller is used, so that live
    // data flows at once.
    static ControllerConnection open(const SettingsStore& settings, const std::string& port,
                                     const std::string& sim);
    // The virtual controller `product` (pid4, pid6, pid205) in-process behind a serial-like
    // link. Null link for an unknown product.
    static ControllerConnection simulated(const std::string& product);
    // Whether the controller's USB device is present.
    static bool usbControllerPresent();
};
