#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the definition-driven controls need from the program around them, as seams: the one
// path every user change takes (undo hooks in here), the help viewer for RTF files and the
// starting of programs. The window program implements them; tests record.

// Refresh flags a control carries from its block's GlobalInfluence entry.
namespace GlobalInfluence {
inline constexpr int RefreshViews = 1;    // reload the views from the calibration
inline constexpr int FullRebuild = 2;     // reload with a full rebuild (bars, dashboard)
inline constexpr int RebuildPages = 4;    // rebuild the settings sheet's pages
inline constexpr int RebuildControls = 8; // rebuild the current page's option controls
} // namespace GlobalInfluence

// What kind of user change a control makes.
enum class ControlChangeKind {
    EditCommit,    // an edit box took a typed value (Enter, Space, leaving the box)
    EditIncrement, // an edit box stepped its value (arrow keys, mouse wheel)
    TextChange,    // a text box's text changed (every keystroke)
    ButtonAction,  // a push button ran its action (formula into an edit box, help, program)
    OptionCombo,   // a combo box's selection changed (the page carries it out)
    OptionButton,  // a check box or radio item was clicked (the page carries it out)
};

// Who makes a change: enough to describe it ("Undo <description>"), to merge successive
// changes of one control (same kind, owner, instance and logical name) and to find the control
// again after an undo (its page rebuilds its controls from the calibration).
struct ControlChangeInfo {
    ControlChangeKind kind = ControlChangeKind::EditCommit;
    std::string owner;       // the page's section header; empty without a page
    std::string instance;    // the page's instance name
    std::string logicalName; // the control's LogicalName
    std::string description; // its label or caption, "&" removed
    std::string choice;      // the entry chosen (combo boxes, radio items); else empty
    bool checked = false;    // a check box's new state
    bool master = false;     // the page's master combo (instance or transmission type)
    int globalInfluence = 0; // the refresh the change applied (to be applied again on undo)
};

// The name of the undo step of a change: "Change Axle ratio" (edit and text boxes), "Choose
// 4L80E" (a master combo or radio item), "Set Shift firmness to Firm" (an option combo), "Tick
// Tap shifting" / "Untick Tap shifting" (check boxes), the caption of a push button. The
// control's label loses its colon; without a label its logical name stands.
std::string ControlChangeName(const ControlChangeInfo& info);

// The one seam of user changes. Every change a control makes at the user's request runs
// through RunControlChange, which must call `change` exactly once before it returns: the
// control's own state and the event being handled depend on it. An undo stack records around
// it (DocumentUndo::record with CalibrationState and CalibrationChange): snapshot, run,
// compare; the change is done when the call returns. Messages, refreshes and deferred page rebuilds
// happen inside `change`.
class ControlChangeSink {
public:
    virtual ~ControlChangeSink() = default;
    virtual void RunControlChange(const ControlChangeInfo& info,
                                  const std::function<void()>& change) = 0;
};

// Runs `change` through `sink`, or directly without one.
inline void RunControlChange(ControlChangeSink* sink, const ControlChangeInfo& info,
                             const std::function<void()>& change) {
    if (sink != nullptr)
        sink->RunControlChange(info, change);
    else
        change();
}

// Shows an RTF help file in the program's help viewer.
class HelpViewerHost {
public:
    virtual ~HelpViewerHost() = default;
    // `path`: an existing-or-not file inside the application directory.
    virtual void ShowRtf(const std::string& path) = 0;
};

// Starts programs without a shell and without waiting, and tells whether they still run.
class ProgramStarter {
public:
    enum class Status { Running, Ended, Unknown };
    using ProcessId = std::int64_t;

    virtual ~ProgramStarter() = default;
    // Starts `path` with `arguments` (argument 0 is the path itself). Nothing on failure.
    virtual std::optional<ProcessId> Start(const std::string& path,
                                           const std::vector<std::string>& arguments) = 0;
    // Unknown: the status cannot be read; `errorText` then says why.
    virtual Status Query(ProcessId process, std::string& errorText) = 0;
};

// The seams a control uses; any may be null (changes then run directly, RTF files and
// programs are refused with the failure message).
struct ControlServices {
    ControlChangeSink* changes = nullptr;
    HelpViewerHost* helpViewer = nullptr;
    ProgramStarter* programs = nullptr;
};
