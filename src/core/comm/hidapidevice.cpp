/*
 * Finds the controller's USB HID interface through hidapi and wraps it as a HidDevice that moves
 * whole reports. hidapiDeviceFinder hands out the search, which initialises hidapi once, walks the
 * enumerated interfaces and stops at the first that opens. If none opens, the result names the
 * first node that failed, with the error of a plain open.
 */
#include "comm/hiddevice.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

class HidapiDevice : public HidDevice {
public:
    explicit HidapiDevice(hid_device* handle) : handle_(handle) {}
    ~HidapiDevice() override { hid_close(handle_); }
    // The destructor closes the handle, so a copy would close it a second time.
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    std::size_t inputReportLength() const override { return ControllerReportBytes; }
    std::size_t outputReportLength() const override { return ControllerReportBytes; }

    int readReport(std::uint8_t* report, std::size_t size, int timeoutMs) override {
        if (size < 2)
            return -1;
        // The interface has no numbered reports, so hidapi hands over the payload alone.
        report[0] = 0;
        const int n = hid_read_timeout(handle_, report + 1, size - 1, timeoutMs);
        if (n < 0)
            return -1;
        // Counts the report number byte put in front: 64 payload bytes give 65. A timeout stays 0.
        return n == 0 ? 0 : n + 1;
    }

    int writeReport(const std::uint8_t* report, std::size_t size) override {
        const int n = hid_write(handle_, report, size);
        return n < 0 ? -1 : n;
    }

private:
    hid_device* handle_;
};

// Why `path` cannot be opened, as the open itself tells it (hidapi keeps no errno).
int openErrorOf(const char* path) {
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return EIO; // it opens now: hidapi failed for a reason of its own
}

HidSearch findControllerDevice() {
    static std::once_flag initOnce;
    static bool initialised = false;
    std::call_once(initOnce, [] { initialised = hid_init() == 0; });
    if (!initialised)
        return {};
    hid_device_info* list = hid_enumerate(ControllerVendorId, ControllerProductId);
    HidSearch found;
    for (hid_device_info* info = list; info != nullptr && !found.device; info = info->next) {
        if (info->vendor_id != ControllerVendorId || info->product_id != ControllerProductId)
            continue;
        if (hid_device* handle = hid_open_path(info->path))
            found = HidSearch(std::make_unique<HidapiDevice>(handle));
        else if (found.unopenedNode.empty())
            found = HidSearch::unopened(info->path, openErrorOf(info->path));
    }
    // Freed only after the loop, because info->path points into the list.
    hid_free_enumeration(list);
    return found;
}

} // namespace

HidDeviceFinder hidapiDeviceFinder() {
    return findControllerDevice;
}
