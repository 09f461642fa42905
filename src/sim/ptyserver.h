#pragma once

#include "virtualcontroller.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// Serves the virtual controller behind a pseudo-terminal: the PC side opens the slave path
// like any serial port. The server keeps a slave descriptor of its own so that the terminal
// survives while the PC side closes and reopens it.
//
// While the controller is unplugged the line goes quiet (input is dropped, nothing is sent),
// like a pulled cable; the path stays.
class PtyServer {
public:
    explicit PtyServer(std::shared_ptr<VirtualController> controller);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the terminal (raw); false with a message on failure.
    bool open(std::string& error);
    const std::string& slavePath() const { return slavePath_; }
    VirtualController& controller() { return *controller_; }

    // Serves until `stop` turns true.
    void serve(const std::atomic<bool>& stop);
    // Serves on a thread of its own until stopThread() or destruction.
    void startThread();
    void stopThread();

private:
    void flushPending();

    std::shared_ptr<VirtualController> controller_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string pending_; // bytes the terminal could not take yet
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
