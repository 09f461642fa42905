/*
 * Lists the serial ports through libudev or, when a test tree is set or libudev fails, by walking
 * the tty class directory. Both ways filter with isSerialPort, fill the same SerialPortInfo fields
 * and end in sortByPath, so callers can't tell which one ran. File system errors go into error
 * codes instead of exceptions: an unreadable entry leaves a field empty or is passed over, and a
 * missing directory gives an empty list.
 */
#include "comm/portenumeration.h"

#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// First line of a small sysfs attribute file, without trailing blanks.
std::string readAttribute(const fs::path& file) {
    // A file that can't be opened gives an empty string, the same as an empty attribute, so
    // callers need no separate check for it.
    std::ifstream in(file);
    if (!in)
        return {};
    std::string line;
    std::getline(in, line);
    if (line.size() > 256)
        line.resize(256);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// Reduces a link to the last part of its target: "../../bus/platform" gives "platform". A link
// that can't be read gives an empty string.
std::string linkTargetName(const fs::path& link) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    return ec ? std::string{} : target.filename().string();
}

// With both names the result is "Product (Maker)"; with one it is that name alone, and with none
// it is empty.
std::string describe(const std::string& product, const std::string& maker) {
    if (product.empty())
        return maker;
    return maker.empty() ? product : product + " (" + maker + ")";
}

// Product, maker and ids of the USB device above `device`, if there is one.
void readUsbAdapter(const fs::path& device, SerialPortInfo& port) {
    std::error_code ec;
    // The links have to be resolved first: parent_path works on the text of the path, so climbing
    // from the unresolved link would walk the class directory instead of the device tree.
    fs::path dir = fs::canonical(device, ec);
    if (ec)
        return;
    // Starts at the device itself and climbs at most 8 levels, stopping at the root, which has no
    // relative path. The nearest directory with an idVendor file wins, so the adapter is found
    // before a hub above it. For a USB adapter's tty this is typically a few steps up, past the
    // interface directory.
    for (int depth = 0; depth < 8 && dir.has_relative_path(); ++depth, dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec))
            continue;
        port.description =
            describe(readAttribute(dir / "product"), readAttribute(dir / "manufacturer"));
        port.vendorId = readAttribute(dir / "idVendor");
        port.productId = readAttribute(dir / "idProduct");
        return;
    }
}

// A tty with a device behind it that is no bare platform device.
bool isSerialPort(const fs::path& ttyDir) {
    // Virtual terminals have no "device" entry and fail the first test. A device whose subsystem
    // link can't be read has an empty name, which differs from "platform", so it still counts as a
    // port.
    std::error_code ec;
    const fs::path device = ttyDir / "device";
    return fs::exists(device, ec) && linkTargetName(device / "subsystem") != "platform";
}

// The links of `byIdDir` (/dev/serial/by-id) by the device path each leads to.
std::vector<std::pair<std::string, std::string>> readByIdLinks(const fs::path& byIdDir) {
    std::vector<std::pair<std::string, std::string>> links;
    std::error_code ec;
    for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        // Follows the link to the device node, so that byIdFor can compare real paths. One broken
        // entry is left out without ending the loop.
        const fs::path target = fs::weakly_canonical(byIdDir / it->path().filename(), linkError);
        if (!linkError)
            links.emplace_back(target.string(), it->path().string());
    }
    // Directory order is arbitrary. Sorting by target and then by link name makes byIdFor return
    // the alphabetically first link when several lead to one device.
    std::sort(links.begin(), links.end());
    return links;
}

std::string byIdFor(const std::vector<std::pair<std::string, std::string>>& links,
                    const std::string& path) {
    std::error_code ec;
    // Resolved in the same way as the link targets, so the two strings match even when the device
    // directory is itself reached through a link.
    const std::string device = fs::weakly_canonical(path, ec).string();
    for (const auto& [target, link] : links)
        if (target == device)
            return link;
    return {};
}

// libudev returns null for an attribute the device lacks, and building a std::string from null is
// undefined.
std::string udevText(const char* text) {
    return text != nullptr ? text : "";
}

// The tty devices libudev lists; false when libudev cannot enumerate (no udev library context,
// no sysfs), so that the caller reads sysfs itself.
bool enumerateThroughUdev(std::vector<SerialPortInfo>& ports) {
    udev* context = udev_new();
    if (context == nullptr)
        return false;
    udev_enumerate* list = udev_enumerate_new(context);
    // The order matters: the null test guards the two calls after it, and the filter must be in
    // place before the scan.
    bool ok = list != nullptr && udev_enumerate_add_match_subsystem(list, "tty") >= 0 &&
              udev_enumerate_scan_devices(list) >= 0;
    if (ok) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
            const char* syspath = udev_list_entry_get_name(entry);
            // Null when the device can't be looked up, for instance because it was unplugged after
            // the scan; the rest of the list is still used.
            udev_device* tty = udev_device_new_from_syspath(context, syspath);
            if (tty == nullptr)
                continue;
            const char* node = udev_device_get_devnode(tty);
            if (node != nullptr && isSerialPort(syspath)) {
                SerialPortInfo port{node, ""};
                udev_list_entry* link = nullptr;
                udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(tty)) {
                    const std::string name = udevText(udev_list_entry_get_name(link));
                    if (name.starts_with("/dev/serial/by-id/")) {
                        port.byIdPath = name;
                        // The first by-id link is enough, as the port has room for one.
                        break;
                    }
                }
                // Owned by `tty`.
                if (udev_device* usb =
                        udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device")) {
                    port.description =
                        describe(udevText(udev_device_get_sysattr_value(usb, "product")),
                                 udevText(udev_device_get_sysattr_value(usb, "manufacturer")));
                    port.vendorId = udevText(udev_device_get_sysattr_value(usb, "idVendor"));
                    port.productId = udevText(udev_device_get_sysattr_value(usb, "idProduct"));
                }
                ports.push_back(std::move(port));
            }
            // Ends the life of `node`, `usb` and the attribute texts, all of which belong to
            // `tty`. The port already holds its own string copies.
            udev_device_unref(tty);
        }
    }
    if (list != nullptr)
        udev_enumerate_unref(list);
    udev_unref(context);
    return ok;
}

// "ttyUSB10" after "ttyUSB9": names compared with their digit runs as numbers.
bool naturalLess(const std::string& a, const std::string& b) {
    // i and j move separately, but digit runs that differ return at once, so both names are equal
    // up to these positions whenever the loop goes round again.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            // The longer run is the larger number: "9" against "10" is decided by 1 < 2. No
            // conversion to an integer is made, so a long run can't overflow. Leading zeros count
            // as length, which puts "1" before "01".
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out, so the one with less left comes first: "ttyS" before "ttyS1". Equal
    // names give false, as std::sort requires.
    return a.size() - i < b.size() - j;
}

void sortByPath(std::vector<SerialPortInfo>& ports) {
    std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
        return naturalLess(a.path, b.path);
    });
}

} // namespace

std::string DefaultTtyClassRoot() {
    const char* dir = std::getenv("TORQUILL_TTY_CLASS_DIR");
    // A variable that is set but empty counts as unset.
    return dir != nullptr && *dir != '\0' ? dir : "/sys/class/tty";
}

std::vector<SerialPortInfo> EnumerateSerialPorts() {
    const char* testTree = std::getenv("TORQUILL_TTY_CLASS_DIR");
    if (testTree != nullptr && *testTree != '\0')
        return EnumerateSerialPorts(testTree);
    std::vector<SerialPortInfo> ports;
    // The function fails before it adds a port, so the sysfs listing starts afresh and nothing is
    // listed twice.
    if (!enumerateThroughUdev(ports))
        return EnumerateSerialPorts(DefaultTtyClassRoot());
    sortByPath(ports);
    return ports;
}

std::vector<SerialPortInfo> EnumerateSerialPorts(const std::string& classRoot,
                                                 const std::string& devRoot) {
    std::vector<SerialPortInfo> ports;
    // Read once before the loop and searched for each port.
    const auto byId = readByIdLinks(fs::path(devRoot) / "serial" / "by-id");
    std::error_code ec;
    for (fs::directory_iterator it(classRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (!isSerialPort(entry))
            continue;
        // The entry's name is also the node's name: "ttyUSB0" in the class directory becomes
        // "/dev/ttyUSB0" with the default devRoot.
        SerialPortInfo port{(fs::path(devRoot) / entry.filename()).string(), ""};
        readUsbAdapter(entry / "device", port);
        port.byIdPath = byIdFor(byId, port.path);
        ports.push_back(std::move(port));
    }
    sortByPath(ports);
    return ports;
}
