// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "shell/controllerconnection.h"

#include "base/notifier.h"
#include "base/settingsstore.h"
#include "comm/commsettings.h"
#include "comm/seriallink.h"
#include "comm/serialport.h"
#include "shell/comselectdlg.h"
#include "simlink.h"
#include "simprofile.h"

namespace {

// The stored settings with the port path replaced for this session; nothing is written.
class PortOverrideSettings : public SettingsStore {
public:
    PortOverrideSettings(const SettingsStore& base, std::string port)
        : base_(base), port_(std::move(port)) {}

    int getInt(const std::string& section, const std::string& key,
               int defaultValue) const override {
        return base_.getInt(section, key, defaultValue);
    }
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override {
        if (section == CommSettings::Section && key == CommSettings::PortKey)
            return port_;
        return base_.getString(section, key, defaultValue);
    }
    bool writeInt(const std::string&, const std::string&, int) override { return false; }
    bool writeString(const std::string&, const std::string&, const std::string&) override {
        return false;
    }

private:
    const SettingsStore& base_;
    std::string port_;
};

// The settings a session port reads, owned by the link so that they live exactly as long.
struct OwnedPortSettings {
    std::unique_ptr<SettingsStore> settings;
};

// The port given for this session: a CSerialPort over its own settings override.
class SessionPortLink : private OwnedPortSettings, public CSerialPort {
public:
    SessionPortLink(const SettingsStore& base, const std::string& port, LinkOpeners openers)
        : OwnedPortSettings{std::make_unique<PortOverrideSettings>(base, port)},
          CSerialPort(OwnedPortSettings::settings.get(), std::move(openers)) {}
};

} // namespace

void ControllerConnection::reportOpenError(Notifier& notifier) const {
    if (!openError.empty())
        notifier.message(openError, CCOMSelectDlg::ConfigErrorCaption, MessageIcon::Warning);
}

ControllerConnection ControllerConnection::simulated(const std::string& product) {
    ControllerConnection c;
    const std::optional<SimProfile> profile = SimProfile::byName(product);
    if (!profile)
        return c;
    c.simulator = std::make_shared<VirtualController>(*profile);
    // The serial-like link for every product: over the simulated USB device the reconnection
    // after a definition load never identifies a streaming controller again (the purge leaves
    // the answer to the stop command waiting in front of the identity's answer).
    c.link = std::make_unique<SimLink>(c.simulator);
    return c;
}

ControllerConnection ControllerConnection::open(const SettingsStore& settings,
                                                const std::string& port, const std::string& sim,
                                                LinkOpeners openers) {
    if (!sim.empty()) {
        ControllerConnection c = simulated(sim);
        c.pinned = true;
        return c;
    }
    if (!port.empty()) {
        ControllerConnection c;
        auto link = std::make_unique<SessionPortLink>(settings, port, std::move(openers));
        c.openError = link->openError();
        c.link = std::move(link);
        c.port = port;
        c.pinned = true;
        return c;
    }
    // A controller on USB needs no port setting: it is used whenever it is present.
    const bool usbPresent = openers.findUsbDevice && openers.findUsbDevice().device != nullptr;
    if (!CommSettings::readPortPath(&settings).empty() || usbPresent) {
        ControllerConnection c;
        auto link = std::make_unique<CSerialPort>(&settings, std::move(openers));
        // A stored port that is merely absent is looked for again every second, silently.
        if (SerialErrors::isPermissionDenied(link->openError()))
            c.openError = link->openError();
        c.link = std::move(link);
        return c;
    }
    return simulated(DefaultSimulator);
}
