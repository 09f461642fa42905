/*
 * Connects PC-side code to a virtual controller in the same process, either as a serial-like link
 * or as an HID device. Both readers run the same loop: check the plug state, advance the
 * controller to the present, take due bytes, or else sleep until its next event or the deadline.
 * Writes go straight to the controller's receive().
 */
#include "simlink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

using Clock = VirtualController::Clock;

// Sleeps until `wake`, but never past `limit`.
void sleepUntil(Clock::time_point wake, Clock::time_point limit) {
    std::this_thread::sleep_until(std::min(wake, limit));
}

// Byte 0 of a report is the report id, so the payload starts at byte 1 in both directions.
class SimHidDevice : public HidDevice {
public:
    SimHidDevice(std::shared_ptr<VirtualController> controller, HidWriteLog writes)
        : controller_(std::move(controller)), writes_(std::move(writes)) {}

    std::size_t inputReportLength() const override { return ControllerReportBytes; }
    std::size_t outputReportLength() const override { return ControllerReportBytes; }

    int readReport(std::uint8_t* report, std::size_t size, int timeoutMs) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            const auto now = Clock::now();
            if (controller_->unplugged(now))
                return -1;
            controller_->advance(now);
            // One byte is kept for the report id, so `size` has to be at least 1.
            const std::size_t payload = std::min(size, ControllerReportBytes) - 1;
            std::uint8_t bytes[ControllerReportBytes] = {};
            const std::size_t n = controller_->takeReport(bytes, payload, now);
            if (n > 0) {
                // Clearing first sets report id 0 and pads the tail with zeros; the full report
                // length is returned even for a single payload byte.
                std::memset(report, 0, std::min(size, ControllerReportBytes));
                std::memcpy(report + 1, bytes, n);
                return static_cast<int>(std::min(size, ControllerReportBytes));
            }
            // Tested after taking, so a time-out of 0 still fetches what is due. 0 means nothing
            // came in time, -1 that the device is gone.
            if (now >= deadline)
                return 0;
            const auto next = controller_->nextEvent();
            // The 50 us floor keeps an event that is already due from turning the loop into a busy
            // spin.
            sleepUntil(next ? std::max(*next, now + std::chrono::microseconds(50)) : deadline,
                       deadline);
        }
    }

    int writeReport(const std::uint8_t* report, std::size_t size) override {
        const auto now = Clock::now();
        if (size < 1 || controller_->unplugged(now))
            return -1;
        // The payload is a text: the first zero byte ends it.
        const std::uint8_t* payload = report + 1;
        const std::size_t length = strnlen(reinterpret_cast<const char*>(payload), size - 1);
        if (writes_)
            writes_->push_back(length);
        controller_->receive({payload, length}, now);
        // Reports the whole size as written, even when a zero byte cut the payload short.
        return static_cast<int>(size);
    }

private:
    std::shared_ptr<VirtualController> controller_;
    HidWriteLog writes_;
};

} // namespace

SimLink::SimLink(std::shared_ptr<VirtualController> controller, bool dropNul)
    : controller_(std::move(controller)), dropNul_(dropNul) {}

bool SimLink::present() {
    // Seeing the unplug closes the link for good: once the controller is back, Open() has to be
    // called again.
    if (controller_->unplugged(Clock::now())) {
        open_ = false; // the device went away under the open link
        return false;
    }
    return open_;
}

int SimLink::Open(std::string& errorText, int) {
    errorText.clear();
    if (controller_->unplugged(Clock::now())) {
        errorText = SerialErrors::openFailed(DevicePath, ENOENT);
        return 0;
    }
    open_ = true;
    return 1;
}

int SimLink::Purge() {
    if (!present())
        return 0;
    std::uint8_t discard[256];
    const auto now = Clock::now();
    controller_->advance(now);
    // One `now` serves the whole drain, so bytes that come due meanwhile are not chased.
    while (controller_->take(discard, sizeof discard, now) > 0) {
    }
    return 1;
}

int SimLink::Read(char* buffer, int count, bool binary) {
    if (count <= 0 || buffer == nullptr || !present())
        return 0;
    const auto start = Clock::now();
    const auto totalDeadline = start + std::chrono::milliseconds(timeouts_.readTotal(count));
    // The first byte may take the whole total time; only after data has come does the shorter gap
    // between bytes apply. For 10 bytes the total is 100 + 5 x 10 = 150 ms.
    auto deadline = totalDeadline;
    int got = 0;
    while (got < count) {
        const auto now = Clock::now();
        if (!present())
            break;
        controller_->advance(now);
        std::uint8_t bytes[256];
        const std::size_t want =
            std::min<std::size_t>(sizeof bytes, static_cast<std::size_t>(count - got));
        const std::size_t n = controller_->take(bytes, want, now);
        // A dropped NUL does not count towards `got`, yet it restarts the gap time-out, since that
        // looks at `n`. `want` keeps `got` from passing `count`.
        for (std::size_t i = 0; i < n; ++i)
            if (binary || !dropNul_ || bytes[i] != 0)
                buffer[got++] = static_cast<char>(bytes[i]);
        if (n > 0) {
            deadline =
                std::min(totalDeadline, now + std::chrono::milliseconds(timeouts_.readInterval));
            continue;
        }
        if (now >= deadline)
            break;
        const auto next = controller_->nextEvent();
        sleepUntil(next ? std::max(*next, now + std::chrono::microseconds(20)) : deadline,
                   deadline);
    }
    return got;
}

int SimLink::Write(const char* data, int count) {
    // The adjusted count is what gets logged, sent and returned; a write that comes to nothing
    // leaves no log entry.
    count = effectiveWriteCount(data, count);
    if (count <= 0 || !present())
        return 0;
    {
        // The lock covers only the log and is released before the controller is called.
        std::lock_guard lock(logMutex_);
        writeSizes_.push_back(count);
    }
    controller_->receive(
        {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count)},
        Clock::now());
    return count;
}

std::vector<int> SimLink::writeSizes() const {
    std::lock_guard lock(logMutex_);
    return writeSizes_;
}

HidDeviceFinder simHidDeviceFinder(std::shared_ptr<VirtualController> controller,
                                   HidWriteLog writes) {
    // The captured shared pointers keep the controller and the log alive as long as the finder. A
    // null result means no device is present at the moment.
    return [controller, writes]() -> std::unique_ptr<HidDevice> {
        if (controller->unplugged(Clock::now()))
            return nullptr;
        return std::make_unique<SimHidDevice>(controller, writes);
    };
}
