#pragma once

#include "base/inifile.h"
#include "base/timerservice.h"
#include "comm/monitordocument.h"
#include "comm/seriallink.h"
#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "live/livedocument.h"
#include "ptyserver.h"
#include "support/recordingnotifier.h"
#include "support/scratchdir.h"
#include "virtualcontroller.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One call of the data receiver.
struct ReceiverCall {
    int slot = 0;
    std::optional<std::string> text;
    std::optional<float> value;
};

// The controller identification as the reconnection needs it: the controller answers its
// identity, and the monitor is marked connected.
struct IdentifyingDocument : MonitorDocument, ControllerIdentifier {
    CXCU_Monitor* monitor = nullptr;
    int attempts = 0;
    std::vector<std::string> status;
    std::string ProdName() const override { return "Test controller"; }
    void ShowStatusText(const std::string& text) override { status.push_back(text); }
    bool IdentifyController() override {
        ++attempts;
        if (monitor->read_identity(nullptr, nullptr, nullptr, nullptr) == 0)
            return false;
        monitor->set_connected(1, false);
        return true;
    }
};

// The virtual controller behind a real pseudo-terminal, and a calibration document whose
// monitor talks to it through a SerialLink, with a manual sampling timer and a receiver that
// records every call. The timer is driven by `run`, which lets real time pass meanwhile.
struct LiveRig {
    explicit LiveRig(SimProfile profile, int timeScale = 1) {
        controller = std::make_shared<VirtualController>(profile);
        controller->setTimeScale(timeScale);
        server = std::make_unique<PtyServer>(controller);
        std::string error;
        if (!server->open(error))
            return;
        server->startThread();
        auto link = std::make_unique<SerialLink>(server->slavePath());
        opened = link->Open(error, 9600) == 1;
        auto owned = std::make_unique<CXCU_Monitor>(std::move(link), &notifier);
        monitor = owned.get();
        doc = std::make_unique<CGDXDoc>(notifier, settings, TORQUILL_APP_DIR, std::move(owned),
                                        &timer);
        sampler = doc->sampler();
        identifier.monitor = monitor;
        monitor->attach_document(&identifier);
        sampler->attach_identifier(&identifier);
        monitor->set_nvm_type(profile.nvmType);
    }
    ~LiveRig() {
        doc.reset();
        if (server)
            server->stopThread();
    }

    // Loads a definition file (declarations parsed, so variables resolve).
    bool loadDefinition(const std::string& path) {
        if (!doc->LoadDefinitionText(path))
            return false;
        doc->ReadApplicationID();
        doc->identity().definitionFileName = path.substr(path.find_last_of('/') + 1);
        const bool parsed = doc->ParseDeclarations(1);
        monitor->set_nvm_type(doc->variables().layout().nvmTypeCode());
        return parsed;
    }
    // Only a [DataItems] text (formulas with live references need no declarations).
    void useDataItems(const std::string& text) { doc->definition().LoadDefinitionContent(text); }

    DataReceiver receiver() {
        return [this](int slot, const char* text, const float* value) {
            ReceiverCall call{slot, {}, {}};
            if (text != nullptr)
                call.text = text;
            if (value != nullptr)
                call.value = *value;
            calls.push_back(call);
        };
    }
    bool connect() { return identifier.IdentifyController(); }
    int load() { return sampler->load_data_items(doc.get(), receiver()); }

    // Lets `ms` of real time pass, ticking the timer as it goes.
    void run(int ms, int step = 20) {
        for (int t = 0; t < ms; t += step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            timer.advance(step);
        }
    }
    // Runs until `done` or `limitMs` of real time; true when done. The default limit is one
    // that only a hang reaches, however busy the machine.
    template <class Done> bool runUntil(Done done, int limitMs = 30000, int step = 20) {
        for (int t = 0; t < limitMs; t += step) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            timer.advance(step);
        }
        return done();
    }
    std::vector<int> slots() const {
        std::vector<int> out;
        for (const ReceiverCall& c : calls)
            out.push_back(c.slot);
        return out;
    }
    int count(int slot) const {
        int n = 0;
        for (const ReceiverCall& c : calls)
            n += c.slot == slot;
        return n;
    }

    ManualTimerService timer;
    RecordingNotifier notifier;
    IniFile settings;
    ScratchDir scratch;
    std::shared_ptr<VirtualController> controller;
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CGDXDoc> doc;
    CXCU_Monitor* monitor = nullptr;
    LiveSampler* sampler = nullptr;
    IdentifyingDocument identifier;
    std::vector<ReceiverCall> calls;
    bool opened = false;
};
