#pragma once

#include "base/inifile.h"
#include "base/timerservice.h"
#include "comm/seriallink.h"
#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "ptyserver.h"
#include "support/docfixture.h"
#include "support/recordingnotifier.h"
#include "support/scriptedchoices.h"
#include "transfer/calibrationtransfer.h"
#include "virtualcontroller.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Records the progress fractions as well.
class ProgressNotifier : public RecordingNotifier {
public:
    void progress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

// A calibration document whose monitor talks through a real pseudo-terminal to an in-process
// virtual controller, with recorded messages, hooks and scripted choices, and the calibration
// transfer on it. `appDir` is the application directory (the delivered data by default).
struct ControllerDoc {
    explicit ControllerDoc(const SimProfile& profile, std::string appDir = TORQUILL_APP_DIR)
        : controller(std::make_shared<VirtualController>(profile)), server(controller) {
        std::string error;
        opened = server.open(error);
        if (opened)
            server.startThread();
        auto link = std::make_unique<SerialLink>(server.slavePath());
        opened = opened && link->Open(error, 9600) == 1;
        auto monitor = std::make_unique<CXCU_Monitor>(std::move(link), &notifier);
        doc = std::make_unique<CGDXDoc>(notifier, settings, std::move(appDir), std::move(monitor),
                                        &timer);
        doc->setHooks(&hooks);
        transfer = std::make_unique<CalibrationTransfer>(*doc, choices);
    }
    ~ControllerDoc() {
        transfer.reset();
        doc.reset();
        server.stopThread();
    }

    CXCU_Monitor& monitor() { return *doc->monitor(); }

    // A new calibration from a definition of the current product directory.
    bool useDefinition(const std::string& name) {
        if (!doc->LoadDefinitionText(doc->productDirectory() + "/" + name))
            return false;
        doc->identity().definitionFileName = name;
        return doc->ReadApplicationID() && doc->ParseDeclarations(1);
    }
    // Identifies the controller, then starts a calibration from `name` in its directory.
    bool identifyAndUse(const std::string& name) {
        return doc->IdentifyController(0, true) && useDefinition(name);
    }

    // Captions of the messages shown so far.
    std::vector<std::string> captions() const {
        std::vector<std::string> list;
        for (const auto& m : notifier.messages)
            list.push_back(m.caption);
        return list;
    }
    // The variable values by name, and the table store: what a transfer must not touch.
    struct Snapshot {
        // value and address (0xFFFF: not declared by the current definition) by name
        std::map<std::string, std::pair<std::uint32_t, std::uint16_t>> values;
        TableStore tables;
        std::string definitionFile;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const {
        Snapshot s;
        for (const VariableEntry& row : doc->variables().rows())
            s.values.emplace(row.name, std::make_pair(row.value, row.address));
        s.tables = doc->tables();
        s.definitionFile = doc->identity().definitionFileName;
        return s;
    }
    // Everything the PC sent since the last call.
    std::string pcSent() {
        std::string sent = controller->pcTranscript();
        controller->clearTranscripts();
        return sent;
    }

    ProgressNotifier notifier;
    IniFile settings;
    RecordingHooks hooks;
    ScriptedChoices choices;
    // Runs the document's deferred work (an identification's rebuild) only when advanced.
    ManualTimerService timer;
    std::shared_ptr<VirtualController> controller;
    PtyServer server;
    bool opened = false;
    std::unique_ptr<CGDXDoc> doc;
    std::unique_ptr<CalibrationTransfer> transfer;
};

// How many times `needle` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        ++n;
    return n;
}
