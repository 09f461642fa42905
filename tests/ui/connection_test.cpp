// Choosing the controller link while the program runs, against two torquill-sim terminals and
// the built-in virtual controller: Communication Setup's port list, Find Controller, switching
// between the built-in controller and a terminal and back, NONE, a port that vanishes and
// returns, a USB controller plugged in and out, and the machine's suspend reaching the live
// engine (through a stand-in and through a logind stand-in on a private D-Bus).

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "comm/commsettings.h"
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
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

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

    LinkOpeners openers() {
        LinkOpeners o = defaultLinkOpeners();
        o.findUsbDevice = [this]() -> std::unique_ptr<HidDevice> {
            if (!plugged)
                return nullptr;
            return simHidDeviceFinder(controller)();
        };
        return o;
    }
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
        // Nothing was chosen: the first port is chosen and stored.
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(CommSettings::readPortPath(&program_->settings), first);
        QCOMPARE(dialog.findButton()->text(), QStringLiteral("&Find Controller"));
        QCOMPARE(dialog.refreshButton()->text(), QStringLiteral("&Refresh Port List"));

        // Help, by its button and by F1.
        watch_.click(QStringLiteral("OK"));
        dialog.helpButton()->click();
        QVERIFY(watch_.seen.last().startsWith(
            QStringLiteral("Help | This list shows all of the serial communication ports")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        watch_.click(QStringLiteral("OK"));
        QTest::keyClick(&dialog, Qt::Key_F1);
        QTRY_COMPARE(watch_.seen.size(), 2);
        QVERIFY(dialog.grab().save(outputPath(QStringLiteral("comselect.png"))));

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

    void findControllerFindsTheTerminalThatAnswers() {
        // Its first byte waits an hour: the line stays quiet, the terminal stays.
        SimProcess silent({"--product", "pid205", "--fault", "stall:*:any:-1:3600000"});
        SimProcess answering({"--product", "pid205", "--speed", "5"});
        QVERIFY(silent.running() && answering.running());
        const QString answeringPath = QString::fromStdString(answering.path());
        const std::vector<SerialPortInfo> ports{{silent.path(), "silent"},
                                                {answering.path(), "answering"}};
        // Opening the dialog chooses the first port, where nothing answers.
        CCOMSelectDlg dialog(program_->settings, program_->frame->controllerLinks(),
                             program_->notifier, program_->frame.get(), [&] { return ports; });
        QCOMPARE(openPort(*monitor_), QString::fromStdString(silent.path()));

        watch_.click(QStringLiteral("OK"));
        dialog.FindController();
        QCOMPARE(watch_.seen.last(),
                 QStringLiteral("Communication Setup Successful! | Found controller on %1.")
                     .arg(answeringPath));
        QCOMPARE(dialog.portList()->currentIndex(), 2);
        QCOMPARE(QString::fromStdString(CommSettings::readPortPath(&program_->settings)),
                 answeringPath);
        QCOMPARE(openPort(*monitor_), answeringPath);
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(program_->frame->statusText().endsWith(QLatin1String(TerminalText)));

        // With the answering terminal gone, nothing is found: back to the port chosen before.
        dialog.SelectPort(1);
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
        // The dialog has chosen the only port: the terminal.
        QCOMPARE(openPort(*monitor_), path);
        QVERIFY(liveDataFlows(*monitor_));
        QVERIFY(!program_->frame->controllerLinks()->usesSimulator());

        // NONE: the built-in controller again, without a message.
        dialog.SelectPort(0);
        QVERIFY(onBuiltInController(*monitor_));
        QVERIFY(program_->frame->controllerLinks()->usesSimulator());
        QCOMPARE(QString::fromStdString(
                     program_->settings.getString("Communication Settings", "COMPortNumber", "")),
                 QStringLiteral("0"));
        QVERIFY(liveDataFlows(*monitor_));

        // A path typed into the list is taken like a listed one.
        dialog.portList()->setEditText(path);
        typeReturn(dialog.portList());
        QCOMPARE(openPort(*monitor_), path);
        QVERIFY(liveDataFlows(*monitor_));

        // A port that cannot be opened is stored anyway, with the reason in a warning.
        watch_.click(QStringLiteral("OK"));
        const QString missing = dir_.filePath(QStringLiteral("no-such-tty"));
        dialog.portList()->setEditText(missing);
        typeReturn(dialog.portList());
        QVERIFY(watch_.seen.last().startsWith(
            QStringLiteral("Communication Port Configuration Error | ")));
        QVERIFY(watch_.seen.last().contains(QStringLiteral("no-such-tty")));
        QCOMPARE(QString::fromStdString(CommSettings::readPortPath(&program_->settings)), missing);
        QVERIFY(QTest::qWaitFor([&] { return monitor_->connected() == 0; }, ConnectMs));

        // Back to the built-in controller through the window's command.
        watch_.script([](QWidget* w) {
            auto* setup = qobject_cast<CCOMSelectDlg*>(w);
            QVERIFY(setup != nullptr);
            setup->SelectPort(0);
            setup->accept();
        });
        program_->frame->commands().communicationSetup->trigger();
        QCOMPARE(watch_.seen.last(), QStringLiteral("COM Port Settings"));
        QVERIFY(onBuiltInController(*monitor_));
        QVERIFY(liveDataFlows(*monitor_));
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
