#include "comm/hidlink.h"

#include <algorithm>
#include <cstring>

HidLink::HidLink(HidDeviceFinder finder) : finder_(std::move(finder)) {}

int HidLink::Open(std::string& errorText, int) {
    errorText.clear();
    rxLength_ = rxPosition_ = 0;
    if (!finder_)
        return 0;
    HidSearch search = finder_();
    errorText = search.openError();
    std::shared_ptr<HidDevice> found = std::move(search.device);
    if (found &&
        (found->inputReportLength() < 2 || found->inputReportLength() > MaxHidReportBytes ||
         found->outputReportLength() < 2 || found->outputReportLength() > MaxHidReportBytes))
        found.reset(); // reports that do not fit the buffers are not supported
    std::lock_guard lock(deviceMutex_);
    device_ = std::move(found);
    return device_ ? 1 : 0;
}

void HidLink::Close() {
    std::lock_guard lock(deviceMutex_);
    device_.reset();
}

std::shared_ptr<HidDevice> HidLink::device() const {
    std::lock_guard lock(deviceMutex_);
    return device_;
}

int HidLink::Purge() {
    rxLength_ = rxPosition_ = 0;
    // Reports the system already queued are stale answers too, as the serial driver's receive
    // buffer is: drop them, a bounded number so that a streaming controller cannot hold us.
    if (const auto d = device()) {
        const std::size_t length = d->inputReportLength();
        for (int i = 0; i < MaxPurgedReports && d->readReport(rx_.data(), length, 0) > 0; ++i) {
        }
    }
    rx_[0] = 0;
    return 1;
}

std::size_t HidLink::payloadCapacity() const {
    const auto d = device();
    return d ? d->inputReportLength() - 1 : 0;
}

bool HidLink::readReport() {
    rx_[0] = 0;
    const auto d = device();
    if (!d)
        return false;
    const std::size_t length = d->inputReportLength();
    const int n = d->readReport(rx_.data(), length, ReportTimeoutMs);
    if (n < 0 || (n > 0 && rx_[0] != 0)) {
        Close();
        return false;
    }
    if (n > 0 && static_cast<std::size_t>(n) < length) // a short report: the rest is empty
        std::fill(rx_.begin() + n, rx_.begin() + static_cast<std::ptrdiff_t>(length), 0);
    rx_[length] = 0;
    return true;
}

void HidLink::copyPayload(char* to, std::size_t from, int n, bool binary) {
    std::uint8_t* payload = rx_.data() + 1 + from;
    if (binary) {
        std::memcpy(to, payload, static_cast<std::size_t>(n));
        std::memset(payload, 0, static_cast<std::size_t>(n));
        return;
    }
    // A text copy stops at a zero byte and fills the rest with zeros.
    int i = 0;
    for (; i < n && payload[i] != 0; ++i)
        to[i] = static_cast<char>(payload[i]);
    for (; i < n; ++i)
        to[i] = '\0';
}

bool HidLink::hidRead(char* buffer, int count, bool binary, int& counter) {
    counter = 0;
    // The rest of the held report first.
    const int k = std::min(rxLength_ - rxPosition_, count);
    if (k > 0) {
        copyPayload(buffer, static_cast<std::size_t>(rxPosition_), k, binary);
        if (count > 1 && k < count)
            buffer[k] = '\0';
        rxPosition_ += k;
        counter += k;
        if (k == count)
            return true;
    }
    // Then one new report; a time-out leaves an empty payload.
    rx_[1] = 0;
    rxLength_ = rxPosition_ = 0;
    const bool usable = readReport();
    const std::size_t capacity = payloadCapacity();
    int length = 0;
    if (usable) {
        if (binary && static_cast<std::size_t>(count) <= capacity && rx_[count] != 0)
            length = count; // rx_[count] is payload byte count - 1
        else
            length =
                static_cast<int>(strnlen(reinterpret_cast<const char*>(rx_.data() + 1), capacity));
    }
    const int m = std::min(count - std::max(k, 0), length);
    rxLength_ = length;
    rxPosition_ = std::max(m, 0);
    if (m > 0) {
        copyPayload(buffer + counter, 0, m, binary);
        counter += m;
        if (count > 1 && counter < count)
            buffer[counter] = '\0';
    }
    return usable;
}

bool HidLink::hidWrite(const char* data, int count, int& counter) {
    counter = 0;
    const auto d = device();
    if (!d)
        return false;
    const std::size_t length = d->outputReportLength();
    tx_.fill(0);
    // Report id 0, the bytes as a text (a zero byte ends them), then a terminating zero.
    const std::size_t room = length - 2;
    const std::size_t n = std::min(static_cast<std::size_t>(count), room);
    for (std::size_t i = 0; i < n && data[i] != '\0'; ++i)
        tx_[1 + i] = static_cast<std::uint8_t>(data[i]);
    const int written = d->writeReport(tx_.data(), length);
    if (written < 0) {
        Close();
        return false;
    }
    counter = written;
    return true;
}

int HidLink::Read(char* buffer, int count, bool binary) {
    if (!IsOpen() || buffer == nullptr || count <= 0)
        return 0;
    int counter = 0;
    hidRead(buffer, count, binary, counter);
    return std::clamp(counter, 0, count);
}

int HidLink::ReadChar(char* buffer) {
    return Read(buffer, 1, false);
}

int HidLink::Write(const char* data, int count) {
    count = effectiveWriteCount(data, count);
    if (!IsOpen() || count <= 0)
        return 0;
    int counter = 0;
    if (!hidWrite(data, count, counter))
        return 0;
    return std::clamp(counter, 0, count);
}

int HidLink::WriteChar(char c) {
    return Write(&c, 1);
}
