// What the program decides before its window opens: the command line, the second-instance
// warning, the controller connection and the recent file list.

// Before any Qt header: the virtual controller has a member named like Qt's "emit" keyword.
#include "simlink.h"

#include "base/inifile.h"
#include "comm/commsettings.h"
#include "shell/controllerconnection.h"
#include "shell/instanceguard.h"
#include "shell/recentfilelist.h"
#include "shell/startupoptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks the startup pieces directly, without building the main window. Each slot makes its own
// objects and shares no state with the others, so their order does not matter; slots that need
// files put them in a QTemporaryDir that goes with the slot. Where a value must outlast its owner,
// an inner block ends the first object and a later one looks at what is left on disk.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs commandLine once per row. The column names must match the strings used by
    // QFETCH and QTEST there. Rows with valid = false leave the last three columns blank, because
    // commandLine returns before comparing them.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("sim");
        QTest::addColumn<QString>("calibration");
        QTest::newRow("nothing") << QStringList{} << true << ""
                                 << ""
                                 << "";
        QTest::newRow("port and file")
            << QStringList{"--port", "/dev/pts/7", "truck.gdc"} << true << "/dev/pts/7"
            << ""
            << "truck.gdc";
        // The file comes first here, so options must still be recognised after a plain argument.
        QTest::newRow("simulator after the file")
            << QStringList{"truck.gdc", "--sim", "pid6"} << true << ""
            << "pid6"
            << "truck.gdc";
        QTest::newRow("unknown simulator") << QStringList{"--sim", "pid9"} << false << ""
                                           << ""
                                           << "";
        // The two options ask for different connections, so the pair is refused instead of one
        // winning silently.
        QTest::newRow("port and simulator")
            << QStringList{"--port", "/dev/ttyUSB0", "--sim", "pid4"} << false << ""
            << ""
            << "";
        QTest::newRow("two files") << QStringList{"a.gdc", "b.gdc"} << false << ""
                                   << ""
                                   << "";
        QTest::newRow("unknown option") << QStringList{"--speed", "3"} << false << ""
                                        << ""
                                        << "";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        // parse() expects the program's name in front, so the "nothing" row passes a list of one
        // entry.
        arguments.prepend(QStringLiteral("torquill"));
        StartupOptions options;
        QString error;
        QCOMPARE(StartupOptions::parse(arguments, options, error), valid);
        // The error text must be empty exactly when parse() succeeds: a refusal without a reason
        // fails here too.
        QCOMPARE(error.isEmpty(), valid);
        if (!valid)
            return;
        QTEST(options.port, "port");
        QTEST(options.sim, "sim");
        QTEST(options.calibration, "calibration");
    }

    void appDirAndSettingsOptions() {
        StartupOptions options;
        QString error;
        QVERIFY(StartupOptions::parse(
            {"torquill", "--app-dir", "/opt/t", "--settings", "/tmp/T.INI"}, options, error));
        QCOMPARE(options.appDir, QStringLiteral("/opt/t"));
        QCOMPARE(options.settingsFile, QStringLiteral("/tmp/T.INI"));
    }

    void secondInstanceIsNoticed() {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("torquill.lock"));
        {
            // A file left by an instance that ended (or was killed) holds no lock.
            QFile left(lock);
            // The block closes the file, which writes out its buffered text, before the first
            // guard looks at the path.
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("4242\ntorquill\n");
        }
        {
            // Both guards live in this one process, so the lock must also tell apart two holders
            // within a process. The second has to be built while the first still exists.
            InstanceGuard first(lock);
            QVERIFY(!first.anotherInstanceRuns());
            InstanceGuard second(lock);
            QVERIFY(second.anotherInstanceRuns());
        }
        // The first one's end frees it.
        QVERIFY(!InstanceGuard(lock).anotherInstanceRuns());
        // The advice fits the system the program runs on.
        const QString text = QString::fromLatin1(InstanceGuard::RunningText);
        QVERIFY(text.endsWith(QStringLiteral("try restarting the computer.")));
        QVERIFY(!text.contains(QStringLiteral("Windows")));
    }

    // The second argument of open() is the session's port, the third the simulator's name; an
    // empty string means not given. A set simulator pointer marks an in-process controller, a null
    // one a real port.
    void connectionChoice() {
        QTemporaryDir dir;
        IniFile settings(dir.filePath(QStringLiteral("T.INI")).toStdString());
        // No port chosen: the Transmission Simulator in-process.
        ControllerConnection c = ControllerConnection::open(settings, "", "");
        QVERIFY(c.simulator != nullptr);
        QCOMPARE(c.simulator->profile().productMajor, 205);
        QVERIFY(dynamic_cast<SimLink*>(c.link.get()) != nullptr);

        c = ControllerConnection::open(settings, "", "pid4");
        QCOMPARE(c.simulator->profile().productMajor, 4);

        // A port chosen in the settings, or given for the session, is a real port.
        CommSettings::writePortPath(settings,
                                    dir.filePath(QStringLiteral("no-such-tty")).toStdString());
        // The same call as the first one, with a different outcome only because the settings now
        // hold a port.
        c = ControllerConnection::open(settings, "", "");
        QVERIFY(c.simulator == nullptr);
        std::string error;
        // Open() returns 0 on failure. The path does not exist in the new directory, so the error
        // text shows which port was tried.
        QCOMPARE(c.link->Open(error, 9600), 0);
        QVERIFY(QString::fromStdString(error).contains(QStringLiteral("no-such-tty")));

        c = ControllerConnection::open(settings, "/dev/null-port", "");
        QVERIFY(c.simulator == nullptr);
        QCOMPARE(c.link->Open(error, 9600), 0);
        QVERIFY(QString::fromStdString(error).contains(QStringLiteral("null-port")));
        // The session's port does not replace the stored one.
        QCOMPARE(QString::fromStdString(CommSettings::readPortPath(&settings)),
                 dir.filePath(QStringLiteral("no-such-tty")));
    }

    void recentFilesKeepFiveNewestFirst() {
        QTemporaryDir dir;
        const std::string ini = dir.filePath(QStringLiteral("T.INI")).toStdString();
        {
            IniFile settings(ini);
            RecentFileList list(settings);
            for (int i = 1; i <= 6; ++i)
                list.add("/cal/" + std::to_string(i) + ".gdc");
            // After six adds the list is 6, 5, 4, 3, 2. Adding 3 again moves it to the front
            // instead of doubling it: 3, 6, 5, 4, 2. Removing 5 leaves 3, 6, 4, 2.
            list.add("/cal/3.gdc");
            list.remove("/cal/5.gdc");
        }
        // A new store and list read the file again, so the order checked is the saved one.
        IniFile settings(ini);
        RecentFileList list(settings);
        const std::vector<std::string> expected{"/cal/3.gdc", "/cal/6.gdc", "/cal/4.gdc",
                                                "/cal/2.gdc"};
        QCOMPARE(list.files(), expected);
        QCOMPARE(QString::fromStdString(settings.getString("Recent File List", "File1", "")),
                 QStringLiteral("/cal/3.gdc"));
        // The default "x" tells a blank entry from a missing one: with four files left, File5 must
        // be stored as empty.
        QCOMPARE(QString::fromStdString(settings.getString("Recent File List", "File5", "x")),
                 QString());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
