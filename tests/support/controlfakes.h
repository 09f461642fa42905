#pragma once

#include "controls/controlpage.h"
#include "controls/dynamiceditmodel.h"
#include "document/calibrationstate.h"
#include "document/gdxdoc.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The seams of the definition-driven controls, recording what reaches them.

// Records every change with what it did to the calibration, so tests can undo it.
class RecordingChangeSink : public ControlChangeSink {
public:
    // Only a reference is kept, so the document must outlive the sink.
    explicit RecordingChangeSink(CGDXDoc& doc) : doc_(doc) {}
    void RunControlChange(const ControlChangeInfo& info,
                          const std::function<void()>& change) override {
        infos.push_back(info);
        // The state has to be captured before the change runs, as the difference is taken between
        // this copy and a second one made right after it. The info is stored earlier still, so a
        // change that throws leaves an entry in `infos` without a partner in `changes`; otherwise,
        // unless changes nest, equal indexes belong together.
        const CalibrationState before = CalibrationState::Capture(doc_);
        change();
        changes.push_back(CalibrationChange::Between(before, CalibrationState::Capture(doc_)));
    }
    std::vector<ControlChangeInfo> infos;
    std::vector<CalibrationChange> changes;

private:
    CGDXDoc& doc_;
};

class RecordingHelpViewer : public HelpViewerHost {
public:
    void ShowRtf(const std::string& path) override { shown.push_back(path); }
    std::vector<std::string> shown;
};

// Programs "start" with ids 1, 2, ...; their status is scripted per id (default: running).
class FakeProgramStarter : public ProgramStarter {
public:
    std::optional<ProcessId> Start(const std::string& path,
                                   const std::vector<std::string>& arguments) override {
        // The attempt is recorded before the failure check, so a refused start also uses up an id:
        // if the first start fails, the next one that succeeds gets 2.
        started.push_back(path);
        lastArguments = arguments;
        if (failStart)
            return std::nullopt;
        return static_cast<ProcessId>(started.size());
    }
    Status Query(ProcessId process, std::string& errorText) override {
        const auto it = status.find(process);
        if (it == status.end())
            return Status::Running;
        // The error text is written only for an unknown status; in the other cases the caller's
        // string stays as it was.
        if (it->second == Status::Unknown)
            errorText = "No such process";
        return it->second;
    }
    std::vector<std::string> started;
    std::vector<std::string> lastArguments;
    std::map<ProcessId, Status> status;
    bool failStart = false;
};

// A settings page: edit boxes registered in creation order, every call recorded.
class FakePage : public ControlPage {
public:
    explicit FakePage(std::string header = "[Page]") : header_(std::move(header)) {}

    const std::string& sectionHeader() const override { return header_; }
    const std::string& instanceName() const override { return instance_; }
    // Searches in registration order, so the first of two edits with the same name wins; no match
    // gives null. Entries must not be null, since each is dereferenced.
    DynamicEditModel* FindEditByLogicalName(std::string_view name) override {
        for (DynamicEditModel* edit : edits)
            if (edit->logicalName == name)
                return edit;
        return nullptr;
    }
    void OnOptionComboChanged(int index) override {
        calls.push_back("OnOptionComboChanged(" + std::to_string(index) + ")");
    }
    // The checked state is logged as a digit: index 2 switched on gives
    // "OnOptionButtonChanged(2,1)".
    void OnOptionButtonChanged(int index, bool checked) override {
        calls.push_back("OnOptionButtonChanged(" + std::to_string(index) + "," +
                        (checked ? "1" : "0") + ")");
    }
    void AfterOptionChange(int flags) override {
        calls.push_back("AfterOptionChange(" + std::to_string(flags) + ")");
    }
    void RequestRebuildPages() override { calls.push_back("RebuildPages"); }
    void RequestRebuildOptionControls() override { calls.push_back("RebuildOptionControls"); }
    // Returns a copy, so a test that alters `seams` later affects only callers that ask again.
    ControlServices services() const override { return seams; }

    // The page does not own these edits; whoever registers one must keep it alive while lookups
    // can reach it.
    std::vector<DynamicEditModel*> edits;
    std::vector<std::string> calls;
    ControlServices seams;

private:
    std::string header_;
    std::string instance_ = "Inst";
};
