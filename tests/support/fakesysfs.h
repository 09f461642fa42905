#pragma once

#include "scratchdir.h"

#include <filesystem>
#include <fstream>
#include <string>

// A sysfs tty class tree in a scratch directory with a USB adapter (ttyUSB0, "FT232R USB UART"
// by "FTDI"), two on-board ports (ttyS0, ttyS10), a phantom legacy UART (ttyS1, a bare
// platform device) and a virtual terminal (tty1, no device). The ports it lists, in order:
// /dev/ttyS0, /dev/ttyS10, /dev/ttyUSB0. Its device directory (devRoot) holds the adapter's
// /dev/serial/by-id link, UsbById.
class FakeTtyClass {
public:
    FakeTtyClass() {
        namespace fs = std::filesystem;
        const fs::path root = scratch_.path();
        const fs::path devices = root / "devices";
        const fs::path usbDevice = devices / "usb1" / "1-2";
        const fs::path usbPort = usbDevice / "1-2:1.0" / "ttyUSB0";
        fs::create_directories(usbPort);
        write(usbDevice / "idVendor", "0403\n");
        write(usbDevice / "idProduct", "6001\n");
        write(usbDevice / "product", "FT232R USB UART\n");
        write(usbDevice / "manufacturer", "FTDI\n");
        fs::create_directories(devices / "bus" / "usb-serial");
        fs::create_directory_symlink(devices / "bus" / "usb-serial", usbPort / "subsystem");
        const fs::path pnp = devices / "pnp0" / "00:01";
        fs::create_directories(pnp);
        fs::create_directories(devices / "bus" / "pnp");
        fs::create_directory_symlink(devices / "bus" / "pnp", pnp / "subsystem");
        const fs::path platform = devices / "platform" / "serial8250";
        fs::create_directories(platform);
        fs::create_directories(devices / "bus" / "platform");
        fs::create_directory_symlink(devices / "bus" / "platform", platform / "subsystem");

        const fs::path cls = root / "class";
        for (const char* name : {"ttyUSB0", "ttyS0", "ttyS1", "ttyS10", "tty1"})
            fs::create_directories(cls / name);
        fs::create_directory_symlink(usbPort, cls / "ttyUSB0" / "device");
        fs::create_directory_symlink(pnp, cls / "ttyS0" / "device");
        fs::create_directory_symlink(pnp, cls / "ttyS10" / "device");
        fs::create_directory_symlink(platform, cls / "ttyS1" / "device");

        const fs::path dev = root / "dev";
        fs::create_directories(dev / "serial" / "by-id");
        write(dev / "ttyUSB0", "");
        fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / UsbById);
    }

    static constexpr const char* UsbById = "usb-FTDI_FT232R_USB_UART_A10K0JX8-if00-port0";

    // The tree's tty class directory (what /sys/class/tty is on a real machine).
    std::string classRoot() const { return scratch_.path() + "/class"; }
    // The tree's device directory (what /dev is).
    std::string devRoot() const { return scratch_.path() + "/dev"; }
    // A directory of the tree that is no tty class.
    std::string nowhere() const { return scratch_.path() + "/nowhere"; }

private:
    static void write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    ScratchDir scratch_;
};
