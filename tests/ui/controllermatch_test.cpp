// The program with a real controller on a pseudo-terminal (torquill-sim --pty) or the built-in
// one: a calibration for another product is never written and its values are never shown, the
// sequences that used to raise endless message boxes raise a bounded, known few, a fresh
// serial session stays connected, and an untouched calibration follows the controller.
#include "virtualcontroller.h"

#include "comm/seriallink.h"
#include "document/controllermatch.h"
#include "live/dashboard.h"
#include "live/dashboarddisplay.h"
#include "modalwatch.h"
#include "shell/mainframecommands.h"
#include "simprocess.h"
#include "simulatedprogram.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int ConnectMs = 8000;

QString sample(const char* name) {
    return QStringLiteral(TORQUILL_APP_DIR "/samples/") + QLatin1String(name);
}

std::function<ControllerConnection(const SettingsStore&)> onPort(const std::string& path) {
    return [path](const SettingsStore& settings) {
        return ControllerConnection::open(settings, path, "");
    };
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool connectedTo(SimulatedProgram& p, const char* product) {
    return p.doc->monitor()->connected() == 1 &&
           p.frame->statusText().startsWith(QLatin1String(product));
}

// Answers the table dialog with its first table ("Table 1", or the master configuration).
void clickFirstTable(QWidget* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().startsWith(QLatin1String("Table"))) {
            b->click();
            return;
        }
    dialog->close();
}

// The boxes seen, each cut to its caption.
QStringList captions(const ModalWatch& watch) {
    QStringList list;
    for (const QString& seen : watch.seen)
        list << seen.section(QStringLiteral(" | "), 0, 0);
    return list;
}

} // namespace

class ControllerMatchTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }

    // Another product's calibration on a pid205 terminal: its values are withheld with the
    // reason, Write Calibration says why instead of asking for a table, and the controller's
    // tables are byte for byte what an untouched controller holds.
    void anotherProductsCalibrationIsNeverWrittenNorDecoded() {
        const QString dumped = dir_.filePath(QStringLiteral("dumped"));
        const QString fresh = dir_.filePath(QStringLiteral("fresh"));
        QVERIFY(QDir().mkpath(dumped) && QDir().mkpath(fresh));
        {
            SimProcess sim({"--product", "pid205", "--dump-tables", dumped.toStdString()});
            QVERIFY(sim.running());
            ModalWatch watch;
            SimulatedProgram p(dir_.filePath(QStringLiteral("a.ini")), onPort(sim.path()));
            QVERIFY(QTest::qWaitFor([&] { return connectedTo(p, "Norvane TCU-205"); }, ConnectMs));
            watch.click(QStringLiteral("OK"));
            QVERIFY(p.frame->OpenDocumentFile(sample("SixSpeed_RWD.gdc")));
            const QString withheld = QString::fromLatin1(ControllerMatch::LiveWithheldText);
            QVERIFY(QTest::qWaitFor([&] { return p.frame->statusText().endsWith(withheld); },
                                    ConnectMs));
            CDashboard& dashboard = *p.frame->dashboard();
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return dashboard.caption() == QLatin1String(ControllerMatch::DashboardCaption);
                },
                ConnectMs));
            const std::vector<DashboardDisplay*> displays = p.displays();
            QVERIFY(!displays.empty());
            for (const DashboardDisplay* d : displays) {
                QCOMPARE(d->valueText(), QStringLiteral("--"));
                QVERIFY(!d->isEnabled());
            }
            p.frame->UpdateCommandUI();
            QVERIFY(!p.frame->commands().startDataLog->isEnabled());
            QVERIFY(p.frame->grab().save(outputPath(QStringLiteral("foreign-calibration.png"))));

            watch.click(QStringLiteral("OK"));
            p.frame->OnWriteCalibration();
            QCOMPARE(captions(watch), (QStringList{"Incompatible Controller Version",
                                                   ControllerMatch::WriteRefusedCaption}));
            QCOMPARE(watch.seen.last().section(QStringLiteral(" | "), 1),
                     QStringLiteral("Nothing was written. This calibration was made for the "
                                    "Norvane TCU-6 (6-Speed RWD), but the connected controller "
                                    "is the Norvane TCU-205 (product 205, firmware 1.2). Read "
                                    "the calibration from this controller (File > Read "
                                    "Calibration from Controller), or open a calibration made "
                                    "for it."));
            QVERIFY(watch.unexpected.isEmpty());
        }
        {
            SimProcess untouched({"--product", "pid205", "--dump-tables", fresh.toStdString()});
            QVERIFY(untouched.running());
        }
        const QStringList tables = QDir(fresh).entryList(QDir::Files);
        QVERIFY(tables.contains(QStringLiteral("table1.bin")));
        for (const QString& table : tables)
            QVERIFY2(readAll(dumped + '/' + table) == readAll(fresh + '/' + table),
                     qPrintable(table));
    }

    // The sequence that used to end in boxes captioned ShiftSpeedLimit and TireDiameter without
    // end: the six-speed calibration on the built-in controller, then the controller's own, then
    // Read Calibration from Controller. Every box is one the user expects, each once.
    void theWayBackToTheControllersOwnCalibrationIsQuiet() {
        ModalWatch watch;
        SimulatedProgram p(dir_.filePath(QStringLiteral("b.ini")));
        QVERIFY(QTest::qWaitFor([&] { return connectedTo(p, "Norvane TCU-205"); }, ConnectMs));
        watch.click(QStringLiteral("OK"));
        QVERIFY(p.frame->OpenDocumentFile(sample("SixSpeed_RWD.gdc")));
        QVERIFY(QTest::qWaitFor([&] { return p.doc->ControllerMismatch(); }, ConnectMs));

        QVERIFY(p.frame->OpenDocumentFile(sample("TransSim_Demo.gdc")));
        QVERIFY(QTest::qWaitFor([&] { return p.dashboardFilled(); }, ConnectMs));
        QVERIFY(!p.doc->ControllerMismatch());

        watch.click(QStringLiteral("Table 1"));
        p.notifier.setResultLifetime(300);
        p.frame->OnReadCalibration();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return connectedTo(p, "Norvane TCU-205") && p.dashboardFilled() &&
                       !p.doc->monitor()->held();
            },
            ConnectMs));
        QVERIFY2(captions(watch) == (QStringList{"Incompatible Controller Version",
                                                 "Select Table to Read Calibration from:"}),
                 qPrintable(watch.seen.join('\n')));
        QVERIFY2(watch.unexpected.isEmpty(), qPrintable(watch.unexpected.join('\n')));
    }

    // Another product's calibration on the built-in controller shows only the incompatibility
    // (no definition errors of the previous definition); switched to a pid4 terminal, whose
    // product it is, it follows without a box storm and shows live data.
    void aTruckCalibrationOnTheWrongControllerAndThenTheRightOne() {
        ModalWatch watch;
        SimulatedProgram p(dir_.filePath(QStringLiteral("c.ini")));
        QVERIFY(QTest::qWaitFor([&] { return connectedTo(p, "Norvane TCU-205"); }, ConnectMs));
        watch.click(QStringLiteral("OK"));
        QVERIFY(p.frame->OpenDocumentFile(sample("Truck_4L80E.gdc")));
        QVERIFY(QTest::qWaitFor([&] { return p.doc->ControllerMismatch(); }, ConnectMs));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return p.frame->dashboard()->caption() ==
                       QLatin1String(ControllerMatch::DashboardCaption);
            },
            ConnectMs));
        QCOMPARE(captions(watch), QStringList{"Incompatible Controller Version"});

        SimProcess sim4({"--product", "pid4"});
        QVERIFY(sim4.running());
        watch.click(QStringLiteral("OK")); // "Controller or Software Revision Change", if shown
        std::string error;
        QCOMPARE(p.doc->monitor()->replace_link(std::make_unique<SerialLink>(sim4.path()), error),
                 1);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return connectedTo(p, "Norvane TCU-4") && !p.doc->ControllerMismatch() &&
                       p.dashboardFilled();
            },
            ConnectMs));
        const QStringList seen = captions(watch);
        QVERIFY2(seen.size() <= 2, qPrintable(watch.seen.join('\n')));
        for (const QString& caption : seen)
            QVERIFY2(caption == QLatin1String("Incompatible Controller Version") ||
                         caption == QLatin1String("Controller or Software Revision Change"),
                     qPrintable(caption));
        QVERIFY2(watch.unexpected.isEmpty(), qPrintable(watch.unexpected.join('\n')));
    }

    // `--port` to a fresh terminal with fresh settings: connected within seconds and never
    // dropped; the generic calibration says how to get live data, and reading the
    // controller's calibration brings it.
    void aFreshSerialSessionIsSteady_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("name");
        QTest::newRow("pid205") << "pid205"
                                << "Norvane TCU-205";
        QTest::newRow("pid6") << "pid6"
                              << "Norvane TCU-6";
    }
    void aFreshSerialSessionIsSteady() {
        QFETCH(QString, product);
        QFETCH(QString, name);
        SimProcess sim({"--product", product.toStdString()});
        QVERIFY(sim.running());
        ModalWatch watch;
        SimulatedProgram p(dir_.filePath(product + QStringLiteral(".ini")), onPort(sim.path()));
        QStringList states;
        const auto connectedAndSteady = [&](const auto& done) {
            const QString now = p.frame->statusText();
            if (states.isEmpty() || states.last() != now)
                states << now;
            return done();
        };
        const QByteArray productName = name.toLatin1();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return connectedAndSteady([&] {
                    return connectedTo(p, productName.constData()) &&
                           p.frame->dashboard()->caption() ==
                               QLatin1String(CDashboard::NoTransmissionTypeCaption);
                });
            },
            ConnectMs));
        watch.script(clickFirstTable);
        p.frame->OnReadCalibration();
        QVERIFY(QTest::qWaitFor(
            [&] { return connectedAndSteady([&] { return p.dashboardFilled(); }); }, ConnectMs));
        const auto connectedAt = std::find_if(states.begin(), states.end(),
                                              [&](const QString& s) { return s.startsWith(name); });
        QVERIFY(connectedAt != states.end());
        QVERIFY2(std::none_of(connectedAt, states.end(),
                              [](const QString& s) {
                                  return s == QLatin1String("Controller Disconnected");
                              }),
                 qPrintable(states.join('\n')));
    }

    // A new, untouched calibration becomes the generic one of whatever controller answers,
    // there and back, and the controller the program left answers identification correctly.
    void anUntouchedCalibrationFollowsTheController() {
        SimProcess sim205({"--product", "pid205"});
        SimProcess sim4({"--product", "pid4"});
        QVERIFY(sim205.running() && sim4.running());
        {
            ModalWatch watch;
            SimulatedProgram p(dir_.filePath(QStringLiteral("e.ini")), onPort(sim205.path()));
            QVERIFY(QTest::qWaitFor([&] { return connectedTo(p, "Norvane TCU-205"); }, ConnectMs));
            std::string error;
            for (const SimProcess* next : {&sim4, &sim205}) {
                QCOMPARE(p.doc->monitor()->replace_link(std::make_unique<SerialLink>(next->path()),
                                                        error),
                         1);
                const char* name = next == &sim4 ? "Norvane TCU-4" : "Norvane TCU-205";
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        return connectedTo(p, name) &&
                               p.doc->identity().prodName.rfind(name, 0) == 0 &&
                               p.frame->dashboard()->caption() ==
                                   QLatin1String(CDashboard::NoTransmissionTypeCaption);
                    },
                    ConnectMs));
                QVERIFY(!p.doc->IsModified());
            }
            QVERIFY2(watch.seen.isEmpty(), qPrintable(watch.seen.join('\n')));
        }
        // The pid4 terminal the program talked to and left.
        auto link = std::make_unique<SerialLink>(sim4.path());
        std::string error;
        QCOMPARE(link->Open(error, 9600), 1);
        CXCU_Monitor monitor(std::move(link), nullptr);
        std::uint16_t productMajor = 0, productMinor = 0, firmware = 0, firmwareMinor = 0;
        QVERIFY(monitor.read_identity(&productMajor, &productMinor, &firmware, &firmwareMinor) !=
                0);
        QCOMPARE(productMajor, std::uint16_t(4));
        QCOMPARE(firmware, std::uint16_t(5));
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(ControllerMatchTest)
#include "controllermatch_test.moc"
