#pragma once

#include "base/batchingnotifier.h"
#include "calibration/assignments.h"
#include "calibration/calibrationimage.h"
#include "calibration/calibrationlimits.h"
#include "calibration/displaystate.h"
#include "calibration/identificationrecord.h"
#include "calibration/optionvalues.h"
#include "calibration/references.h"
#include "calibration/traceattributes.h"
#include "calibration/traceconversion.h"
#include "comm/monitordocument.h"
#include "comm/xcu_monitor.h"
#include "definition/applicationidentity.h"
#include "definition/definitiontext.h"
#include "definition/tablestore.h"
#include "definition/variabletable.h"
#include "document/documenthooks.h"
#include "document/monitorlivevalues.h"
#include "formula/formulaparser.h"
#include "graph/graphengine.h"
#include "live/livedocument.h"
#include "live/livesampler.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class Notifier;
class SettingsStore;
class TimerService;

// Settings sections and keys of the document.
namespace DocumentSettings {
inline constexpr const char* AboutBox = "AboutBox";
inline constexpr const char* StartBox = "StartBox";
inline constexpr const char* ShowAtStartup = "ShowAtStartup";
inline constexpr const char* AdvancedDataMode = "AdvancedDataMode";
inline constexpr const char* Level = "Level";
inline constexpr const char* HardwareProfile = "HardwareProfile";
inline constexpr const char* DeviceType = "DeviceType";
inline constexpr const char* FirmwareVersion = "FirmwareVersion";
inline constexpr const char* FirmwareVersionMinor = "FirmwareVersionMinor";
inline constexpr const char* HardwareVersion = "HardwareVersion";
// Defaults of the HardwareProfile keys: the product directory PID4/5.
inline constexpr int DefaultDeviceType = 4;
inline constexpr int DefaultFirmwareVersion = 5;
inline constexpr int DefaultFirmwareVersionMinor = 1;
inline constexpr int DefaultHardwareVersion = 3;
} // namespace DocumentSettings

// The generic definition every new calibration starts from.
inline constexpr const char* GenericDefinitionName = "generic.init";

// The calibration document: one for the life of the main window, reset by File New and filled
// by opening a calibration or by controller identification. It wires the parts that own the
// calibration's state (definition text, identity, variable table, table store, trace
// attributes, option values, identification record, display state, reserved text and block)
// and offers the operations on them.
class CGDXDoc : public MonitorDocument,
                public LiveDocument,
                public ControllerIdentifier,
                public GraphValueCallback,
                private DeclarationsListener {
public:
    // `monitor` may be null (no controller: command-line tools, tests). The document takes it,
    // attaches itself, runs the live engine on it with `timer` (may be null: no sampling ticks)
    // and deletes both last. Construction reads the package letter, resets the calibration,
    // reads the data level and opens the monitor's sampling gate.
    CGDXDoc(Notifier& notifier, SettingsStore& settings, std::string appDir,
            std::unique_ptr<CXCU_Monitor> monitor = nullptr, TimerService* timer = nullptr);
    ~CGDXDoc() override;
    CGDXDoc(const CGDXDoc&) = delete;
    CGDXDoc& operator=(const CGDXDoc&) = delete;

    // --- lifecycle ------------------------------------------------------------------------
    // Back to the generic initial state: variables cleared, identification record reset
    // (keeping an answering controller's identity), generic.init read from the product
    // directory, initial tables and trace attributes, texts emptied, display state reset.
    void ResetCalibration();
    // ResetCalibration, full view refresh, settings sheet refresh, empty path, not modified.
    bool OnNewDocument();
    // The first character of Package.ver in the application directory; 0 without one.
    char ReadPackageLetter() const;

    void setHooks(DocumentHooks* hooks) { hooks_ = hooks != nullptr ? hooks : &noHooks_; }
    DocumentHooks& hooks() { return *hooks_; }
    void RefreshViews(bool fullRebuild) { hooks_->RefreshViews(fullRebuild); }
    void RefreshSettingsSheet(bool openAllowed) { hooks_->RefreshSettingsSheet(openAllowed); }
    void RequestViewRefresh() { hooks_->RequestViewRefresh(); }

    // Path and title of the calibration file; empty path: untitled.
    const std::string& GetPathName() const { return path_; }
    void SetPathName(std::string path) { path_ = std::move(path); }
    // The file name of the path, or "Untitled".
    std::string GetTitle() const override;
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true);

    // --- settings and places ----------------------------------------------------------------
    // Every message of the document goes through here: a load holds them in a batch.
    Notifier& notifier() override { return messages_; }
    BatchingNotifier& messages() { return messages_; }
    SettingsStore& settings() override { return settings_; }
    const std::string& appDir() const { return appDir_; }
    // "<appDir>/PID<DeviceType>/<FirmwareVersion>", as last computed.
    const std::string& productDirectory() const { return productDirectory_; }
    // Recomputes the product directory from the identification record.
    void UpdateProductDirectory();
    char packageLetter() const { return packageLetter_; }
    // AdvancedDataMode/Level, read at construction.
    int dataLevel() const override { return dataLevel_; }
    // AboutBox/ShowAtStartup and StartBox/ShowAtStartup (default 1). The setters write the key
    // only when the value differs from the one stored.
    bool ShowAboutAtStartup() const;
    bool ShowStartBoxAtStartup() const;
    void SetShowAboutAtStartup(bool show);
    void SetShowStartBoxAtStartup(bool show);

    // --- parts ---------------------------------------------------------------------------
    CFormulaParser& parser() { return parser_; }
    DefinitionText& definition() override { return definition_; }
    const DefinitionText& definition() const { return definition_; }
    ApplicationIdentity& identity() { return identity_; }
    const ApplicationIdentity& identity() const { return identity_; }
    VariableTable& variables() override { return variables_; }
    const VariableTable& variables() const { return variables_; }
    TableStore& tables() override { return tables_; }
    const TableStore& tables() const { return tables_; }
    TraceAttributeSet& traces() { return traces_; }
    const TraceAttributeSet& traces() const { return traces_; }
    OptionValues& options() { return options_; }
    const OptionValues& options() const { return options_; }
    IdentificationRecord& identification() { return identification_; }
    const IdentificationRecord& identification() const { return identification_; }
    DisplayState& displayState() { return displayState_; }
    const DisplayState& displayState() const { return displayState_; }
    // Stored in calibration files; emptied whenever the definition text is emptied.
    std::string& reservedText() { return reservedText_; }
    const std::string& reservedText() const { return reservedText_; }
    std::array<std::uint8_t, ReservedBlockBytes>& reservedBlock() { return reservedBlock_; }
    const std::array<std::uint8_t, ReservedBlockBytes>& reservedBlock() const {
        return reservedBlock_;
    }
    // Empties the definition text and the reserved text (no definition sections afterwards).
    void ClearDefinitionText();

    CXCU_Monitor* monitor() { return monitor_.get(); }
    // The live engine on the monitor; null without a monitor.
    LiveSampler* sampler() { return sampler_.get(); }
    const LiveSampler* sampler() const { return sampler_.get(); }
    // Where M, D, U and L references are read; null returns to the monitor (or, without one,
    // to failing memory reads and live values from given records only).
    void setLiveValueSource(LiveValueSource* source);

    CGraphEngine* graphEngine() { return graphEngine_; }
    // The tuning view's engine (null: none). The view also makes this document its value
    // callback.
    void SetGraphEngine(CGraphEngine* engine) { graphEngine_ = engine; }
    bool showDisplayUnits() const { return showDisplayUnits_; }
    void setShowDisplayUnits(bool on) { showDisplayUnits_ = on; }

    // --- definition ------------------------------------------------------------------------
    bool LoadDefinitionText(const std::string& path) {
        return definition_.LoadDefinitionText(path);
    }
    // Reads [ApplicationID] into the identity and rechecks whether the definition belongs to
    // the identified controller.
    bool ReadApplicationID();
    bool ParseDeclarations(int rebuild) {
        return variables_.ParseDeclarations(definition_, rebuild);
    }
    void ClearVariables(int level) { variables_.ClearVariables(level); }
    IntegerRef ResolveInteger(std::string_view name, std::uint16_t* address = nullptr) {
        return variables_.ResolveInteger(name, address);
    }
    FloatRef ResolveFloat(std::string_view name) { return variables_.ResolveFloat(name); }
    int ResolveTable(std::string_view name) { return variables_.ResolveTable(name); }
    int ResolveString(std::string_view name) { return variables_.ResolveString(name); }

    // --- references, trace conversion, option values --------------------------------------
    int SubstituteReferences(std::string& formula, float cellPosition,
                             std::span<const std::uint8_t> liveRecord = {}) override;
    std::string DefinitionFileName() const override { return identity_.definitionFileName; }
    // False, reading nothing, without a graph engine; else reads trace t's attributes from the
    // current block and links the trace to its Link.
    bool ReadTraceAttributes(int t);
    // The defaults; true when a graph engine exists (the trace is then linked to itself).
    bool ResetTraceAttributes(int t);
    float TraceNativeToValue(int t, int native, int formulaIndex);
    std::uint8_t TraceValueToNative(int t, float value, int formulaIndex, std::int16_t offset,
                                    float cellPosition);
    // The value the tuning graph shows for cell c of trace t.
    float GraphPointValue(int t, int c);
    // Puts every cell of the table store into the tuning graph (GraphPointValue) and
    // recomputes each trace's range. Nothing without a graph engine.
    void FillGraph();

    bool ExchangeOptionText(std::string_view owner, std::string_view name, std::string& value,
                            int mode) {
        return options_.ExchangeOptionText(owner, name, value, mode);
    }
    int ExchangeOptionShort(std::string_view owner, std::string_view name, std::int16_t& value,
                            int mode) {
        return options_.ExchangeOptionShort(owner, name, value, mode);
    }
    int ExchangeOptionInt(std::string_view owner, std::string_view name, std::int32_t& value,
                          int mode) {
        return options_.ExchangeOptionInt(owner, name, value, mode);
    }
    int ExchangeOptionFloat(std::string_view owner, std::string_view name, float& value, int mode) {
        return options_.ExchangeOptionFloat(owner, name, value, mode);
    }

    // --- calibration image and assignment lists --------------------------------------------
    bool TransferImage(std::span<std::uint8_t> image, int direction);
    bool ExecuteFormulaLine(std::string_view line, std::string& message);
    std::int16_t PadCell(int t, int cell, int mode);
    static std::uint32_t ImageChecksum32(std::span<const std::uint8_t> image, std::size_t length) {
        return CalibrationImage::ImageChecksum32(image, length);
    }
    CalChecksumResult CalChecksum32(std::span<std::uint8_t> image,
                                    std::uint32_t* checksum = nullptr) const {
        return ::CalChecksum32(image, variables_, checksum);
    }
    // An assignment list of the current definition block read as a condition (compare only).
    enum class Condition { Absent, Matches, Fails };
    Condition BlockCondition(const char* key);
    // Whether the block is shown: its EnableCondition does not fail and its DisableCondition
    // does not match (absent ones count as met).
    bool BlockConditionsMet() {
        return BlockCondition("EnableCondition") != Condition::Fails &&
               BlockCondition("DisableCondition") != Condition::Matches;
    }
    // Marks the document modified when write mode changed a value.
    int ApplyAssignments(std::string_view key, EntryScope scope, const AssignmentValue* v,
                         int* match);
    bool FindMatchingState(std::string_view pattern, EntryScope scope, int& state) {
        return assignments_.FindMatchingState(pattern, scope, state);
    }

    // --- controller identification ---------------------------------------------------------
    // Asks the controller who it is and follows a change of controller (definition reloaded
    // with `rebuild`, settings written, `warn`: revision message). False without a monitor or
    // when no controller answered.
    bool IdentifyController(int rebuild, bool warn);
    // The rebuild that follows an identification which switched to a real definition: run
    // through the timer service once the current command has ended (at once without a timer).
    // Marks the document modified, rebuilds the views and the settings sheet (opening allowed),
    // tells the hooks, and gives back the identification's hold on the link
    // IdentificationRebuildDelayMs later, so that sampling resumes then.
    void OnIdentificationRebuild();
    // Empty while the definition belongs to the controller that answered (or none has), else
    // why the calibration is not the controller's, naming both (ControllerMatch::mismatchText).
    std::string ControllerMismatchText() const;
    // The same as last checked (after an identification or an [ApplicationID] read): cheap.
    bool ControllerMismatch() const { return controllerMismatch_; }
    // The controller name (ProdName) of the generic definition in `productDirectory`;
    // "Controller" without one.
    static std::string ProductNameIn(const std::string& productDirectory);
    static constexpr int IdentificationRebuildDelayMs = 400;

    // --- MonitorDocument ---------------------------------------------------------------------
    std::string ProdName() const override { return identity_.prodName; }
    void ShowStatusText(const std::string& text) override;
    void ShowConnectionState(const std::string& text, bool announce) override;
    // --- ControllerIdentifier: the reconnection of the sampling timer (merge, with warnings)
    bool IdentifyController() override { return IdentifyController(0, true); }

    // --- GraphValueCallback: a point of the tuning graph moved or stepped ---------------------
    float GraphValueChanged(std::int16_t trace, std::int16_t point, float proposed,
                            std::int16_t& adjustment) override;
    int GraphStoreValue(std::int16_t trace, std::int16_t point) const override;

private:
    // DeclarationsListener: what parsing [Declarations] tells the monitor.
    void nvmTypeDeclared(std::uint16_t nvmType, std::uint16_t tableCount) override;
    void declarationsParsed() override;
    void resetIdentification();
    // ResetCalibration without the identification record: the generic calibration of the
    // product directory the record names.
    void resetContent();
    void resetIdentityStrings();
    // Identification found another product: loads its definition under the document's name.
    void followChangedController(int rebuild, bool& warn);
    // Whether a controller has answered that the definition does not admit (no texts read).
    bool controllerRefuses() const;
    // Tells the live engine whether values may be decoded with the definition.
    void refreshControllerMatch();
    // Keeps a hold on the link until the identification's rebuild has run.
    void scheduleIdentificationRebuild();
    // Runs `callback` through the timer service `delayMs` later (at once without a timer),
    // unless the document is gone by then.
    void later(int delayMs, std::function<void()> callback);

    BatchingNotifier messages_;
    SettingsStore& settings_;
    std::string appDir_;
    DocumentHooks noHooks_;
    DocumentHooks* hooks_ = &noHooks_;

    CFormulaParser parser_;
    TraceAttributeSet traces_;
    ApplicationIdentity identity_;
    DefinitionText definition_;
    OptionValues options_;
    std::string reservedText_;
    TableStore tables_;
    VariableTable variables_;
    std::string productDirectory_;
    // The product the calibration was made for, kept when identification found another
    // controller without a definition for it (ProdName then names the controller).
    std::string calibrationProduct_;
    bool controllerMismatch_ = false;
    CGraphEngine* graphEngine_ = nullptr;
    char packageLetter_ = 0;
    int dataLevel_ = 1;
    std::unique_ptr<CXCU_Monitor> monitor_;
    TimerService* timer_ = nullptr;
    // Held from an identification that switched the definition until its rebuild has run.
    CXCU_Monitor::LinkHold rebuildHold_;
    // Expires with the document: deferred callbacks check it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<LiveSampler> sampler_;
    IdentificationRecord identification_;
    DisplayState displayState_;
    std::array<std::uint8_t, ReservedBlockBytes> reservedBlock_{};
    bool showDisplayUnits_ = true;
    std::string path_;
    bool modified_ = false;

    MonitorLiveValues monitorLive_;
    ReferenceSubstituter references_;
    TraceConverter converter_;
    CalibrationImage image_;
    AssignmentLists assignments_;
};
