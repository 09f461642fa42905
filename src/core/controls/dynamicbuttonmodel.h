#pragma once

#include "controls/controlservices.h"

#include <optional>
#include <string>

class CGDXDoc;
class ControlPage;
class DynamicEditModel;

// Kinds of a definition-driven button. Kinds 4 and up (legend and graph buttons) belong to
// the graph controls' buttons built on this one; the model leaves them alone.
enum ButtonKind : int { PushButton = 0, CheckBox = 1, RadioItem = 2, GroupBox = 3 };

// A button without its window. A push button with a TargetLName computes its ActionFormula
// and hands the result to that edit box; one with an Execute entry shows an RTF help file or
// starts a program from the application directory; check boxes and radio items report to
// their page, which owns their option state.
class DynamicButtonModel {
public:
    static constexpr const char* ExecMarker = "###Exec";
    static constexpr const char* NoTargetText =
        "No target set for this button. Could not apply this change. Please try re-starting "
        "the application to correct this error. \n\n If this error persists, please call our "
        "tech support line for help.";
    static constexpr const char* ProgramFailText =
        "Could not open external program. Please try re-starting the application to correct "
        "this error. \n\n If this error persists, please call our tech support line for help.";
    static constexpr const char* ProcessStatusCaption = "Process Status Error:";

    explicit DynamicButtonModel(ControlPage* page = nullptr);

    // Keeps kind and document and reads the kind's keys from the definition reader's current
    // block. A push button's target is looked up among the edit boxes its page has created so
    // far, so a target box must come earlier in the section.
    void Bind(int kind, CGDXDoc* doc);

    // The user clicked (`checked`: the check state after the click), one change through the
    // seam: a push button runs its action and applies its GlobalInfluence; a check box or
    // radio item has its page carry out the option change. Nothing without a document.
    void OnClick(bool checked);

    // The action of a push button (messages through the document's notifier).
    void RunAction();
    // Starts the Execute program unless the one this button started last still runs (then
    // nothing happens). False when it could not be started.
    bool StartProgram();

    int kind() const { return kind_; }
    CGDXDoc* document() const { return doc_; }
    DynamicEditModel* target() const { return target_; }
    const std::string& rangeFailFmt() const { return rangeFailFmt_; }
    const std::string& execute() const { return execute_; }
    const std::optional<ProgramStarter::ProcessId>& process() const { return process_; }

    // The seams; Bind takes the page's. Set them after Bind for a button without a page.
    ControlServices services;
    std::string logicalName;
    std::string caption;
    int stateIndex = -1; // a radio item's state number; -1 for other kinds
    int index = -1;      // among its page's buttons
    int globalInfluence = 0;

private:
    void bindPushButton();
    void message(const std::string& text, const std::string& caption, bool error = false);
    void runFormula(const std::string& shownCaption);
    void runExecute(const std::string& shownCaption);

    ControlPage* page_;
    CGDXDoc* doc_ = nullptr;
    int kind_ = PushButton;
    DynamicEditModel* target_ = nullptr;
    std::string actionFormula_;
    std::string actionFailText_;
    std::string rangeFailFmt_;
    float minValue_ = 0.1f;
    float maxValue_ = 10000.0f;
    std::string execute_;
    std::string altExecute_;
    std::optional<ProgramStarter::ProcessId> process_;
};
