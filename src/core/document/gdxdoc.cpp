#include "document/gdxdoc.h"

#include "base/apppaths.h"
#include "base/notifier.h"
#include "base/numeric.h"
#include "base/settingsstore.h"
#include "base/timerservice.h"
#include "calibration/buildinfo.h"
#include "comm/xcu_monitor.h"
#include "document/controllermatch.h"

#include <algorithm>
#include <cstdio>

using namespace DocumentSettings;

CGDXDoc::CGDXDoc(Notifier& notifier, SettingsStore& settings, std::string appDir,
                 std::unique_ptr<CXCU_Monitor> monitor, TimerService* timer)
    : messages_(notifier), settings_(settings), appDir_(std::move(appDir)), parser_(&messages_),
      variables_(tables_, &messages_), monitor_(std::move(monitor)), timer_(timer),
      monitorLive_(monitor_.get()), references_(variables_, tables_, &monitorLive_),
      converter_(traces_, references_, parser_),
      image_(variables_, tables_, traces_, references_, converter_, parser_, &messages_),
      assignments_(definition_, variables_) {
    variables_.bindNumNvmTables(&identification_.numNvmTables);
    variables_.setListener(this);
    if (monitor_) {
        monitor_->attach_document(this);
        sampler_ = std::make_unique<LiveSampler>(*monitor_, timer, &messages_);
        sampler_->attach_identifier(this);
    }
    productDirectory_ =
        AppPaths::productDirectory(appDir_, DefaultDeviceType, DefaultFirmwareVersion);
    packageLetter_ = ReadPackageLetter();
    ResetCalibration();
    dataLevel_ = settings_.getInt(AdvancedDataMode, Level, 1);
    if (monitor_)
        monitor_->arm_sampling(true);
}

CGDXDoc::~CGDXDoc() {
    if (monitor_) {
        monitor_->arm_sampling(false);
        if (rebuildHold_.holds())
            monitor_->stop_stream(); // nothing starts the stream at the end
        rebuildHold_.release();
        monitor_->attach_document(nullptr);
    }
    variables_.setListener(nullptr);
    sampler_.reset();
    monitor_.reset();
}

char CGDXDoc::ReadPackageLetter() const {
    return BuildInfo::packageLetter(appDir_);
}

void CGDXDoc::resetIdentification() {
    IdentificationRecord& r = identification_;
    r.freshCalibration = 1;
    r.softwareMajor = SoftwareMajor;
    r.softwareMinor = SoftwareMinor;
    r.packageLetter = static_cast<unsigned char>(packageLetter_);
    // Both flags must be 1. The version fields and the fresh flag above are reset in either case;
    // only the device and firmware numbers below are protected.
    if (r.identityConfirmed == 1 && r.identityConfirmed2 == 1)
        return; // a controller has answered: keep its identity
    r.identityConfirmed = 0;
    r.identityConfirmed2 = 0;
    // The cast keeps the low 16 bits, so a stored 65540 becomes device type 4.
    r.DeviceType = static_cast<std::uint16_t>(
        settings_.getInt(HardwareProfile, DeviceType, DefaultDeviceType));
    r.FirmwareVersion = static_cast<std::uint16_t>(
        settings_.getInt(HardwareProfile, FirmwareVersion, DefaultFirmwareVersion));
    r.FirmwareVersionMinor = static_cast<std::uint16_t>(
        settings_.getInt(HardwareProfile, FirmwareVersionMinor, DefaultFirmwareVersionMinor));
    r.HardwareVersion = static_cast<std::uint16_t>(
        settings_.getInt(HardwareProfile, HardwareVersion, DefaultHardwareVersion));
}

void CGDXDoc::resetIdentityStrings() {
    ApplicationIdentity& id = identity_;
    id.transmissionType = ApplicationIdentity::NoTransmissionType;
    id.logicalName.clear();
    id.schema.clear();
    id.subType.clear();
    id.reserved4.clear();
    id.description.clear();
    id.reserved7.clear();
    id.definitionFileName = GenericDefinitionName;
}

void CGDXDoc::ResetCalibration() {
    resetIdentification();
    resetContent();
}

void CGDXDoc::resetContent() {
    variables_.ClearVariables(2);
    resetIdentityStrings();
    UpdateProductDirectory();
    // A missing generic definition leaves no definition and no variables, without a message.
    if (definition_.LoadDefinitionText(productDirectory_ + "/" + GenericDefinitionName)) {
        ReadApplicationID();
        variables_.ParseDeclarations(definition_, 1);
    }
    tables_.fillInitialValues();
    for (int t = 0; t < MaxTraces; ++t)
        ResetTraceAttributes(t);
    ClearDefinitionText();
    displayState_.Reset();
    refreshControllerMatch();
}

bool CGDXDoc::OnNewDocument() {
    ResetCalibration();
    RefreshViews(true);
    RefreshSettingsSheet(false);
    path_.clear();
    // Comes after the refreshes, so a modified flag set during them does not survive.
    SetModifiedFlag(false);
    return true;
}

std::string CGDXDoc::GetTitle() const {
    if (path_.empty())
        return "Untitled";
    return AppPaths::baseName(path_);
}

void CGDXDoc::SetModifiedFlag(bool modified) {
    // The hook hears only transitions: dragging a graph point sets the flag at each move, but only
    // the first one is reported.
    if (modified_ == modified)
        return;
    modified_ = modified;
    hooks_->ModifiedChanged(modified);
}

void CGDXDoc::UpdateProductDirectory() {
    productDirectory_ = AppPaths::productDirectory(appDir_, identification_.DeviceType,
                                                   identification_.FirmwareVersion);
}

bool CGDXDoc::ShowAboutAtStartup() const {
    return settings_.getInt(AboutBox, ShowAtStartup, 1) == 1;
}

bool CGDXDoc::ShowStartBoxAtStartup() const {
    return settings_.getInt(StartBox, ShowAtStartup, 1) == 1;
}

void CGDXDoc::SetShowAboutAtStartup(bool show) {
    // A missing key reads as 1, so switching the box on without a stored key writes nothing.
    if (ShowAboutAtStartup() != show)
        settings_.writeInt(AboutBox, ShowAtStartup, show ? 1 : 0);
}

void CGDXDoc::SetShowStartBoxAtStartup(bool show) {
    if (ShowStartBoxAtStartup() != show)
        settings_.writeInt(StartBox, ShowAtStartup, show ? 1 : 0);
}

void CGDXDoc::ClearDefinitionText() {
    definition_.clear();
    reservedText_.clear();
}

void CGDXDoc::setLiveValueSource(LiveValueSource* source) {
    // The fallback source is a member and exists even without a monitor, so the substituter is
    // never left with a null source.
    references_.setLiveSource(source != nullptr ? source : &monitorLive_);
}

void CGDXDoc::ShowStatusText(const std::string& text) {
    messages_.status(text);
}

void CGDXDoc::ShowConnectionState(const std::string& text, bool announce) {
    if (monitor_ && monitor_->connected() == 1 && ControllerMismatch()) {
        messages_.connectionStatus(text + ControllerMatch::LiveWithheldText, announce);
        return;
    }
    messages_.connectionStatus(text, announce);
}

bool CGDXDoc::ReadApplicationID() {
    const bool read = definition_.ReadApplicationID(identity_);
    calibrationProduct_.clear();
    refreshControllerMatch();
    return read;
}

void CGDXDoc::nvmTypeDeclared(std::uint16_t nvmType, std::uint16_t /*tableCount*/) {
    if (!monitor_)
        return;
    // A streaming controller is stopped while it is still known to stream: with a polled
    // definition nothing would stop it, and its frames would cross every command.
    if (monitor_->nvm_type() > 2 && nvmType <= 2)
        monitor_->stop_stream();
    monitor_->set_nvm_type(nvmType);
}

void CGDXDoc::declarationsParsed() {
    if (monitor_)
        monitor_->set_connected(0, false);
}

// --- references, trace conversion ------------------------------------------------------------

int CGDXDoc::SubstituteReferences(std::string& formula, float cellPosition,
                                  std::span<const std::uint8_t> liveRecord) {
    return references_.SubstituteReferences(formula, cellPosition, liveRecord);
}

bool CGDXDoc::ReadTraceAttributes(int t) {
    // Tested before reading, so without an engine the stored attributes stay as they were.
    // ResetTraceAttributes differs: it resets first and checks for the engine afterwards.
    if (graphEngine_ == nullptr)
        return false;
    const std::optional<int> link = traces_.Read(t, definition_);
    if (!link)
        return false;
    graphEngine_->SetTraceLink(t, *link);
    return true;
}

// False can also mean that the attributes were reset but no engine exists to link. That is the
// case during construction, and resetContent ignores the result.
bool CGDXDoc::ResetTraceAttributes(int t) {
    if (!traces_.Reset(t))
        return false;
    if (graphEngine_ == nullptr)
        return false;
    graphEngine_->SetTraceLink(t, t);
    return true;
}

float CGDXDoc::TraceNativeToValue(int t, int native, int formulaIndex) {
    return converter_.TraceNativeToValue(t, native, formulaIndex);
}

std::uint8_t CGDXDoc::TraceValueToNative(int t, float value, int formulaIndex, std::int16_t offset,
                                         float cellPosition) {
    return converter_.TraceValueToNative(t, value, formulaIndex, offset, cellPosition);
}

float CGDXDoc::GraphPointValue(int t, int c) {
    const std::int16_t cell = tables_.cell(t, c);
    if (!showDisplayUnits_)
        return cell;
    // A cell goes from store units to the native byte and from there to display units, so the
    // graph shows the value at the resolution of the byte.
    return converter_.TraceNativeToValue(
        t, converter_.TraceValueToNative(t, cell, StoreToIntFormula, 0, 0.0f), IntToDispFormula);
}

void CGDXDoc::FillGraph() {
    if (graphEngine_ == nullptr)
        return;
    std::int16_t traces = 0;
    std::uint16_t points = 0;
    graphEngine_->GetCounts(traces, points);
    // The engine's counts are capped by the table store's dimensions, so a larger graph does not
    // read past the tables.
    for (int t = 0; t < std::min<int>(traces, MaxTables); ++t) {
        for (int c = 0; c < std::min<int>(points, CellsPerTable); ++c)
            graphEngine_->SetPointValue(t, c, GraphPointValue(t, c));
        graphEngine_->UpdateTraceRange(t);
    }
}

// Moves one point in one of two ways. With `adjustment` 0 the proposed value decides and the
// resulting native step is handed back; otherwise `proposed` is ignored and the given step is
// applied to the current cell. The return value is what the graph should show. An invalid cell
// returns `proposed` and changes nothing.
float CGDXDoc::GraphValueChanged(std::int16_t trace, std::int16_t point, float proposed,
                                 std::int16_t& adjustment) {
    if (!TableStore::validCell(trace, point))
        return proposed;
    const std::int16_t cell = tables_.cell(trace, point);
    std::uint8_t native = 0;
    if (adjustment == 0) {
        native = converter_.TraceValueToNative(trace, proposed, DispToIntFormula, 0, 0.0f);
        // If the proposal converts to native 130 and the cell to 120, the step is 10. A proposal
        // that lands on the same native value leaves 0, so a further call with that variable again
        // goes by its proposed value.
        adjustment = static_cast<std::int16_t>(
            native - converter_.TraceValueToNative(trace, cell, StoreToIntFormula, 0, 0.0f));
    } else {
        native = converter_.TraceValueToNative(trace, cell, StoreToIntFormula, adjustment, 0.0f);
    }
    // The cell is derived from the native byte and not from `proposed`, so the table holds a value
    // the byte can express, rounded to a whole store unit.
    const float store = converter_.TraceNativeToValue(trace, native, IntToStoreFormula);
    const std::int16_t newCell = numeric::roundStoreValue(store);
    tables_.setCell(trace, point, newCell);
    SetModifiedFlag(true);
    if (showDisplayUnits_)
        return converter_.TraceNativeToValue(trace, native, IntToDispFormula);
    return newCell;
}

int CGDXDoc::GraphStoreValue(std::int16_t trace, std::int16_t point) const {
    return tables_.cell(trace, point);
}

// --- calibration image, assignment lists ---------------------------------------------------

bool CGDXDoc::TransferImage(std::span<std::uint8_t> image, int direction) {
    return image_.TransferImage(image, direction);
}

bool CGDXDoc::ExecuteFormulaLine(std::string_view line, std::string& message) {
    return image_.ExecuteFormulaLine(line, message);
}

std::int16_t CGDXDoc::PadCell(int t, int cell, int mode) {
    return image_.PadCell(t, cell, mode);
}

CGDXDoc::Condition CGDXDoc::BlockCondition(const char* key) {
    int match = 0; // compare only
    if (ApplyAssignments(key, BlockScope, nullptr, &match) == AssignmentKeyMissing)
        return Condition::Absent;
    return match == 1 ? Condition::Matches : Condition::Fails;
}

int CGDXDoc::ApplyAssignments(std::string_view key, EntryScope scope, const AssignmentValue* v,
                              int* match) {
    bool changed = false;
    const int result = assignments_.ApplyAssignments(key, scope, v, match, &changed);
    // A call that only looks up or matches leaves `changed` false and the document unmodified.
    if (changed)
        SetModifiedFlag(true);
    return result;
}
