// Choosing the controller link while the program runs, against two torquill-sim terminals and
// the built-in virtual controller: Communication Setup's port list, Find Controller, switching
// between the built-in controller and a terminal and back, NONE, a port that vanishes and
// returns, a USB controller plugged in and out, and the machine's suspend reaching the live
// engine (through a stand-in and through a logind stand-in on a private D-Bus).

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "base/inifile.h"
#include "comm/commsettings.h"
#include "comm/seriallink.h"
#include "comm/serialport.h"
#include "modalwatch.h"
#include "shell/comselectdlg.h"
#include "shell/controllerlinks.h"
#include "shell/powerevents.h"
#include "simlink.h"
#include "simprocess.h"
#include "simulatedprogram.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ConnectMs = 15000;

const char* TerminalText = "Transmission Simulator connected: Firmware Revision 1.2";

// The path of the serial port the monitor has open; empty for any other link.
QString openPort(CXCU_Monitor& monitor) {
    auto* port = dynamic_cast<CSerialPort*>(&monitor.link());
    return port != nullptr ? QString::fromStdString(port->portPath()) : QString();
}

// What one Return key in the combo box's line edit does. (A key sent to the line edit itself
// is delivered to it a second time through the combo box.)
void typeReturn(QComboBox* box) {
    emit box->lineEdit()->returnPressed();
    emit box->lineEdit()->editingFinished();
}

bool onBuiltInController(CXCU_Monitor& monitor) {
    return dynamic_cast<SimLink*>(&monitor.link()) != nullptr;
}

// Live data flows: the controller is connected and new frames keep arriving (the sample
// counter at the start of the live frame buffer moves on).
bool liveDataFlows(CXCU_Monitor& monitor) {
    if (!QTest::qWaitFor([&] { return monitor.connected() == 1; }, ConnectMs))
        return false;
    const auto first = monitor.live_frames();
    return QTest::qWaitFor(
        [&] {
            const auto now = monitor.live_frames();
            return monitor.connected() == 1 &&
                   !std::equal(now.begin(), now.begin() + 4, first.begin());
        },
        ConnectMs);
}

// A USB controller that a test plugs in and out: the virtual controller as the HID device.
struct FakeUsb {
    std::shared_ptr<VirtualController> controller =
        std::make_shared<VirtualController>(SimProfile::pid205());
    std::atomic<bool> plugged{false};
    // Present, but its node may not be opened (no udev rule lets the user at it).
    std::atomic<bool> denied{false};

    LinkOpeners openers() {
        LinkOpeners o = defaultLinkOpeners();
        o.findUsbDevice = [this]() -> HidSearch {
            if (!plugged)
                return {};
            if (denied)
                return HidSearch::unopened("/dev/hidraw7", EACCES);
            return simHidDeviceFinder(controller)();
        };
        return o;
    }
};

// The bytes of the file at `path`; "<absent>" without one.
QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<absent>");
}

// The text for a serial port the user may not open, as the user reads it.
QString permissionText(const std::string& path) {
    return QStringLiteral("Permission denied opening %1. Your user is not allowed to use this "
                          "port: add it to the 'dialout' group (sudo usermod -aG dialout $USER), "
                          "then log out and in again.")
        .arg(QString::fromStdString(path));
}

// The open of a device the user may not open, as SerialLink reports it.
class DeniedLink : public ByteLink {
public:
    explicit DeniedLink(std::string path) : path_(std::move(path)) {}
    int Open(std::string& errorText, int) override {
        errorText = SerialErrors::openFailed(path_, EACCES);
        return 0;
    }
    void Close() override {}
    int Purge() override { return 0; }
    int Read(char*, int, bool) override { return 0; }
    int ReadChar(char*) override { return 0; }
    int Write(const char*, int) override { return 0; }
    int WriteChar(char) override { return 0; }
    int IsUsbDirect() const override { return 0; }
    bool IsOpen() const override { return false; }

private:
    std::string path_;
};

// A controller terminal the test user may not open. Without root the terminal's mode is
// taken away; root opens anything, so then the port's link is one that is denied.
struct DeniedTerminal {
    DeniedTerminal() {
        if (!terminal.running())
            return;
        path = std::filesystem::canonical(terminal.path()).string();
        if (::geteuid() != 0) {
            if (::chmod(path.c_str(), 0) == 0)
                ready = true;
            return;
        }
        openers.makePortLink = [denied = path](const std::string& port) {
            return port == denied ? std::unique_ptr<ByteLink>(std::make_unique<DeniedLink>(port))
                                  : defaultLinkOpeners().makePortLink(port);
        };
        ready = true;
    }

    SimProcess terminal{{"--product", "pid205"}};
    std::string path;
    LinkOpeners openers = defaultLinkOpeners();
    bool ready = false;
};

// A private message bus (dbus-daemon) for the logind stand-in; not running without the tool.
struct PrivateBus {
    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000))
            return;
        if (daemon.waitForReadyRead(5000))
            address = QString::fromLatin1(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
    QProcess daemon;
    QString address;
};

} // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QDir::setCurrent(dir_.path());
        // Every test starts with fresh settings: no port chosen.
        const QString settings = dir_.filePath(QStringLiteral("T.INI"));
        QFile::remove(settings);
        program_ = std::make_unique<SimulatedProgram>(settings);
        monitor_ = program_->doc->monitor();
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(onBuiltInController(*monitor_));
    }
    void cleanup() {
        program_.reset();
        const QStringList unexpected = watch_.unexpected;
        watch_.unexpected.clear();
        watch_.seen.clear();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }

    void portListOffersNoneFirstThenThePortsByPath() {
        // Ports that do not exist on this machine: nothing is opened here.
        const std::string first = dir_.filePath(QStringLiteral("ttyS0")).toStdString();
        const std::string second = dir_.filePath(QStringLiteral("ttyUSB0")).toStdString();
        const std::vector<SerialPortInfo> ports{{first, ""}, {second, "FT232R USB UART (FTDI)"}};
        CCOMSelectDlg dialog(program_->settings, nullptr, program_->notifier, program_->frame.get(),
                             [&] { return ports; });
        QCOMPARE(dialog.windowTitle(), QStringLiteral("COM Port Settings"));
        QComboBox* list = dialog.portList();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(0), QStringLiteral("NONE <will select later>"));
        QCOMPARE(list->itemText(1), QString::fromStdString(first));
        QCOMPARE(list->itemText(2),
                 QString::fromStdString(second) + QStringLiteral(" <FT232R USB UART (FTDI)>"));
        // Nothing was chosen: NONE stays selected, and nothing is stored.
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(program_->settings.getString("Communication Settings", "COMPortNumber", "unset"),
                 std::string("unset"));
        QCOMPARE(dialog.findButton()->text(), QStringLiteral("&Find Controller"));
        QCOMPARE(dialog.refreshButton()->text(), QStringLiteral("&Refresh Port List"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));

        // Help, by its button and by F1; it names the menu the command is in.
        watch_.click(QStringLiteral("OK"));
        dialog.helpButton()->click();
        QVERIFY(watch_.seen.last().startsWith(
            QStringLiteral("Help | This list shows all of the serial communication ports")));
        QVERIFY(watch_.seen.last().contains(
            QStringLiteral("select \"Communication Setup\" from the \"View\" menu")));
        QVERIFY(program_->frame->commands().viewMenu->actions().contains(
            program_->frame->commands().communicationSetup));
        QCOMPARE(program_->frame->commands().viewMenu->title().remove(QLatin1Char('&')),
                 QStringLiteral("View"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        watch_.click(QStringLiteral("OK"));
        QTest::keyClick(&dialog, Qt::Key_F1);
        QTRY_COMPARE(watch_.seen.size(), 2);
        QVERIFY(dialog.grab().save(outputPath(QStringLiteral("comselect.png"))));

        // A refreshed list keeps the selection; a selected port that went away stays offered.
        list->setCurrentIndex(2);
        dialog.FillPortList();
        QCOMPARE(dialog.selectedPath(), second);
        const std::vector<SerialPortInfo> fewer{{first, ""}};
        CCOMSelectDlg later(program_->settings, nullptr, program_->notifier, program_->frame.get(),
                            [&] { return fewer; });
        later.portList()->setCurrentIndex(1);
        later.accept();
        QCOMPARE(CommSettings::readPortPath(&program_->settings), first);
        CCOMSelectDlg unplugged(program_->settings, nullptr, program_->notifier,
                                program_->frame.get(),
                                [] { return std::vector<SerialPortInfo>{}; });
        QCOMPARE(unplugged.portList()->currentText(),
                 QString::fromStdString(first) + QStringLiteral(" <not present>"));
        QCOMPARE(unplugged.selectedPath(), first);

        // Without any port Find Controller tries nothing and says so.
        CCOMSelectDlg none(program_->settings, program_->frame->controllerLinks(),
                           program_->notifier, program_->frame.get(),
                           [] { return std::vector<SerialPortInfo>{}; });
        QCOMPARE(none.portList()->count(), 1);
        watch_.click(QStringLiteral("OK"));
        none.FindController();
        QCOMPARE(watch_.seen.last(),
                 QStringLiteral("No COM Port Available | No serial ports are installed in your "
                                "PC.  Please install a serial port adapter and try again."));
        QCOMPARE(none.portList()->currentIndex(), 0);
    }

    void findControllerSelectsTheTerminalThatAnswers() {
        // Its first byte waits an hour: the line stays quiet, the terminal stays.
        SimProcess silent({"--product", "pid205", "--fault", "stall:*:any:-1:3600000"});
        SimProcess answering({"--product", "pid205", "--speed", "5"});
        QVERIFY(silent.running() && answering.running());
        const QString answeringPath = QString::fromStdString(answering.path());
        const std::vector<SerialPortInfo> ports{{silent.path(), "silent"},
                                                {answering.path(), "answering"}};
        CCOMSelectDlg dialog(program_->settings, program_->frame->controllerLinks(),
                             program_->notifier, program_->frame.get(), [&] { return ports; });
        QCOMPARE(dialog.portList()->currentIndex(), 0);

        // Find Controller tries the ports on links of their own and selects the one that
        // answers; the link changes on OK.
        watch_.click(QStringLiteral("OK"));
        dialog.FindController();
        QCOMPARE(watch_.seen.last(),
                 QStringLiteral("Communication Setup Successful! | Found controller on %1.")
                     .arg(answeringPath));
        QCOMPARE(dialog.portList()->currentIndex(), 2);
        QVERIFY(onBuiltInController(*monitor_));
        QVERIFY(CommSettings::readPortPath(&program_->settings).empty());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(CommSettings::readPortPath(&program_->settings)),
                 answeringPath);
        QCOMPARE(openPort(*monitor_), answeringPath);
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(program_->frame->statusText().endsWith(QLatin1String(TerminalText)));

        // On the silent terminal nothing is found: the selection stays.
        CCOMSelectDlg choose(program_->settings, program_->frame->controllerLinks(),
                             program_->notifier, program_->frame.get(), [&] { return ports; });
        QCOMPARE(choose.portList()->currentIndex(), 2); // the port in use
        choose.portList()->setCurrentIndex(1);
        choose.accept();
        QCOMPARE(openPort(*monitor_), QString::fromStdString(silent.path()));
        const std::vector<SerialPortInfo> onlySilent{{silent.path(), "silent"}};
        CCOMSelectDlg again(program_->settings, program_->frame->controllerLinks(),
                            program_->notifier, program_->frame.get(), [&] { return onlySilent; });
        watch_.click(QStringLiteral("OK"));
        again.FindController();
        QCOMPARE(watch_.seen.last(), QStringLiteral("No Controller Found | Could not find a "
                                                    "controller on any available serial port."));
        QCOMPARE(again.portList()->currentIndex(), 1);
        QCOMPARE(openPort(*monitor_), QString::fromStdString(silent.path()));
    }

    void switchingToATerminalAndBackKeepsLiveDataFlowing() {
        SimProcess terminal({"--product", "pid205", "--speed", "5"});
        QVERIFY(terminal.running());
        const QString path = QString::fromStdString(terminal.path());
        CCOMSelectDlg dialog(program_->settings, program_->frame->controllerLinks(),
                             program_->notifier, program_->frame.get(), [&] {
                                 return std::vector<SerialPortInfo>{{terminal.path(), ""}};
                             });
        dialog.portList()->setCurrentIndex(1);
        QVERIFY(onBuiltInController(*monitor_)); // a selection alone changes nothing
        dialog.accept();
        QCOMPARE(openPort(*monitor_), path);
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(!program_->frame->controllerLinks()->usesSimulator());

        // NONE: the built-in controller again, without a message.
        dialog.portList()->setCurrentIndex(0);
        dialog.accept();
        QVERIFY(onBuiltInController(*monitor_));
        QVERIFY(program_->frame->controllerLinks()->usesSimulator());
        QCOMPARE(QString::fromStdString(
                     program_->settings.getString("Communication Settings", "COMPortNumber", "")),
                 QStringLiteral("0"));
        QVERIFY(liveDataFlows(*monitor_));

        // A path typed into the list is taken like a listed one.
        dialog.portList()->setEditText(path);
        typeReturn(dialog.portList());
        QCOMPARE(dialog.selectedPath(), terminal.path());
        dialog.accept();
        QCOMPARE(openPort(*monitor_), path);
        QVERIFY(liveDataFlows(*monitor_));

        // A port that cannot be opened is refused with the reason, the link and the settings
        // as they were; a second OK takes it all the same.
        const QString missing = dir_.filePath(QStringLiteral("no-such-tty"));
        dialog.portList()->setEditText(missing);
        typeReturn(dialog.portList());
        watch_.click(QStringLiteral("OK"));
        dialog.accept();
        QVERIFY(watch_.seen.last().startsWith(
            QStringLiteral("Communication Port Configuration Error | Could not open serial port ")
                .append(missing)));
        QVERIFY(watch_.seen.last().endsWith(
            QStringLiteral("Press OK again to choose this port all the same.")));
        QCOMPARE(QString::fromStdString(CommSettings::readPortPath(&program_->settings)), path);
        QCOMPARE(openPort(*monitor_), path);
        dialog.accept();
        QCOMPARE(QString::fromStdString(CommSettings::readPortPath(&program_->settings)), missing);
        QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 0; }, ConnectMs));

        // Back to the built-in controller through the window's command.
        watch_.script([](QWidget* w) {
            auto* setup = qobject_cast<CCOMSelectDlg*>(w);
            QVERIFY(setup != nullptr);
            setup->portList()->setCurrentIndex(0);
            setup->okButton()->click();
        });
        program_->frame->commands().communicationSetup->trigger();
        QCOMPARE(watch_.seen.last(), QStringLiteral("COM Port Settings"));
        QVERIFY(onBuiltInController(*monitor_));
        QVERIFY(liveDataFlows(*monitor_));
    }

    // The program started on a terminal, given for the session (--port) or stored: opening
    // Communication Setup shows that port, and leaving it by Cancel or the window's close
    // button, even after choosing another port, leaves link and settings as they were; OK on
    // the port in use stores it and keeps the link.
    void communicationSetupChangesNothingUntilOk() {
        SimProcess terminal({"--product", "pid205", "--speed", "5"});
        QVERIFY(terminal.running());
        const std::string path = terminal.path();
        const std::string other = dir_.filePath(QStringLiteral("ttyS0")).toStdString();
        const QString settingsPath = dir_.filePath(QStringLiteral("START.INI"));
        for (const bool session : {true, false}) {
            QFile::remove(settingsPath);
            if (!session) {
                IniFile stored(settingsPath.toStdString());
                QVERIFY(CommSettings::writePortPath(stored, path));
            }
            program_.reset();
            program_ = std::make_unique<SimulatedProgram>(
                settingsPath, [&](const SettingsStore& settings) {
                    return ControllerConnection::open(settings, session ? path : "", "");
                });
            monitor_ = program_->doc->monitor();
            QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 1; }, ConnectMs));
            const ByteLink* link = &monitor_->link();
            program_->frame->SetPortLister([&] {
                return std::vector<SerialPortInfo>{{other, "Serial port"}};
            });
            const std::string storedBefore =
                program_->settings.getString("Communication Settings", "COMPortNumber", "unset");
            const QByteArray fileBefore = fileContents(settingsPath);

            const std::function<void(CCOMSelectDlg*)> leaves[] = {
                [](CCOMSelectDlg* d) { d->cancelButton()->click(); },
                [](CCOMSelectDlg* d) { d->close(); },
                [](CCOMSelectDlg* d) {
                    d->portList()->setCurrentIndex(d->portList()->findData(QString()));
                    d->cancelButton()->click();
                },
                [&](CCOMSelectDlg* d) {
                    d->portList()->setCurrentIndex(
                        d->portList()->findData(QString::fromStdString(other)));
                    d->close();
                },
            };
            for (const auto& leave : leaves) {
                watch_.script([&](QWidget* w) {
                    auto* setup = qobject_cast<CCOMSelectDlg*>(w);
                    QVERIFY(setup != nullptr);
                    QCOMPARE(setup->selectedPath(), path);
                    QVERIFY(&monitor_->link() == link);
                    leave(setup);
                });
                program_->frame->OnCommunicationSetup();
                QCOMPARE(watch_.seen.last(), QStringLiteral("COM Port Settings"));
                QVERIFY(&monitor_->link() == link);
                QCOMPARE(program_->settings.getString("Communication Settings", "COMPortNumber",
                                                      "unset"),
                         storedBefore);
                QCOMPARE(fileContents(settingsPath), fileBefore);
            }
            QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 1; }, ConnectMs));

            watch_.script([](QWidget* w) { qobject_cast<CCOMSelectDlg*>(w)->okButton()->click(); });
            program_->frame->OnCommunicationSetup();
            QCOMPARE(CommSettings::readPortPath(&program_->settings), path);
            QVERIFY(&monitor_->link() == link);
            QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 1; }, ConnectMs));
        }
    }

    void aPortThatVanishesAndReturnsIsFoundAgain() {
        // The port is reached through a link, as a udev rule names an adapter; the terminal
        // behind it goes away (its program ends) and a new one takes its place.
        const QString port = dir_.filePath(QStringLiteral("ttyController"));
        auto terminal = std::make_unique<SimProcess>(
            std::vector<std::string>{"--product", "pid205", "--speed", "5"});
        QVERIFY(QFile::link(QString::fromStdString(terminal->path()), port));
        std::string error;
        QCOMPARE(program_->frame->controllerLinks()->usePort(port.toStdString(), error), 1);
        QVERIFY(liveDataFlows(*monitor_));

        terminal.reset();
        QVERIFY(QFile::remove(port));
        QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 0; }, ConnectMs));
        QTRY_COMPARE_WITH_TIMEOUT(program_->frame->statusText(),
                                  QStringLiteral("Controller Disconnected"), ConnectMs);
        QTest::qWait(1500); // reconnection attempts meanwhile find nothing
        QCOMPARE(monitor_->connected(), 0);

        terminal = std::make_unique<SimProcess>(
            std::vector<std::string>{"--product", "pid205", "--speed", "5"});
        QVERIFY(QFile::link(QString::fromStdString(terminal->path()), port));
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(program_->frame->statusText().endsWith(QLatin1String(TerminalText)));
        QVERIFY(!onBuiltInController(*monitor_));
    }

    void aUsbControllerTakesOverWhileNoPortIsChosenAndLeavesAgain() {
        FakeUsb usb;
        program_->frame->SetControllerLinks(std::make_unique<ControllerLinks>(
            *monitor_, program_->settings, program_->connection, usb.openers()));
        usb.plugged = true;
        QVERIFY(QTest::qWaitFor([&] { return monitor_->link().IsUsbDirect() != 0; }, ConnectMs));
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(usb.controller->streaming());

        // Communication Setup says that the port choice has no effect. (No serial port is
        // listed: the lowest one would be chosen and stored.)
        program_->frame->SetPortLister([] { return std::vector<SerialPortInfo>{}; });
        watch_.click(QStringLiteral("OK"));
        watch_.script([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
        program_->frame->OnCommunicationSetup();
        QCOMPARE(watch_.seen.size(), 2);
        QCOMPARE(watch_.seen[0], QStringLiteral("USB Direct Connection Detected: | %1")
                                     .arg(QLatin1String(CCOMSelectDlg::UsbDirectText)));
        QCOMPARE(watch_.seen[1], QStringLiteral("COM Port Settings"));

        // Unplugged: the built-in controller stands in again.
        usb.plugged = false;
        usb.controller->arm(SimFault::unplug(0, SimPhase::Any, -1));
        QVERIFY(QTest::qWaitFor([&] { return onBuiltInController(*monitor_); }, ConnectMs));
        QVERIFY(liveDataFlows(*monitor_));
    }

    // A terminal the user may not open is told as such, with how to allow it, wherever the
    // program opens it: Communication Setup's OK, Find Controller, and --port at start-up.
    void aPortTheUserMayNotOpenIsToldWithTheRemedy() {
        DeniedTerminal denied;
        QVERIFY(denied.ready);
        const QString expected = permissionText(denied.path);
        program_->frame->SetControllerLinks(std::make_unique<ControllerLinks>(
            *monitor_, program_->settings, program_->connection, denied.openers));
        CCOMSelectDlg dialog(program_->settings, program_->frame->controllerLinks(),
                             program_->notifier, program_->frame.get(), [&] {
                                 return std::vector<SerialPortInfo>{{denied.path, ""}};
                             });
        dialog.portList()->setCurrentIndex(1);
        watch_.click(QStringLiteral("OK"));
        dialog.accept();
        QCOMPARE(watch_.seen.last(),
                 QStringLiteral("Communication Port Configuration Error | ") + expected +
                     QStringLiteral("\n\nPress OK again to choose this port all the same."));
        QVERIFY(onBuiltInController(*monitor_));
        QVERIFY(CommSettings::readPortPath(&program_->settings).empty());

        watch_.click(QStringLiteral("OK"));
        dialog.FindController();
        QCOMPARE(watch_.seen.last(), QStringLiteral("No Controller Found | Could not find a "
                                                    "controller on any available serial "
                                                    "port.\n\n") +
                                         expected);

        const ControllerConnection started =
            ControllerConnection::open(program_->settings, denied.path, "", denied.openers);
        QCOMPARE(QString::fromStdString(started.openError), expected);
        watch_.click(QStringLiteral("OK"));
        started.reportOpenError(program_->notifier);
        QCOMPARE(watch_.seen.last(),
                 QStringLiteral("Communication Port Configuration Error | ") + expected);
        // A stored port that is merely absent is retried silently; one the user may not open
        // is told at start-up too.
        IniFile stored(dir_.filePath(QStringLiteral("STORED.INI")).toStdString());
        QVERIFY(CommSettings::writePortPath(stored, denied.path));
        QCOMPARE(QString::fromStdString(
                     ControllerConnection::open(stored, "", "", denied.openers).openError),
                 expected);
        QVERIFY(CommSettings::writePortPath(stored, dir_.filePath("gone").toStdString()));
        QVERIFY(ControllerConnection::open(stored, "", "", denied.openers).openError.empty());
    }

    // A USB controller that is present but may not be opened is told of, once per plug, while
    // the built-in controller stands in.
    void aUsbControllerThatMayNotBeOpenedIsToldOfOnce() {
        FakeUsb usb;
        usb.denied = true;
        ControllerLinks links(*monitor_, program_->settings, program_->connection, usb.openers());
        usb.plugged = true;
        QVERIFY(!links.followUsb());
        const std::string told = links.takeUsbProblem();
        QCOMPARE(QString::fromStdString(told),
                 QStringLiteral("A controller is connected by USB (/dev/hidraw7), but your user "
                                "is not allowed to open it. The udev rule that comes with "
                                "Torquill (70-torquill.rules) allows it: make sure that it is in "
                                "/etc/udev/rules.d/ or /usr/lib/udev/rules.d/, reload the rules "
                                "(sudo udevadm control --reload-rules && sudo udevadm trigger), "
                                "then unplug the controller and plug it in again."));
        links.followUsb();
        QVERIFY(links.takeUsbProblem().empty()); // told once
        usb.plugged = false;
        links.followUsb();
        usb.plugged = true;
        links.followUsb();
        QCOMPARE(links.takeUsbProblem(), told); // plugged in again: told again
        QVERIFY(onBuiltInController(*monitor_));

        // The window shows it.
        program_->frame->SetControllerLinks(std::make_unique<ControllerLinks>(
            *monitor_, program_->settings, program_->connection, usb.openers()));
        watch_.click(QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!watch_.seen.isEmpty(), ConnectMs);
        QCOMPARE(watch_.seen.last(),
                 QStringLiteral("USB Controller Not Accessible | ") + QString::fromStdString(told));
        QVERIFY(onBuiltInController(*monitor_));
        QVERIFY(liveDataFlows(*monitor_));
    }

    void suspendClosesTheLinkAndTheWakeUpFindsTheControllerAgain() {
        auto* power = new PowerEvents;
        program_->frame->SetPowerEvents(power);
        emit power->powerBroadcast(1); // other power events change nothing
        QVERIFY(monitor_->link().IsOpen());
        emit power->powerBroadcast(PowerEvents::Suspend);
        QVERIFY(!monitor_->link().IsOpen());
        QVERIFY(!monitor_->stream_reader_running());
        QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 0; }, ConnectMs));
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(monitor_->link().IsOpen());
    }

    void logindsPrepareForSleepOnTheBusReachesTheLiveEngine() {
        PrivateBus bus;
        if (bus.address.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QDBusConnection listener =
            QDBusConnection::connectToBus(bus.address, QStringLiteral("torquill-listener"));
        QDBusConnection logind =
            QDBusConnection::connectToBus(bus.address, QStringLiteral("logind-stand-in"));
        QVERIFY(listener.isConnected() && logind.isConnected());
        QVERIFY(logind.registerService(QLatin1String(LogindPowerEvents::Service)));
        auto* events = new LogindPowerEvents(nullptr, listener);
        QVERIFY(events->listening());
        program_->frame->SetPowerEvents(events);
        QSignalSpy suspended(events, &PowerEvents::powerBroadcast);

        // The signal as logind sends it before the machine sleeps (sent again until the
        // listener has learnt who owns logind's name).
        QDBusMessage signal = QDBusMessage::createSignal(
            QLatin1String(LogindPowerEvents::Path), QLatin1String(LogindPowerEvents::Interface),
            QStringLiteral("PrepareForSleep"));
        signal << true;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (suspended.isEmpty())
                    logind.send(signal);
                return !suspended.isEmpty();
            },
            10000));
        QCOMPARE(suspended.first().first().toInt(), PowerEvents::Suspend);
        QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 0; }, ConnectMs));
        QVERIFY(liveDataFlows(*monitor_));

        program_->frame->SetPowerEvents(nullptr);
        QDBusConnection::disconnectFromBus(QStringLiteral("torquill-listener"));
        QDBusConnection::disconnectFromBus(QStringLiteral("logind-stand-in"));
    }

private:
    QTemporaryDir dir_;
    ModalWatch watch_;
    std::unique_ptr<SimulatedProgram> program_;
    CXCU_Monitor* monitor_ = nullptr;
};

QTEST_MAIN(ConnectionTest)
#include "connection_test.moc"
