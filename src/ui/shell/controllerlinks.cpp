/*
 * Puts either an in-process virtual controller or a CSerialPort in the monitor's place, both
 * through replace_link, and keeps usesSimulator_ in step with the latest request. usePort stores
 * the chosen path and picks the link from it and from USB presence. followUsb makes the same
 * choice on its own while no path is stored, and changes nothing when the link in use still fits.
 */
#include "shell/controllerlinks.h"

#include "comm/commsettings.h"
#include "comm/xcu_monitor.h"
#include "shell/controllerconnection.h"
#include "simlink.h"
#include "simprofile.h"
#include "virtualcontroller.h"

ControllerLinks::ControllerLinks(CXCU_Monitor& monitor, SettingsStore& settings,
                                 const ControllerConnection& started, LinkOpeners openers)
    : monitor_(monitor), settings_(settings), openers_(std::move(openers)),
      simulator_(started.simulator), usesSimulator_(started.simulator != nullptr),
      pinned_(started.pinned) {}

std::string ControllerLinks::chosenPort() const {
    return CommSettings::readPortPath(&settings_);
}

const std::shared_ptr<VirtualController>& ControllerLinks::simulator() {
    // Made once and then kept, so every later SimLink gets the same virtual controller.
    // DefaultSimulator has to be a name SimProfile::byName finds, since the result is
    // dereferenced.
    if (!simulator_)
        simulator_ = std::make_shared<VirtualController>(
            *SimProfile::byName(ControllerConnection::DefaultSimulator));
    return simulator_;
}

bool ControllerLinks::usbPresent() const {
    return openers_.findUsbDevice && openers_.findUsbDevice() != nullptr;
}

int ControllerLinks::useSimulator(std::string& errorText) {
    usesSimulator_ = true;
    return monitor_.replace_link(std::make_unique<SimLink>(simulator()), errorText);
}

int ControllerLinks::useSerialPort(std::string& errorText) {
    usesSimulator_ = false;
    return monitor_.replace_link(std::make_unique<CSerialPort>(&settings_, openers_), errorText);
}

int ControllerLinks::usePort(const std::string& path, std::string& errorText) {
    CommSettings::writePortPath(settings_, path);
    // The user's choice ends the command line's hold, so followUsb may act again once the path is
    // empty.
    pinned_ = false;
    if (path.empty() && !usbPresent())
        return useSimulator(errorText);
    return useSerialPort(errorText);
}

bool ControllerLinks::followUsb() {
    if (pinned_ || !chosenPort().empty())
        return false;
    std::string ignored;
    if (usesSimulator_) {
        if (!usbPresent())
            return false;
        useSerialPort(ignored);
        return true;
    }
    // The USB link closes itself when its device fails; reopening is the sampler's work
    // while the device may come back.
    if (monitor_.link().IsOpen() || usbPresent())
        return false;
    useSimulator(ignored);
    return true;
}
