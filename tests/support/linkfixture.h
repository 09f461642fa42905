#pragma once

#include "comm/seriallink.h"
#include "comm/xcu_monitor.h"
#include "ptyserver.h"
#include "virtualcontroller.h"

#include <memory>
#include <string>

// The virtual controller behind a real pseudo-terminal served on a thread, and a monitor
// talking to it through a SerialLink on the terminal's path.
struct PtyRig {
    explicit PtyRig(SimProfile profile) {
        controller = std::make_shared<VirtualController>(profile);
        server = std::make_unique<PtyServer>(controller);
        std::string error;
        opened = server->open(error);
        if (!opened)
            return;
        server->startThread();
        auto link = std::make_unique<SerialLink>(server->slavePath());
        opened = link->Open(error, 9600) == 1;
        monitor = std::make_unique<CXCU_Monitor>(std::move(link));
        monitor->set_nvm_type(profile.nvmType);
    }
    ~PtyRig() {
        monitor.reset();
        if (server)
            server->stopThread();
    }

    // Marks the monitor connected, as the identification would.
    void connect() { monitor->set_connected(1, false); }
    // What each side sent since the last call.
    struct Exchange {
        std::string pc;
        std::string controller;
    };
    Exchange exchange() {
        Exchange e{controller->pcTranscript(), controller->controllerTranscript()};
        controller->clearTranscripts();
        return e;
    }

    std::shared_ptr<VirtualController> controller;
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CXCU_Monitor> monitor;
    bool opened = false;
};

// A profile like the four-speed one but with another NVM type and room in RAM.
inline SimProfile profileWithNvmType(int nvmType) {
    SimProfile p = nvmType >= 1 ? SimProfile::pid205() : SimProfile::pid4();
    p.nvmType = nvmType;
    p.ramSize = 0x1000;
    return p;
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}
