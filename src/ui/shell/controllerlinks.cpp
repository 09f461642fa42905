/*
 * Decides which link the monitor runs on, a CSerialPort or a SimLink to the virtual controller,
 * and swaps it through replace_link(). usesSimulator_, pinned_ and sessionPort_ record how the
 * present link was chosen, and the swapping methods keep them in step with it. An explicit choice
 * through usePort() or keepPort() ends the session's pin, after which followUsb() may switch links
 * when no port is stored. Trial openings use separate links and leave the monitor's own alone.
 */
#include "shell/controllerlinks.h"

#include "comm/commsettings.h"
#include "comm/xcu_monitor.h"
#include "shell/controllerconnection.h"
#include "simlink.h"
#include "simprofile.h"
#include "virtualcontroller.h"

#include <utility>

ControllerLinks::ControllerLinks(CXCU_Monitor& monitor, SettingsStore& settings,
                                 const ControllerConnection& started, LinkOpeners openers)
    : monitor_(monitor), settings_(settings), openers_(std::move(openers)),
      simulator_(started.simulator), usesSimulator_(started.simulator != nullptr),
      pinned_(started.pinned), sessionPort_(started.port) {}

std::string ControllerLinks::chosenPort() const {
    return CommSettings::readPortPath(&settings_);
}

// The virtual controller counts as no port, even while a path is stored. A session port hides the
// stored one.
std::string ControllerLinks::currentPort() const {
    if (usesSimulator_)
        return {};
    return sessionPort_.empty() ? chosenPort() : sessionPort_;
}

// Empty when the link is not a CSerialPort, as with the simulator.
std::string ControllerLinks::monitorPort() {
    const auto* port = dynamic_cast<const CSerialPort*>(&monitor_.link());
    return port != nullptr ? port->portPath() : std::string();
}

bool ControllerLinks::portOpens(const std::string& path, std::string& errorText) {
    errorText.clear();
    // No port needs no opening, and the monitor's own port is not opened a second time.
    if (path.empty() || path == monitorPort())
        return true;
    std::unique_ptr<ByteLink> link = openers_.makePortLink ? openers_.makePortLink(path) : nullptr;
    return link != nullptr && link->Open(errorText, 9600) == 1;
}

bool ControllerLinks::controllerAnswersOn(const std::string& path, std::string& errorText) {
    errorText.clear();
    if (path.empty())
        return false;
    // The running monitor answers for its own port, so no second link competes for it.
    if (path == monitorPort())
        return monitor_.connected() == 1;
    std::unique_ptr<ByteLink> link = openers_.makePortLink ? openers_.makePortLink(path) : nullptr;
    if (link == nullptr || link->Open(errorText, 9600) != 1)
        return false;
    // The trial monitor owns the link, and both are gone on return. Only whether an identity came
    // back matters, hence the null outputs.
    CXCU_Monitor trial(std::move(link));
    return trial.read_identity(nullptr, nullptr, nullptr, nullptr) != 0;
}

// Created on first need and then kept, so later switches return to the same virtual controller.
// DefaultSimulator must name a known profile, since the result is dereferenced unchecked.
const std::shared_ptr<VirtualController>& ControllerLinks::simulator() {
    if (!simulator_)
        simulator_ = std::make_shared<VirtualController>(
            *SimProfile::byName(ControllerConnection::DefaultSimulator));
    return simulator_;
}

bool ControllerLinks::usbPresent() {
    if (!openers_.findUsbDevice)
        return false;
    const HidSearch search = openers_.findUsbDevice();
    if (search.device != nullptr || search.unopenedNode.empty()) {
        unopenedUsbNode_.clear(); // gone, or it opens: the next denial is told again
        return search.device != nullptr;
    }
    // Repeated searches that meet the same unopenable node record its problem once; another node,
    // or the same one after it was gone, records it anew.
    if (search.unopenedNode != unopenedUsbNode_) {
        unopenedUsbNode_ = search.unopenedNode;
        usbProblem_ = search.openError();
    }
    return false;
}

// Taking the text empties it, so each recorded problem is handed out once.
std::string ControllerLinks::takeUsbProblem() {
    return std::exchange(usbProblem_, {});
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
    // Stored before any link is made, because the new CSerialPort reads its port from these
    // settings.
    CommSettings::writePortPath(settings_, path);
    pinned_ = false;
    sessionPort_.clear();
    // No port but a USB device present still takes the CSerialPort, which can use the device.
    if (path.empty() && !usbPresent())
        return useSimulator(errorText);
    return useSerialPort(errorText);
}

void ControllerLinks::keepPort(const std::string& path) {
    CommSettings::writePortPath(settings_, path);
    pinned_ = false;
    sessionPort_.clear();
}

bool ControllerLinks::followUsb() {
    if (monitor_.link().IsUsbDirect() && monitor_.link().IsOpen()) {
        unopenedUsbNode_.clear();
        return false;
    }
    // Looked for whatever the link: a device that may not be opened is told of also while a
    // port is chosen, since it would be used in the port's place.
    const bool present = usbPresent();
    // A pinned link or a stored port is never swapped here.
    if (pinned_ || !chosenPort().empty())
        return false;
    std::string ignored;
    if (usesSimulator_) {
        if (!present)
            return false;
        useSerialPort(ignored);
        return true;
    }
    // The USB link closes itself when its device fails; reopening is the sampler's work
    // while the device may come back.
    if (monitor_.link().IsOpen() || present)
        return false;
    // Reached only with the link closed and no USB device to reopen. True tells the caller that
    // the link was replaced.
    useSimulator(ignored);
    return true;
}
