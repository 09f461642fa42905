/*
 * Carries out what a click on a definition-driven button means. Bind must come first: it keeps the
 * document and reads from the current block which action a push button has. OnClick then describes
 * the click as a ControlChangeInfo and runs the work through the change seam. A push button goes
 * on to RunAction, which either computes a value and commits it in the target edit box or opens a
 * help file or program; check boxes and radio items pass the click to their page.
 */
#include "controls/dynamicbuttonmodel.h"

#include "controls/controlpage.h"
#include "controls/controltexts.h"
#include "controls/dynamiceditmodel.h"
#include "controls/executepath.h"
#include "controls/globalinfluence.h"
#include "document/gdxdoc.h"
#include "graph/checkedformat.h"

#include <array>
#include <cstdio>

namespace {

constexpr int UnresolvedReference = -1000;
constexpr std::size_t RangeMessageLength = 511;

} // namespace

DynamicButtonModel::DynamicButtonModel(ControlPage* page) : page_(page) {}

// The definition reader must stand on the button's own block, since the reads here use BlockScope.
// Kinds other than push button, check box and radio item read nothing and keep globalInfluence as
// it was.
void DynamicButtonModel::Bind(int kind, CGDXDoc* doc) {
    kind_ = kind;
    doc_ = doc;
    if (page_ != nullptr)
        services = page_->services();
    if (doc_ == nullptr)
        return;
    std::int32_t influence = 0;
    const DefinitionText& definition = doc_->definition();
    if (kind_ == PushButton) {
        bindPushButton();
    } else if (kind_ == CheckBox || kind_ == RadioItem) {
        definition.ReadEntryInt("GlobalInfluence", influence, BlockScope, 0);
        globalInfluence = influence;
    }
}

void DynamicButtonModel::bindPushButton() {
    const DefinitionText& definition = doc_->definition();
    std::int32_t influence = 0;
    std::string targetName;
    // The presence of TargetLName alone chooses the formula branch, and Execute is then not read.
    // With an empty name, or one no earlier edit box has, target_ stays null and RunAction has no
    // box to write to.
    if (definition.ReadEntry("TargetLName", targetName, BlockScope)) {
        definition.ReadEntry("ActionFormula", actionFormula_, BlockScope, "");
        definition.ReadEntry("ActionFailText", actionFailText_, BlockScope, "");
        definition.ReadEntry("RangeFailFmt", rangeFailFmt_, BlockScope, "");
        definition.ReadEntryFloat("MinValue", minValue_, BlockScope);
        definition.ReadEntryFloat("MaxValue", maxValue_, BlockScope);
        definition.ReadEntryInt("GlobalInfluence", influence, BlockScope, 0);
        if (!targetName.empty() && page_ != nullptr)
            target_ = page_->FindEditByLogicalName(targetName);
    } else {
        if (definition.ReadEntry("Execute", execute_, BlockScope))
            rangeFailFmt_ = ExecMarker;
        definition.ReadEntry("AltExecute", altExecute_, BlockScope);
        definition.ReadEntryInt("GlobalInfluence", influence, BlockScope, 0);
    }
    globalInfluence = influence;
}

void DynamicButtonModel::message(const std::string& text, const std::string& boxCaption,
                                 bool error) {
    if (doc_ != nullptr)
        doc_->notifier().message(text, boxCaption,
                                 error ? MessageIcon::Error : MessageIcon::Warning);
}

void DynamicButtonModel::OnClick(bool checked) {
    if (doc_ == nullptr)
        return;
    ControlChangeInfo info;
    info.owner = page_ != nullptr ? page_->sectionHeader() : std::string();
    info.instance = page_ != nullptr ? page_->instanceName() : std::string();
    info.logicalName = logicalName;
    info.description = CaptionWithoutMnemonics(caption);
    info.globalInfluence = globalInfluence;
    if (kind_ == PushButton) {
        info.kind = ControlChangeKind::ButtonAction;
        // Action and refresh run inside one change, so an undo snapshot around it covers both. The
        // refresh follows even when the action ended in a message.
        RunControlChange(services.changes, info, [this] {
            RunAction();
            ApplyGlobalInfluence(*doc_, page_, globalInfluence);
        });
    } else if ((kind_ == CheckBox || kind_ == RadioItem) && page_ != nullptr) {
        info.kind = ControlChangeKind::OptionButton;
        info.checked = checked;
        // With a choice set, ControlChangeName says "Choose ..." for a radio item; without one it
        // says "Tick" or "Untick" for a check box.
        if (kind_ == RadioItem)
            info.choice = info.description;
        RunControlChange(services.changes, info,
                         [this, checked] { page_->OnOptionButtonChanged(index, checked); });
    }
}

// A target wins over the Execute mark, so the order of the tests matters when both are set.
void DynamicButtonModel::RunAction() {
    const std::string shownCaption = CaptionWithoutMnemonics(caption);
    if (target_ != nullptr)
        runFormula(shownCaption);
    else if (rangeFailFmt_ == ExecMarker)
        runExecute(shownCaption);
    else
        message(NoTargetText, shownCaption);
}

void DynamicButtonModel::runFormula(const std::string& shownCaption) {
    if (doc_ == nullptr)
        return;
    std::string format;
    std::string formula;
    // The part left of "=" is the number format, the part right of it the expression: "%.1f=x*2"
    // gives "%.1f" and "x*2".
    SplitAtEquals(actionFormula_, format, formula);
    // The references are replaced inside `formula`, a local copy, so actionFormula_ keeps them and
    // the next click works with current values.
    if (doc_->SubstituteReferences(formula, 0.0f) == UnresolvedReference) {
        message(actionFailText_, shownCaption);
        return;
    }
    int errorPosition = 0;
    std::string errorText;
    const auto value = static_cast<float>(
        target_->parser().Evaluate(formula, 1.0, errorPosition, errorText, true));
    std::string text;
    FormatControlValue(format, value, text);
    // Both limits are themselves allowed. Outside them the message is shown and the target box
    // keeps its text and value.
    if (value < minValue_ || value > maxValue_) {
        std::array<char, RangeMessageLength + 1> buffer{};
        const FormatArg args[] = {FormatArg::Real(value), FormatArg::Real(minValue_),
                                  FormatArg::Real(maxValue_)};
        // A format that does not fit its three numbers is shown as it stands.
        const bool ok = FormatChecked(buffer.data(), buffer.size(), rangeFailFmt_, args);
        message(ok ? std::string(buffer.data()) : rangeFailFmt_, shownCaption);
        return;
    }
    // Commit reads the number back from the box's text, so the format decides the precision: 3.27
    // in "%.1f" puts "3.3" in the box, and 3.3 is what gets committed. CommitSource::Action skips
    // the check meant for typed text; Store still clamps to the box's own limits.
    target_->setText(text);
    target_->Commit(DynamicEditModel::CommitSource::Action);
}

void DynamicButtonModel::runExecute(const std::string& shownCaption) {
    if (IsRtfHelpName(execute_)) {
        const std::optional<std::string> path =
            doc_ != nullptr ? ExecutePathInAppDir(doc_->appDir(), execute_) : std::nullopt;
        // A name without a path in the application directory and a missing viewer end in the same
        // failure message.
        if (path && services.helpViewer != nullptr)
            services.helpViewer->ShowRtf(*path);
        else
            message(ProgramFailText, shownCaption);
        return;
    }
    if (!StartProgram())
        message(ProgramFailText, shownCaption);
}

// True means that the caller has no failure to report, not that a program was started: it also
// stands for one still running and for a status error already shown here.
bool DynamicButtonModel::StartProgram() {
    if (process_) {
        std::string errorText;
        // Without a starter the old process counts as ended and is forgotten; the start below then
        // fails for the same lack.
        const ProgramStarter::Status status = services.programs != nullptr
                                                  ? services.programs->Query(*process_, errorText)
                                                  : ProgramStarter::Status::Ended;
        if (status == ProgramStarter::Status::Running)
            return true; // one program per button at a time
        // The id is dropped for an unknown status too, so the next click tries a fresh start
        // instead of repeating the query.
        process_.reset();
        if (status == ProgramStarter::Status::Unknown) {
            message(errorText, ProcessStatusCaption, true);
            return true;
        }
    }
    if (doc_ == nullptr)
        return true;
    const std::optional<std::string> path = ExecutePathInAppDir(doc_->appDir(), execute_);
    if (!path || services.programs == nullptr)
        return false;
    // With a null argument fflush writes out the buffers of all open output streams, so the new
    // program does not miss data still held in them.
    std::fflush(nullptr);
    process_ = services.programs->Start(*path, {"", ""});
    return process_.has_value();
}
