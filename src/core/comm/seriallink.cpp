/*
 * Drives a serial port through a non-blocking descriptor, with poll supplying the waits and
 * deadlines bounding them. Open locks the port and lets configure set up the line; Close releases
 * it, also when configure fails. A negative fd_ means closed, and hungUp_ records a lost device:
 * once it is set, Read and Write return 0 until the port is closed and opened again. Only Open
 * gives an error text; the transfers report trouble by a short count.
 */
#include "comm/seriallink.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 because poll takes a negative time-out as "wait for ever". The steady clock keeps
// deadlines right when the system time is changed.
int msUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// A rate without a case of its own gets 9600: 14400 gives B9600, not an error.
speed_t speedFor(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// `fmt` must hold one %s and then one %d, in that order. Callers cut the path to 200 characters,
// so their texts fit the buffer; snprintf would cut a longer one.
std::string format(const char* fmt, const std::string& path, int number) {
    char text[512];
    std::snprintf(text, sizeof text, fmt, path.c_str(), number);
    return text;
}

} // namespace

namespace SerialErrors {

std::string openFailed(const std::string& path, int error) {
    const std::string p = path.substr(0, 200);
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return "Could not open serial port " + p +
               ".  This port does not appear to exist on this system.\n\nIf " + p +
               " is a USB-to-serial adapter, please make sure that the device and the "
               "appropriate driver are properly installed and try again.";
    case EACCES:
    case EPERM:
        return permissionDenied(p);
    // Covers both ways a port can be held: exclusive mode makes open fail with EBUSY, a lock makes
    // flock fail with EWOULDBLOCK.
    case EBUSY:
    case EWOULDBLOCK:
        return "Could not open serial port " + p +
               ".  This port appears to be in use by another program.";
    default:
        return format("Could not open serial port %s, due to an unexpected error.  Error number "
                      "= %d",
                      p, error);
    }
}

std::string permissionDenied(const std::string& path) {
    return PermissionDeniedPrefix + path.substr(0, 200) + PermissionDeniedAdvice;
}

bool isPermissionDenied(const std::string& errorText) {
    // The path in the middle varies, so the fixed start and end identify the text. Both come from
    // the constants permissionDenied uses, which keeps the two functions in step.
    return errorText.starts_with(PermissionDeniedPrefix) &&
           errorText.ends_with(PermissionDeniedAdvice);
}

std::string getStateFailed(const std::string& path, int error) {
    return format("GetCommState failed for serial port %s.  Error number = %d", path.substr(0, 200),
                  error);
}

std::string setStateFailed(const std::string& path, int error) {
    return format("SetCommState failed for serial port %s.  Error number = %d", path.substr(0, 200),
                  error);
}

} // namespace SerialErrors

SerialLink::SerialLink(std::string path) : path_(std::move(path)) {}

SerialLink::~SerialLink() {
    Close();
}

int SerialLink::Open(std::string& errorText, int baud) {
    errorText.clear();
    // O_NONBLOCK keeps the open from waiting for a carrier and later makes reads and writes return
    // at once. O_NOCTTY keeps the port from becoming the controlling terminal, and O_CLOEXEC keeps
    // it out of programs started from this one.
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorText = SerialErrors::openFailed(path_, errno);
        return 0;
    }
    // No sharing: another program holding the port makes the open fail as "in use".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        errorText = SerialErrors::openFailed(path_, error == EWOULDBLOCK ? EBUSY : error);
        return 0;
    }
    // Stored before configure runs, since configure works on fd_ and Close needs it to release the
    // port after a failure.
    fd_ = fd;
    hungUp_ = false;
    if (!configure(baud, errorText)) {
        Close();
        return 0;
    }
    return 1;
}

bool SerialLink::configure(int baud, std::string& errorText) {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
        errorText = SerialErrors::getStateFailed(path_, errno);
        return false;
    }
    ::cfmakeraw(&tio);
    // cfmakeraw leaves some line settings alone, so they are set here: 8 data bits, no parity, one
    // stop bit, no flow control in hardware or software. Clearing HUPCL stops the last close from
    // lowering the modem lines, and CLOCAL ignores the carrier.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // With both at 0 a read returns at once with what is there; the waiting is left to poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speedFor(baud));
    ::cfsetospeed(&tio, speedFor(baud));
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        errorText = SerialErrors::setStateFailed(path_, errno);
        return false;
    }
    // DTR and RTS off; a pty has no modem lines, which is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd_, TIOCMBIC, &lines);
    // Keep other programs out while the link is open.
    (void)::ioctl(fd_, TIOCEXCL);
    return true;
}

void SerialLink::Close() {
    // Makes a second Close harmless, which the destructor relies on after an explicit one.
    if (fd_ < 0)
        return;
    (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    hungUp_ = false;
}

int SerialLink::Purge() {
    if (fd_ < 0)
        return 0;
    // Drops received bytes not yet read as well as written bytes not yet sent.
    return ::tcflush(fd_, TCIOFLUSH) == 0 ? 1 : 0;
}

int SerialLink::Read(char* buffer, int count, bool binary) {
    if (fd_ < 0 || count <= 0 || buffer == nullptr || hungUp_)
        return 0;
    const auto start = Clock::now();
    const auto totalDeadline = start + std::chrono::milliseconds(timeouts_.readTotal(count));
    // Until something arrives only the total limit applies. The gap limit starts after the first
    // read, so a slow first answer isn't taken for a pause.
    auto intervalDeadline = totalDeadline;
    int got = 0;
    char chunk[256];
    while (got < count) {
        const int wait = std::min(msUntil(totalDeadline), msUntil(intervalDeadline));
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        // A signal cut the wait short. The deadlines are fixed points in time, so trying again
        // doesn't lengthen it.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // a time-out: total, or the gap between two bytes
        // POLLIN is tested first, so bytes that came in before a hang-up are still delivered; the
        // hang-up is noted once nothing is left to read.
        if ((p.revents & POLLIN) == 0) {
            if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                hungUp_ = true;
            break;
        }
        // Asks for no more than is still missing, so later bytes stay queued for the next call and
        // `buffer` can't overflow. A count of 300 takes at least two reads, 256 and 44 at best.
        const int want = std::min<int>(count - got, static_cast<int>(sizeof chunk));
        const ssize_t n = ::read(fd_, chunk, static_cast<std::size_t>(want));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // poll announced data, so zero bytes here means the other end is gone.
        if (n <= 0) {
            hungUp_ = true;
            break;
        }
        // Text exchanges never carry a NUL byte, so one there is line noise; live frames are
        // binary and keep every byte.
        for (ssize_t i = 0; i < n; ++i)
            if (binary || chunk[i] != '\0')
                buffer[got++] = chunk[i];
        // Restarts the gap limit after every read, even one whose bytes were all dropped as zeros;
        // the total limit doesn't move.
        intervalDeadline = Clock::now() + std::chrono::milliseconds(timeouts_.readInterval);
    }
    return got;
}

int SerialLink::ReadChar(char* buffer) {
    return Read(buffer, 1, false);
}

int SerialLink::Write(const char* data, int count) {
    count = effectiveWriteCount(data, count);
    if (fd_ < 0 || count <= 0 || hungUp_)
        return 0;
    // One deadline covers the whole write and isn't extended by progress.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.writeTotal(count));
    int sent = 0;
    while (sent < count) {
        const ssize_t n = ::write(fd_, data + sent, static_cast<std::size_t>(count - sent));
        if (n > 0) {
            // The driver may take part of the data: if it accepts 6 of 10 bytes, the next round
            // offers the last 4.
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            hungUp_ = true; // the device is gone (EIO, ENXIO, ENODEV) or failed
            break;
        }
        // The output queue is full, so wait for room until the deadline; after that the bytes sent
        // so far are the result.
        pollfd p{fd_, POLLOUT, 0};
        const int wait = msUntil(deadline);
        if (wait == 0 || ::poll(&p, 1, wait) <= 0)
            break;
        if ((p.revents & POLLOUT) == 0) {
            if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                hungUp_ = true;
            break;
        }
    }
    // write only queues the bytes; this waits until they have gone out, also after a partial
    // write.
    if (sent > 0)
        (void)::tcdrain(fd_);
    return sent;
}

int SerialLink::WriteChar(char c) {
    return Write(&c, 1);
}
