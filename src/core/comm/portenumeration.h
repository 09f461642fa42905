#pragma once

#include <string>
#include <vector>

// One serial port present on this machine.
struct SerialPortInfo {
    std::string path;           // the device path, e.g. /dev/ttyUSB0
    std::string description;    // USB product and maker names where the device has them, else empty
    std::string byIdPath = {};  // its stable name under /dev/serial/by-id, else empty
    std::string vendorId = {};  // USB vendor and product ids of the adapter, four lower-case hex
    std::string productId = {}; // digits each ("0403", "6001"), else empty
};

// The tty class directory the listing reads by default: the environment variable
// TORQUILL_TTY_CLASS_DIR when it is set and not empty (the tests point it at a tree of their
// own), else /sys/class/tty.
std::string DefaultTtyClassRoot();

// The serial ports present, in natural order of their paths. A tty counts as a port when it has
// a device behind it that is not a bare platform device (the unused legacy UARTs that every PC
// kernel registers). Listed through libudev (device node, /dev/serial/by-id link, USB adapter);
// with TORQUILL_TTY_CLASS_DIR set, or when libudev cannot enumerate, read from sysfs as below.
std::vector<SerialPortInfo> EnumerateSerialPorts();

// The same list read from the tty class in sysfs (`classRoot`, normally /sys/class/tty), with
// device paths and /dev/serial/by-id links under `devRoot` (normally /dev).
std::vector<SerialPortInfo> EnumerateSerialPorts(const std::string& classRoot,
                                                 const std::string& devRoot = "/dev");
