#pragma once

#include "virtualcontroller.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// Serves the virtual controller behind a pseudo-terminal: the PC side opens the path like any
// serial port. The path is a symbolic link to the terminal, as a serial adapter's stable name
// is, and the server keeps a descriptor of the terminal of its own so that it survives while
// the PC side closes and reopens it.
//
// While the controller is unplugged the terminal is gone, as an unplugged USB serial adapter
// is: the PC side's descriptor hangs up (reads end, writes fail) and the path names nothing.
// When the controller is back, a new terminal stands behind the same path.
class PtyServer {
public:
    explicit PtyServer(std::shared_ptr<VirtualController> controller);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the terminal (raw) and its path; false with a message on failure.
    bool open(std::string& error);
    const std::string& slavePath() const { return linkPath_; }
    VirtualController& controller() { return *controller_; }

    // Serves until `stop` turns true.
    void serve(const std::atomic<bool>& stop);
    // Serves on a thread of its own until stopThread() or destruction.
    void startThread();
    void stopThread();

private:
    // A new terminal behind the path.
    bool openTerminal(std::string& error);
    // The terminal goes away: the path is removed and the PC side hangs up.
    void closeTerminal();
    // Follows the controller being unplugged or back; true while a terminal stands.
    bool followPlug(VirtualController::Clock::time_point now);
    void writeOut(const std::uint8_t* bytes, std::size_t n);
    void flushPending();

    std::shared_ptr<VirtualController> controller_;
    int master_ = -1;
    int slave_ = -1;
    std::string directory_; // private directory holding the path
    std::string linkPath_;
    std::string pending_; // bytes the terminal could not take yet
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
