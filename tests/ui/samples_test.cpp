// A new user's first steps: each shipped sample calibration opened while its product's
// virtual controller is connected shows no message at all, and stays with its product's
// definition; the former program's calibration shows only its one notice. Screenshots go to
// <build>/test-output/ui/.

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "document/gdxdoc.h"
#include "modalwatch.h"
#include "simulatedprogram.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound in milliseconds, not a fixed delay: qWaitFor returns as soon as its condition holds,
// so only a failing wait takes the full five seconds.
constexpr int ConnectMs = 5000;

// The directory macro must expand to a string literal, because it is joined to "/samples/" at
// compile time.
QString sample(const char* name) {
    return QStringLiteral(TORQUILL_APP_DIR "/samples/") + QLatin1String(name);
}

} // namespace

// Each test declares the directory, then the watch, then the program. The watch is thus polling
// before the program can open a box, and destruction runs in reverse, so the program ends before
// the directory holding its INI file is removed.
class SamplesTest : public QObject {
    Q_OBJECT

private slots:
    void eachSampleOpensQuietlyWithItsProductConnected_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("status");
        QTest::newRow("pid4") << "pid4" << sample("Truck_4L80E.gdc") << "4L80E.def"
                              << "Norvane TCU-4 connected: Product Version 4.3, Firmware "
                                 "Revision 5.1";
        QTest::newRow("pid6") << "pid6" << sample("SixSpeed_RWD.gdc") << "6SpeedRWD.def"
                              << "Norvane TCU-6 connected: Product Version 6.2, Firmware "
                                 "Revision 3.4";
        QTest::newRow("pid205") << "pid205" << sample("TransSim_Demo.gdc") << "TransSim.def"
                                << "Norvane TCU-205 Transmission Simulator connected: Firmware "
                                   "Revision 1.2";
    }
    void eachSampleOpensQuietlyWithItsProductConnected() {
        QFETCH(QString, product);
        QFETCH(QString, file);
        QFETCH(QString, definition);
        QFETCH(QString, status);
        QTemporaryDir dir;
        ModalWatch watch;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")), product.toStdString());
        // The whole status text is compared, so the sample is opened only once this product, with
        // these revisions, is reported.
        QVERIFY(QTest::qWaitFor([&] { return p.frame->statusText() == status; }, ConnectMs));
        QVERIFY(p.frame->OpenDocumentFile(file));
        // Identification and the rebuild that may follow run after the command.
        QTest::qWait(1500);
        // With nothing scripted, a modal widget would be closed by the watch and still be listed
        // here.
        QVERIFY2(watch.seen.isEmpty(), qPrintable(watch.seen.join('\n')));
        QCOMPARE(QString::fromStdString(p.doc->identity().definitionFileName), definition);
        QCOMPARE(p.frame->statusText(), status);
        // Waiting first lets the screenshot show a filled dashboard; the product in its name keeps
        // the rows from overwriting each other's picture.
        QVERIFY(QTest::qWaitFor([&] { return p.dashboardFilled(); }, ConnectMs));
        QVERIFY(p.frame->grab().save(outputPath("sample-" + product + ".png")));
    }

    void theFormerProgramsCalibrationShowsOnlyItsNotice() {
        QTemporaryDir dir;
        ModalWatch watch;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")), "pid4");
        QVERIFY(QTest::qWaitFor([&] { return p.frame->statusText().contains("connected"); },
                                ConnectMs));
        watch.click(QStringLiteral("OK"));
        QVERIFY(p.frame->OpenDocumentFile(sample("OldTruck_4L80E.gdc")));
        // A fixed wait, since one that ended at the first box would miss a second one arriving
        // later.
        QTest::qWait(1500);
        QCOMPARE(watch.seen.size(), 1);
        QVERIFY2(watch.seen.first().startsWith(QStringLiteral("Old File Format Detected")),
                 qPrintable(watch.seen.first()));
        QCOMPARE(p.doc->identity().definitionFileName, std::string("4L80E.def"));
    }

    void anotherProductsCalibrationGathersTheUnresolvedNamesInOneBox() {
        QTemporaryDir dir;
        ModalWatch watch;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")));
        QVERIFY(QTest::qWaitFor([&] { return p.frame->statusText().contains("connected"); },
                                ConnectMs));
        // Answers for up to three boxes, matching the limit checked below. A fourth would be
        // closed by the watch but still counted, giving 4 <= 3 and a failure; unused answers do no
        // harm.
        for (int i = 0; i < 3; ++i)
            watch.click(QStringLiteral("OK"));
        p.frame->OpenDocumentFile(sample("OldTruck_4L80E.gdc"));
        QTest::qWait(1500);
        QVERIFY2(watch.seen.size() <= 3, qPrintable(watch.seen.join('\n')));
        // The watch records "caption | text", so this prefix checks the caption and the first name
        // at once, and the line break after UserComment shows that more text follows in the same
        // box.
        QVERIFY2(watch.seen.first().startsWith(
                     QStringLiteral("Messages While Loading the Calibration | UserComment\n")),
                 qPrintable(watch.seen.first()));
    }
};

QTEST_MAIN(SamplesTest)
#include "samples_test.moc"
