#pragma once

#include "base/inifile.h"
#include "document/documenthooks.h"
#include "document/gdxdoc.h"
#include "support/recordingnotifier.h"
#include "support/scratchdir.h"
#include "support/testdefinition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Records every call of the document's window hooks, in order.
class RecordingHooks : public DocumentHooks {
public:
    void RefreshViews(bool fullRebuild) override {
        calls.push_back(fullRebuild ? "RefreshViews(full)" : "RefreshViews");
    }
    void RefreshSettingsSheet(bool openAllowed) override {
        calls.push_back(openAllowed ? "RefreshSettingsSheet(open)" : "RefreshSettingsSheet");
    }
    void ModifiedChanged(bool modified) override {
        calls.push_back(modified ? "Modified" : "Unmodified");
    }
    void IdentificationRebuilt() override { calls.push_back("Rebuilt"); }
    void RequestViewRefresh() override { calls.push_back("ViewRefreshRequest"); }

    std::vector<std::string> calls;
};

// A calibration document over an in-memory settings store, a recording notifier and hooks.
// The application directory is an empty scratch directory unless one is given.
struct DocFixture {
    explicit DocFixture(std::string appDir = {})
        : doc(notifier, settings, appDir.empty() ? scratch.path() : std::move(appDir)) {
        doc.setHooks(&hooks);
    }

    // Loads a definition text and builds the variable table from it (rebuild).
    bool define(std::string_view text) {
        doc.definition().LoadDefinitionContent(text);
        doc.ReadApplicationID();
        return doc.ParseDeclarations(1);
    }
    std::uint32_t& value(std::string_view name) {
        for (VariableEntry& row : doc.variables().rows())
            if (row.name == name)
                return row.value;
        ADD_FAILURE() << "no variable " << name;
        static std::uint32_t none = 0;
        return none;
    }

    RecordingNotifier notifier;
    IniFile settings;
    ScratchDir scratch;
    RecordingHooks hooks;
    CGDXDoc doc;
};
