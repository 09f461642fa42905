// Controller identification of the document.

#include "base/apppaths.h"
#include "base/notifier.h"
#include "base/settingsstore.h"
#include "base/timerservice.h"
#include "calibration/calibrationfile.h"
#include "definition/definitiontext.h"
#include "document/controllermatch.h"
#include "document/gdxdoc.h"

using namespace DocumentSettings;

namespace {

// The HardwareProfile/DeviceType read when no controller was ever known.
constexpr int NoPreviousDevice = 1000;
// Change bits of read_identity above "a controller answered": product or firmware changed.
constexpr int IdentityChangeBits = 0xFC;

constexpr const char* UnknownProductName = "Controller";

constexpr const char* UnrecognizedText =
    "The hardware or firmware version of your controller was not recognized.  Please try "
    "upgrading to the latest version of this software (available on our web site as a free "
    "download) or contact us for assistance.";
constexpr const char* UnrecognizedCaption = "Unrecognized Controller Version";
constexpr const char* IncompatibleText =
    "The selected transmission type is not supported by this controller.  To insure proper "
    "operation, please verify that your controller supports the transmission that you are "
    "using.  Most controllers can be upgraded for a nominal cost.  Please contact us for "
    "details.";
constexpr const char* IncompatibleCaption = "Incompatible Controller Version";
constexpr const char* RevisionText =
    "The revision level of the connected controller is different than the last known "
    "controller, or the tuning software version has changed.  Please recheck all of your "
    "settings to insure that they are valid for your application.";
constexpr const char* RevisionCaption = "Controller or Software Revision Change";

} // namespace

bool CGDXDoc::IdentifyController(int rebuild, bool warn) {
    // Without a monitor nobody can answer.
    if (!monitor_)
        return false;
    IdentificationRecord& r = identification_;
    // A running stream would cross the answers.
    const CXCU_Monitor::LinkHold hold = monitor_->hold_link(CXCU_Monitor::StreamStop::IfReading);
    const int flags = monitor_->read_identity(&r.DeviceType, &r.HardwareVersion, &r.FirmwareVersion,
                                              &r.FirmwareVersionMinor);
    if (flags == 0)
        return false; // the monitor has marked the connection lost

    if ((flags & IdentityChangeBits) != 0) {
        followChangedController(rebuild, warn);
        const int previous = settings_.getInt(HardwareProfile, DeviceType, NoPreviousDevice);
        settings_.writeInt(HardwareProfile, DeviceType, r.DeviceType);
        settings_.writeInt(HardwareProfile, FirmwareVersion, r.FirmwareVersion);
        settings_.writeInt(HardwareProfile, FirmwareVersionMinor, r.FirmwareVersionMinor);
        settings_.writeInt(HardwareProfile, HardwareVersion, r.HardwareVersion);
        if (warn && previous != NoPreviousDevice &&
            identity_.transmissionType != ApplicationIdentity::NoTransmissionType)
            messages_.message(RevisionText, RevisionCaption, MessageIcon::Information);
    }

    r.identityConfirmed = 1;
    r.identityConfirmed2 = 1;
    refreshControllerMatch();
    monitor_->set_connected(1, true);
    return true;
}

bool CGDXDoc::controllerRefuses() const {
    return identification_.identityConfirmed != 0 &&
           !ControllerMatch::admits(identity_, identification_);
}

std::string CGDXDoc::ControllerMismatchText() const {
    const IdentificationRecord& r = identification_;
    if (!controllerRefuses())
        return {};
    const std::string& product =
        calibrationProduct_.empty() ? identity_.prodName : calibrationProduct_;
    const bool generic = identity_.transmissionType == ApplicationIdentity::NoTransmissionType;
    return ControllerMatch::mismatchText(product, generic ? "" : identity_.transmissionType,
                                         ProductNameIn(productDirectory_), r);
}

void CGDXDoc::refreshControllerMatch() {
    controllerMismatch_ = controllerRefuses();
    if (sampler_)
        sampler_->withhold_values(controllerMismatch_);
}

void CGDXDoc::followChangedController(int rebuild, bool& warn) {
    // A new calibration that holds nothing of the user's yet becomes the new product's
    // generic calibration as a whole: nothing of the previous product's stays behind.
    const bool untouchedGeneric =
        identity_.transmissionType == ApplicationIdentity::NoTransmissionType && path_.empty() &&
        !modified_;
    // Another controller than the one the document was made for: its product directory
    // holds the definition under the name the document uses.
    identity_.definitionFileName = AppPaths::baseName(identity_.definitionFileName);
    UpdateProductDirectory();
    const std::string path = productDirectory_ + "/" + identity_.definitionFileName;
    if (definition_.LoadDefinitionText(path)) {
        ReadApplicationID();
        const bool generic = identity_.transmissionType == ApplicationIdentity::NoTransmissionType;
        if (generic && untouchedGeneric)
            resetContent();
        else
            ParseDeclarations(rebuild);
        if (generic) {
            ClearDefinitionText(); // the generic definition keeps no text
            RequestViewRefresh();
        } else {
            scheduleIdentificationRebuild();
        }
        return;
    }
    // The status text names the controller that answered, whatever the calibration is for;
    // the calibration's own product is kept for the texts that name both.
    if (calibrationProduct_.empty())
        calibrationProduct_ = identity_.prodName;
    identity_.prodName = ProductNameIn(productDirectory_);
    if (identity_.transmissionType == ApplicationIdentity::NoTransmissionType)
        messages_.message(UnrecognizedText, UnrecognizedCaption, MessageIcon::Error);
    else
        messages_.message(IncompatibleText, IncompatibleCaption, MessageIcon::Error);
    warn = false;
}

std::string CGDXDoc::ProductNameIn(const std::string& productDirectory) {
    DefinitionText generic;
    ApplicationIdentity identity;
    if (generic.LoadDefinitionText(productDirectory + "/" + GenericDefinitionName) &&
        generic.ReadApplicationID(identity) && !identity.prodName.empty())
        return identity.prodName;
    return UnknownProductName;
}

void CGDXDoc::scheduleIdentificationRebuild() {
    // Nothing samples the controller with the new definition before the views follow it.
    if (!rebuildHold_.holds())
        rebuildHold_ = monitor_->hold_link(CXCU_Monitor::StreamStop::IfReading);
    later(0, [this] { OnIdentificationRebuild(); });
}

void CGDXDoc::OnIdentificationRebuild() {
    const NotifierBatch batch(messages_, CalibrationFileText::LoadMessagesCaption);
    SetModifiedFlag(true);
    RefreshViews(true);
    RefreshSettingsSheet(true);
    hooks_->IdentificationRebuilt();
    later(IdentificationRebuildDelayMs, [this] { rebuildHold_.release(); });
}

void CGDXDoc::later(int delayMs, std::function<void()> callback) {
    if (timer_ == nullptr) {
        callback();
        return;
    }
    timer_->singleShot(delayMs,
                       [alive = std::weak_ptr<int>(alive_), callback = std::move(callback)] {
                           if (!alive.expired())
                               callback();
                       });
}
