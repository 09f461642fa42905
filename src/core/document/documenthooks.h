#pragma once

// The window side of the calibration document. The user interface implements it once its main
// frame exists; the command-line front end and tests install their own or none (every
// operation is then a no-op).
class DocumentHooks {
public:
    virtual ~DocumentHooks() = default;

    // Whether a main frame exists (message boxes are owned by it, the setup wizard needs it).
    virtual bool HasMainFrame() const { return false; }
    // Reload the tuning view from the calibration; with fullRebuild also clear every trace,
    // rebuild the graph controls bar and the dashboard.
    virtual void RefreshViews(bool /*fullRebuild*/) {}
    // Refresh the System Settings sheet; openAllowed lets it open itself when a real
    // transmission type is loaded.
    virtual void RefreshSettingsSheet(bool /*openAllowed*/) {}
    // The modified flag changed.
    virtual void ModifiedChanged(bool /*modified*/) {}
    // Controller identification switched the definition and the document has rebuilt the views
    // and the settings sheet for it: what was done to the previous calibration (the undo
    // history) no longer applies.
    virtual void IdentificationRebuilt() {}
    // Controller identification replaced the generic calibration by another product's: after
    // the current command, rebuild the views and refresh the settings sheet (not opening it).
    virtual void RequestViewRefresh() {}
};
