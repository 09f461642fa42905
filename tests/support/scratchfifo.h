#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A FIFO at `path` for tests of readers that must refuse it. Should a reader block on it
// anyway, a helper thread opens the write end as soon as a reader waits and closes it again,
// so the reader sees an empty input instead of hanging the test.
class ScratchFifo {
public:
    explicit ScratchFifo(std::string path) : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_)
            unblocker_ = std::thread([this] { unblock(); });
    }
    ~ScratchFifo() {
        stop_ = true;
        if (unblocker_.joinable())
            unblocker_.join();
        ::unlink(path_.c_str());
    }
    ScratchFifo(const ScratchFifo&) = delete;
    ScratchFifo& operator=(const ScratchFifo&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }

private:
    void unblock() {
        while (!stop_) {
            // Succeeds only while a reader has the FIFO open.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::thread unblocker_;
};
