/*
 * Carries bytes between a virtual controller and a pseudo-terminal that other programs reach
 * through a symbolic link. open() comes first, as it sets the path that later terminals reuse.
 * Each turn of serve() then matches the terminal to the plug state, moves due bytes out through
 * pending_, and hands input to the controller. The descriptors and pending_ have no lock, so they
 * belong to the serving thread while it runs.
 */
#include "ptyserver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = VirtualController::Clock;
// serve() takes no more than the room left under this limit, so its subtraction from
// pending_.size() cannot wrap.
constexpr std::size_t MaxPending = 64 * 1024;

void makeRaw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    // CLOCAL ignores modem control lines and CREAD enables reception.
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(fd, TCSANOW, &tio);
}

} // namespace

PtyServer::PtyServer(std::shared_ptr<VirtualController> controller)
    : controller_(std::move(controller)) {}

PtyServer::~PtyServer() {
    // The thread uses the descriptors and the path, so it is joined before they go away.
    stopThread();
    closeTerminal();
    // rmdir removes only an empty directory, so the link has to be gone by now.
    if (!directory_.empty())
        ::rmdir(directory_.c_str());
}

bool PtyServer::open(std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/torquill-sim.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so `pattern` then holds the real directory.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot create a directory for the terminal's path: " +
                std::string(std::strerror(errno));
        return false;
    }
    directory_ = pattern;
    linkPath_ = directory_ + "/tty";
    return openTerminal(error);
}

bool PtyServer::openTerminal(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        // errno is read before closeTerminal(), whose own calls may change it.
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        closeTerminal();
        return false;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        closeTerminal();
        return false;
    }
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        closeTerminal();
        return false;
    }
    // In the default mode the terminal would echo the controller's bytes back as if the PC side
    // had sent them, and would hold input until a line end.
    makeRaw(slave_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The path turns to the new terminal in one step.
    const std::string fresh = linkPath_ + ".new";
    ::unlink(fresh.c_str());
    // symlink fails on an existing name, hence the unlink before it; rename replaces the old link.
    if (::symlink(name, fresh.c_str()) != 0 || ::rename(fresh.c_str(), linkPath_.c_str()) != 0) {
        error = "cannot make the path " + linkPath_ + ": " + std::strerror(errno);
        closeTerminal();
        return false;
    }
    return true;
}

// Works from a half-opened state too: a descriptor of -1 is skipped, so openTerminal() calls it on
// its failures.
void PtyServer::closeTerminal() {
    if (!linkPath_.empty())
        ::unlink(linkPath_.c_str());
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
    // Bytes meant for the old terminal must not appear on the next one.
    pending_.clear();
}

bool PtyServer::followPlug(Clock::time_point now) {
    const bool gone = controller_->unplugged(now);
    if (gone && master_ >= 0)
        closeTerminal();
    std::string ignored; // tried again on the next turn
    if (!gone && master_ < 0)
        openTerminal(ignored);
    return master_ >= 0;
}

void PtyServer::writeOut(const std::uint8_t* bytes, std::size_t n) {
    pending_.append(reinterpret_cast<const char*>(bytes), n);
    flushPending();
}

void PtyServer::flushPending() {
    while (!pending_.empty()) {
        const ssize_t n = ::write(master_, pending_.data(), pending_.size());
        // The master is non-blocking, so a full terminal returns -1 here. What was not written
        // stays at the front of pending_, which keeps the byte order.
        if (n <= 0)
            return; // the terminal is full: try again on the next turn
        pending_.erase(0, static_cast<std::size_t>(n));
    }
}

void PtyServer::serve(const std::atomic<bool>& stop) {
    // Paced bytes are a millisecond apart: wake-ups must not drift by the default 50 us slack.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    std::uint8_t buffer[4096];
    while (!stop.load()) {
        if (!followPlug(Clock::now())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // unplugged
            continue;
        }
        const auto now = Clock::now();
        controller_->advance(now);
        // At most MaxPending bytes wait for a full terminal; the rest stay with the controller,
        // whose queue then fills so that it skips frames as on a busy line. Nothing is lost on
        // the way.
        const std::size_t room = std::min(sizeof buffer, MaxPending - pending_.size());
        const std::size_t taken = room > 0 ? controller_->take(buffer, room, now) : 0;
        if (taken > 0)
            writeOut(buffer, taken);
        auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(20));
        // An overdue event gives a wait of 0 and a distant one is cut to 20 ms, so `stop` and the
        // plug state are still looked at regularly.
        if (const auto next = controller_->nextEvent())
            wait = std::clamp<std::chrono::nanoseconds>(*next - Clock::now(),
                                                        std::chrono::nanoseconds(0), wait);
        // While the terminal is full nothing more can go out, however overdue the controller's
        // next byte is: wait for room (or input) instead of spinning.
        pollfd p{master_, POLLIN, 0};
        if (!pending_.empty()) {
            p.events |= POLLOUT;
            wait = std::chrono::milliseconds(20);
        }
        // ppoll takes nanoseconds, where poll's whole milliseconds would be too coarse for the
        // pacing. A wait of 20 ms splits into 0 s and 20000000 ns.
        const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                               static_cast<long>(wait.count() % 1000000000)};
        const int ready = ::ppoll(&p, 1, &timeout, nullptr);
        if (ready > 0 && (p.revents & POLLOUT) != 0)
            flushPending();
        if (ready > 0 && (p.revents & POLLIN) != 0) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            // The wait may have lasted across an unplug, so the state is asked again and such
            // input is dropped.
            if (n > 0 && !controller_->unplugged(Clock::now()))
                controller_->receive({buffer, static_cast<std::size_t>(n)}, Clock::now());
        }
    }
}

void PtyServer::startThread() {
    // Cleared before the thread starts, or a restart after stopThread() would end at once.
    stop_ = false;
    thread_ = std::thread([this] { serve(stop_); });
}

void PtyServer::stopThread() {
    stop_ = true;
    // False when no thread was started or it was already joined, so repeated calls do nothing.
    if (thread_.joinable())
        thread_.join();
}
