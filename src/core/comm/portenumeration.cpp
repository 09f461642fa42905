/*
 * Lists serial ports by walking a sysfs tty class directory. Entries without a device, or whose
 * device belongs to the platform subsystem, are left out; the rest get a path under devRoot and a
 * description taken from the USB device above them, if any. The list is then sorted by path in
 * natural order.
 */
#include "comm/portenumeration.h"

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

// Uses only the last component of the target, so a link to "../../bus/platform" gives "platform";
// a path that is not a readable link gives an empty string.
std::string linkTargetName(const fs::path& link) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    return ec ? std::string{} : target.filename().string();
}

// Product and maker of the USB device above `device`, if there is one.
std::string usbDescription(const fs::path& device) {
    std::error_code ec;
    // The class entry is reached through symlinks, so the path is resolved first; otherwise
    // parent_path would climb the class directory instead of the device tree.
    fs::path dir = fs::canonical(device, ec);
    if (ec)
        return {};
    // Climbs at most eight levels and stops at the first directory with an idVendor file, which
    // sysfs gives to a USB device but not to its interfaces.
    for (int depth = 0; depth < 8 && dir.has_relative_path(); ++depth, dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec))
            continue;
        const std::string product = readAttribute(dir / "product");
        const std::string maker = readAttribute(dir / "manufacturer");
        if (product.empty())
            return maker;
        return maker.empty() ? product : product + " (" + maker + ")";
    }
    return {};
}

// "ttyUSB10" after "ttyUSB9": names compared with their digit runs as numbers.
bool naturalLess(const std::string& a, const std::string& b) {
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
            // The run with more digits counts as larger, so "9" sorts before "10" without a
            // conversion that could overflow. Leading zeros count as digits.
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
    // One name has run out: the shorter remainder sorts first, and equal names give false, as
    // std::sort requires.
    return a.size() - i < b.size() - j;
}

} // namespace

std::string DefaultTtyClassRoot() {
    const char* dir = std::getenv("TORQUILL_TTY_CLASS_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/sys/class/tty";
}

std::vector<SerialPortInfo> EnumerateSerialPorts(const std::string& classRoot,
                                                 const std::string& devRoot) {
    std::vector<SerialPortInfo> ports;
    std::error_code ec;
    // A root that cannot be opened sets ec, so the loop is skipped and the list stays empty. A
    // successful increment clears ec again.
    for (fs::directory_iterator it(classRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        const fs::path device = entry / "device";
        if (!fs::exists(device, ec))
            continue;
        if (linkTargetName(device / "subsystem") == "platform")
            continue;
        ports.push_back({(fs::path(devRoot) / entry.filename()).string(), usbDescription(device)});
    }
    std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
        return naturalLess(a.path, b.path);
    });
    return ports;
}
