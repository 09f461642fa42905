#pragma once

#include "comm/bytelink.h"

#include <memory>
#include <string>

// The word of --port that names the controller's own USB interface instead of a device path
// (a file of that name in the working directory is reached as ./usb).
inline constexpr const char* UsbPortName = "usb";

// Opens the link a --port value names: the controller's USB HID interface for "usb", else the
// serial device at that path. Nothing, with `error` set to one line, when it cannot be opened.
std::unique_ptr<ByteLink> openPortLink(const std::string& port, std::string& error);
