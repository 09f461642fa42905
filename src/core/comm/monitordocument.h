#pragma once

#include <string>

// What the controller monitor needs from the calibration document it serves: the names and
// the place of its status texts. The document attaches itself after creating the monitor;
// without one the monitor shows nothing.
class MonitorDocument {
public:
    virtual ~MonitorDocument() = default;

    // The controller's display name (`ProdName`), shown in the connected status text.
    virtual std::string ProdName() const = 0;
    // Shows a text in the status bar of the document's frame (progress, results).
    virtual void ShowStatusText(const std::string& text) = 0;
    // The connection state's text ("... connected: ...", "Controller Disconnected"), which the
    // status bar keeps; `announce` false takes it without showing it over the current text.
    virtual void ShowConnectionState(const std::string& text, bool announce) {
        if (announce)
            ShowStatusText(text);
    }
};
