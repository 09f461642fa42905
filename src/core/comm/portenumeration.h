#pragma once

#include <string>
#include <vector>

// One serial port present on this machine.
struct SerialPortInfo {
    std::string path;        // the device path, e.g. /dev/ttyUSB0
    std::string description; // USB product and maker names where the device has them, else empty
};

// The tty class directory the listing reads by default: the environment variable
// TORQUILL_TTY_CLASS_DIR when it is set and not empty (the tests point it at a tree of their
// own), else /sys/class/tty.
std::string DefaultTtyClassRoot();

// The serial ports present, in natural order of their names, read from the tty class in sysfs
// (`classRoot`, normally /sys/class/tty) and device paths under `devRoot` (normally /dev).
// A tty counts as a port when it has a device behind it that is not a bare platform device
// (the unused legacy UARTs that every PC kernel registers).
std::vector<SerialPortInfo>
EnumerateSerialPorts(const std::string& classRoot = DefaultTtyClassRoot(),
                     const std::string& devRoot = "/dev");
