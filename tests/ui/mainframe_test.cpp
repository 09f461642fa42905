// The main window against the in-process virtual controller ("Transmission Simulator"):
// connection, dashboard, live data viewer, data log, fault display, help viewer and calibration
// files, driven through the window's commands with real widgets offscreen. Screenshots go to
// <build>/test-output/ui/.

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "base/inifile.h"
#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "help/helpdialog.h"
#include "live/dashboard.h"
#include "live/dashboarddisplay.h"
#include "live/faultdisplay.h"
#include "log/logformat.h"
#include "modalwatch.h"
#include "shell/controllerconnection.h"
#include "shell/mainframe.h"
#include "shell/qtnotifier.h"
#include "shell/qttimerservice.h"
#include "shell/recordingindicator.h"
#include "simulatedprogram.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"
#include "viewer/legendentry.h"
#include "viewer/viewergraph.h"

#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// An upper limit and not a delay: qWaitFor runs the event loop and returns as soon as its
// condition holds.
constexpr int ConnectMs = 5000;

// The program with the built-in virtual controller, and what the tests look up in it.
struct Program : SimulatedProgram {
    using SimulatedProgram::SimulatedProgram;
    // Finds a display by the name it shows, so that the tests need not know its slot. Empty slots
    // are passed over, the first match among slots 0 to 99 counts, and nullptr means that none has
    // the name.
    DashboardDisplay* display(const QString& name) const {
        CDashboard* d = frame->dashboard();
        for (int slot = 0; slot < 100; ++slot)
            if (DashboardDisplay* shown = d->display(slot); shown && shown->displayName() == name)
                return shown;
        return nullptr;
    }
};

} // namespace

// A new program is made before each test and destroyed after it, while the directory and the
// dialog watch last for the whole run. The tests answer a modal dialog in advance with
// watch_.click(); seen lists what came up, and a dialog left over in unexpected fails the test in
// cleanup().
class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        // Live data logs are written to the working directory.
        QDir::setCurrent(dir_.path());
        // The settings file lies in the temporary directory and goes with it after the run.
        program_ = std::make_unique<Program>(dir_.filePath(QStringLiteral("Torquill.INI")));
    }
    void cleanup() {
        // The program goes first, so a dialog that it brings up while closing is part of the check
        // below.
        program_.reset();
        QVERIFY2(watch_.unexpected.isEmpty(), qPrintable(watch_.unexpected.join('\n')));
        watch_.unexpected.clear();
    }

    void startsConnectedWithChangingDashboardValues() {
        CMainFrame& frame = *program_->frame;
        // [*] is Qt's place for the asterisk of a modified window: windowTitle() returns it as
        // written, and the screen shows an asterisk or nothing.
        QCOMPARE(frame.windowTitle(), QStringLiteral("Untitled[*] - Norvane Torquill"));
        QVERIFY(!frame.isWindowModified());
        QCOMPARE(program_->doc->identity().definitionFileName, std::string("TransSim.def"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return frame.statusText().endsWith(
                    QStringLiteral("Transmission Simulator connected: Firmware Revision 1.2"));
            },
            ConnectMs));
        QVERIFY(QTest::qWaitFor(
            [&] { return frame.dashboard()->caption() == CDashboard::ConnectedCaption; },
            ConnectMs));
        QCOMPARE(frame.dashboardBar()->windowTitle(),
                 QString::fromLatin1(CDashboard::ConnectedCaption));

        DashboardDisplay* speed = program_->display(QStringLiteral("Speed"));
        QVERIFY(speed != nullptr);
        QCOMPARE(speed->kind(), DashboardDisplay::Kind::Gauge);
        DashboardDisplay* turbine = program_->display(QStringLiteral("Turbine RPM"));
        QVERIFY(turbine != nullptr);
        QCOMPARE(turbine->kind(), DashboardDisplay::Kind::Line);
        // The vehicle pulls away: the speed shows several different values.
        QStringList speeds;
        // Collects distinct texts, so a value seen twice counts once; what the display shows while
        // disabled is left out. Three different texts prove that the data keeps changing.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (speed->isEnabled() && !speeds.contains(speed->valueText()))
                    speeds << speed->valueText();
                return speeds.size() >= 3;
            },
            10000));
        QVERIFY(turbine->shownText().startsWith(QStringLiteral(" Turbine RPM: ")));

        QVERIFY(frame.commands().writeCalibration->isEnabled());
        QVERIFY(frame.commands().startDataLog->isEnabled());
        QVERIFY(!frame.commands().stopDataLog->isEnabled());

        // Hiding the bar stops the dashboard; showing it starts it again.
        frame.OnViewDashboard();
        // OnViewDashboard toggles: the first call hides the bar, the sampler is left without
        // items, and the caption falls back to the plain one. The second call has to bring the
        // connected state back, which takes time, hence another wait.
        QVERIFY(!frame.dashboard()->active());
        QCOMPARE(frame.dashboard()->caption(), QString::fromLatin1(CDashboard::Caption));
        QCOMPARE(program_->doc->sampler()->item_count(), 0);
        frame.OnViewDashboard();
        QVERIFY(frame.dashboard()->active());
        QVERIFY(QTest::qWaitFor(
            [&] { return frame.dashboard()->caption() == CDashboard::ConnectedCaption; },
            ConnectMs));
    }

    void otherVirtualProductsShowLiveDataToo_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("status");
        QTest::newRow("polled four-speed")
            << "pid4"
            << "4L60E.def"
            << "connected: Product Version 4.3, Firmware Revision 5.1";
        QTest::newRow("streaming six-speed")
            << "pid6"
            << "6SpeedRWD.def"
            << "connected: Product Version 6.2, Firmware Revision 3.4";
    }
    void otherVirtualProductsShowLiveDataToo() {
        QFETCH(QString, product);
        QFETCH(QString, definition);
        QFETCH(QString, status);
        // The program from init() is ended first, so that two are not running in one process. p is
        // declared after its directory and so is destroyed before the directory is removed.
        program_.reset();
        QTemporaryDir dir;
        Program p(dir.filePath(QStringLiteral("Torquill.INI")), product.toStdString());
        QCOMPARE(QString::fromStdString(p.doc->identity().definitionFileName), definition);
        // The row's status is just the end of the text, which leaves open what stands in front of
        // it.
        QVERIFY(QTest::qWaitFor([&] { return p.frame->statusText().endsWith(status); }, ConnectMs));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The display may be missing at first, so null is taken as not yet there. Enabled
                // and with a text other than the initial one, it has received a value.
                DashboardDisplay* first = p.frame->dashboard()->display(0);
                return first != nullptr && first->isEnabled() &&
                       first->valueText() != QLatin1String(DashboardDisplay::InitialText);
            },
            ConnectMs));
    }

    void liveViewerGetsSamplesAndLooksRight() {
        CMainFrame& frame = *program_->frame;
        CDataDisplay* viewer = frame.dataViewer();
        QVERIFY(viewer != nullptr); // the first start opens it on live data
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Live Data Viewer"));
        // Saving and the way back to live data are off while live data is shown; both come on once
        // a log file is open.
        QVERIFY(!viewer->saveButton()->isEnabled());
        QVERIFY(!viewer->viewLiveButton()->isEnabled());
        QVERIFY(viewer->legend().size() >= 4);
        int shown = 0;
        for (LegendEntry* entry : viewer->legend())
            shown += entry->checkBox()->isChecked();
        QCOMPARE(shown, 4); // Tach1, OSSRPM1, TPSPercent1, CurrGear1
        // Enough samples for the traces to have some length in the screenshot and in the pixel
        // count below.
        QVERIFY(QTest::qWaitFor([&] { return viewer->model().liveSampleCount() >= 60; }, 15000));

        const QImage window = frame.grab().toImage();
        QVERIFY(window.save(outputPath(QStringLiteral("mainwindow.png"))));
        const QImage graph = viewer->grab().toImage();
        QVERIFY(graph.save(outputPath(QStringLiteral("dataviewer.png"))));
        // Traces are drawn: the engine speed trace's colour shows in the graph.
        const QImage plot = viewer->graph()->render();
        int red = 0;
        // The mask drops the alpha byte, so the test is for pure red, 0xFF0000, whatever the
        // opacity. Blended edge pixels have other values and do not count; more than 50 is beyond
        // a stray dot, and the message gives the number found.
        for (int y = 0; y < plot.height(); ++y)
            for (int x = 0; x < plot.width(); ++x)
                red += (plot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        QVERIFY2(red > 50, qPrintable(QString::number(red)));

        // The View command closes the viewer, which leaves the monitor.
        frame.OnViewDataViewPanel();
        // dataViewer() gives nullptr after closing, so the pointer taken above must not be used
        // from here on.
        QVERIFY(frame.dataViewer() == nullptr);
        QVERIFY(!frame.commands().viewDataViewPanel->isChecked());
    }

    void recordedLogOpensInTheViewerAndSavesAsCsv() {
        CMainFrame& frame = *program_->frame;
        CXCU_Monitor& monitor = *program_->doc->monitor();
        QVERIFY(QTest::qWaitFor([&] { return monitor.connected() == 1; }, ConnectMs));
        frame.OnStartDataLog();
        QVERIFY(frame.commands().stopDataLog->isEnabled());
        // Read while the log runs: after OnStopDataLog() the sampler's path is empty, as checked
        // below.
        const QString log = QString::fromStdString(program_->doc->sampler()->log_file_path());
        QVERIFY(!log.isEmpty());
        constexpr qint64 Records = 40;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Records have a fixed size behind a header, so the file's size tells how many are
                // on disk: DataOffset + 40 * RecordSize is reached with the 40th. A new QFileInfo
                // is made each time round, as an existing one keeps the size it has read.
                return QFileInfo(log).size() >=
                       qint64(LogFormat::DataOffset + LogFormat::RecordSize * Records);
            },
            10000));
        // While it records, the status bar and the dashboard's caption name the file.
        RecordingIndicator* recording = frame.recordingIndicator();
        const QString name = QFileInfo(log).fileName();
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The comma and blank in ", 0 records" matter: without them "10 records" or "40
                // records" would match as well. The condition thus holds from the first record on.
                return recording->isVisible() &&
                       recording->text().contains(QStringLiteral("Recording ") + name) &&
                       recording->text().contains(QStringLiteral(" records")) &&
                       !recording->text().contains(QStringLiteral(", 0 records"));
            },
            5000));
        QVERIFY2(
            frame.dashboardBar()->windowTitle().endsWith(QStringLiteral(" - Recording ") + name),
            qPrintable(frame.dashboardBar()->windowTitle()));
        // Its whole text in sight once the status bar has laid it out.
        QVERIFY(QTest::qWaitFor([&] { return recording->width() >= recording->sizeHint().width(); },
                                5000));
        const QString shots =
            QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/ui")).absolutePath();
        QDir().mkpath(shots);
        QVERIFY(frame.grab().save(shots + QStringLiteral("/recording.png")));
        // Stopping takes the recording out of the status bar, the caption and the sampler
        // together, and lets a new log be started.
        frame.OnStopDataLog();
        QVERIFY(!recording->isVisible());
        QVERIFY(!frame.dashboardBar()->windowTitle().contains(QStringLiteral("Recording")));
        QVERIFY(program_->doc->sampler()->log_file_path().empty());
        QVERIFY(frame.commands().startDataLog->isEnabled());

        CDataDisplay* viewer = frame.dataViewer();
        QVERIFY(viewer != nullptr);
        QVERIFY(viewer->OpenLogFile(log.toStdString()));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Log File Data Viewer: ") + log);
        QVERIFY(viewer->saveButton()->isEnabled());
        QVERIFY(viewer->viewLiveButton()->isEnabled());
        // At least and not exactly 40: recording went on while the status bar was checked and the
        // screenshot taken.
        QVERIFY(viewer->model().recordCount() >= Records);

        const QString csv = dir_.filePath(QStringLiteral("export.CSV"));
        QVERIFY(viewer->SaveLogFile(0, 1, csv.toStdString()));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().count('\n') >= Records);

        // A file that is no log leaves the viewer empty, silently.
        QVERIFY(!viewer->OpenLogFile(csv.toStdString()));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Graphical Data Viewer"));
        QVERIFY(!viewer->saveButton()->isEnabled());
    }

    void saveThenOpenRoundTripsTheCalibration() {
        CMainFrame& frame = *program_->frame;
        CGDXDoc& doc = *program_->doc;
        const QString path = dir_.filePath(QStringLiteral("Demo.gdc"));
        const std::int16_t original = doc.tables().cell(0, 3);
        QVERIFY(frame.DoSave(path));
        QCOMPARE(frame.windowTitle(), QStringLiteral("Demo.gdc[*] - Norvane Torquill"));
        QCOMPARE(QString::fromStdString(doc.GetPathName()), path);

        doc.tables().setCell(0, 3, static_cast<std::int16_t>(original + 7));
        doc.SetModifiedFlag(true);
        QVERIFY(frame.isWindowModified());
        // The answer is queued before the call, because OpenDocumentFile blocks in the question
        // until a button is clicked. The text is the button's own, with the & of its shortcut. No
        // drops the change, so the cell comes back from the file with its saved value.
        watch_.click(QStringLiteral("&No"));
        QVERIFY(frame.OpenDocumentFile(path));
        QCOMPARE(watch_.seen.last(),
                 QStringLiteral("Norvane Torquill | Save changes to Demo.gdc?"));
        QCOMPARE(doc.tables().cell(0, 3), original);
        QVERIFY(!frame.isWindowModified());
        QCOMPARE(frame.commands().recentFiles[0]->data().toString(), path);
        QVERIFY(frame.commands().recentFiles[0]->isVisible());

        // Cancel in the question keeps the changed calibration.
        doc.tables().setCell(0, 3, static_cast<std::int16_t>(original + 7));
        doc.SetModifiedFlag(true);
        watch_.click(QStringLiteral("Cancel"));
        QVERIFY(!frame.OpenDocumentFile(path));
        QCOMPARE(doc.tables().cell(0, 3), static_cast<std::int16_t>(original + 7));
        // Leaves nothing unsaved behind that could bring up the question again when the program
        // closes.
        doc.SetModifiedFlag(false);
    }

    // The simulator's second table is erased until something is written to it: reading it
    // warns, and No keeps the calibration. A write of all tables ends with one summary.
    void anErasedTableIsWarnedAndAllTablesEndWithASummary() {
        CMainFrame& frame = *program_->frame;
        CGDXDoc& doc = *program_->doc;
        QVERIFY(QTest::qWaitFor([&] { return frame.commands().readCalibration->isEnabled(); },
                                ConnectMs));
        // Unmodified, so that no question about saving comes before the choice of the table.
        doc.SetModifiedFlag(false);
        const QString title = frame.windowTitle();
        const std::int16_t cell = doc.tables().cell(2, 4);
        const qsizetype seen = watch_.seen.size();
        // Two dialogs come in turn, and the answers are used in the order queued: first the table,
        // then No to the warning. The count of seen + 2 shows that nothing else came up.
        watch_.click(QStringLiteral("Table 2"));
        watch_.click(QStringLiteral("&No"));
        frame.OnReadCalibration();
        QCOMPARE(watch_.seen.size(), seen + 2);
        QVERIFY2(watch_.seen.last().startsWith(
                     QStringLiteral("Read Calibration from Controller | Table 2 of the "
                                    "controller is erased: every byte reads 0xFF.")),
                 qPrintable(watch_.seen.last()));
        QCOMPARE(doc.tables().cell(2, 4), cell);
        QCOMPARE(frame.windowTitle(), title);
        QVERIFY(!frame.isWindowModified());

        // Waits again, since the read before may have disabled the command for a while.
        QVERIFY(QTest::qWaitFor([&] { return frame.commands().writeCalibration->isEnabled(); },
                                ConnectMs));
        watch_.click(QStringLiteral("All Tables"));
        frame.OnWriteCalibration();
        QVERIFY2(frame.statusText().startsWith(QStringLiteral("Tables 1 ")) &&
                     frame.statusText().endsWith(QStringLiteral(" written and verified.")),
                 qPrintable(frame.statusText()));
    }

    void writeAndReadBackThroughTheTableDialog() {
        CMainFrame& frame = *program_->frame;
        CGDXDoc& doc = *program_->doc;
        QVERIFY(QTest::qWaitFor([&] { return frame.commands().writeCalibration->isEnabled(); },
                                ConnectMs));
        const std::int16_t original = doc.tables().cell(2, 4);
        // The write comes first: table 2 of the simulator starts erased, and reading it now would
        // bring up the warning.
        watch_.click(QStringLiteral("Table 2"));
        frame.OnWriteCalibration();
        QCOMPARE(watch_.seen.last(), QStringLiteral("Select Table to Write Calibration to:"));
        QCOMPARE(frame.statusText(), QStringLiteral("Write to controller NVM table 2 complete."));
        QVERIFY(frame.progressBar()->isHidden());

        // Changed in the document and not in the controller: when the read gives back original,
        // the value has come from the controller's table.
        doc.tables().setCell(2, 4, static_cast<std::int16_t>(original + 3));
        QVERIFY(QTest::qWaitFor([&] { return frame.commands().readCalibration->isEnabled(); },
                                ConnectMs));
        watch_.click(QStringLiteral("Table 2"));
        // Short, so that the test soon sees the result replaced; set before the read, whose result
        // is to use it.
        program_->notifier.setResultLifetime(300);
        frame.OnReadCalibration();
        QCOMPARE(watch_.seen.last(), QStringLiteral("Select Table to Read Calibration from:"));
        QCOMPARE(frame.statusText(), QStringLiteral("Read of controller NVM table 2 complete."));
        // The result gives way to the connection state it rests on.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return frame.statusText().endsWith(
                    QStringLiteral("Transmission Simulator connected: Firmware Revision 1.2"));
            },
            2000));
        QCOMPARE(doc.tables().cell(2, 4), original);
        QCOMPARE(frame.windowTitle(),
                 QStringLiteral("ControllerReadback_Table#2[*] - Norvane Torquill"));
        // The table read is in no file yet, so the document counts as modified.
        QVERIFY(frame.isWindowModified());
        doc.SetModifiedFlag(false);
    }

    void aResultGivesWayToTheConnectionState() {
        QtNotifier& notifier = program_->notifier;
        CMainFrame& frame = *program_->frame;
        QVERIFY(
            QTest::qWaitFor([&] { return frame.statusText().contains("connected"); }, ConnectMs));
        notifier.setResultLifetime(200);
        // The second argument decides about waiting: with true the text shows at once, even over a
        // result; with false it waits until the result's 200 ms are over.
        notifier.connectionStatus("X connected", true);
        QCOMPARE(frame.statusText(), QStringLiteral("X connected"));
        notifier.status("Write to controller NVM table 2 complete.");
        // A loss found after the transfer waits for the result's time, then replaces it.
        notifier.connectionStatus("Controller Disconnected", false);
        // Compared straight after the call: no event loop runs in between, so a Qt timer cannot
        // have replaced the result yet.
        QCOMPARE(frame.statusText(), QStringLiteral("Write to controller NVM table 2 complete."));
        QVERIFY(QTest::qWaitFor(
            [&] { return frame.statusText() == QStringLiteral("Controller Disconnected"); }, 2000));
        // An announced change shows at once.
        notifier.status("Reading...");
        notifier.connectionStatus("X connected", true);
        QCOMPARE(frame.statusText(), QStringLiteral("X connected"));
    }

    void faultDisplayListsTheDefinitionsFaults() {
        CMainFrame& frame = *program_->frame;
        frame.OnViewFaultDisplay();
        CFaultDisplay* faults = frame.faultDisplay();
        QVERIFY(faults != nullptr && faults->isVisible());
        QVERIFY(frame.commands().viewFaultDisplay->isChecked());
        QVERIFY(!faults->model().groups().empty());
        QVERIFY(faults->currentFaults()->count() >= 1);
        QVERIFY(faults->faultHistory()->count() >= 1);
        frame.OnViewFaultDisplay();
        // The second call hides the window without deleting it, so the pointer is still valid
        // here.
        QVERIFY(!faults->isVisible());
        QVERIFY(!frame.commands().viewFaultDisplay->isChecked());
    }

    void helpViewerShowsTheHelpFilesOfTheApplicationDirectory() {
        CMainFrame& frame = *program_->frame;
        CHelpDialog* viewer = frame.helpViewer();
        QVERIFY(viewer != nullptr);
        QVERIFY(viewer->isHidden());
        QCOMPARE(viewer->parentWidget(), &frame);
        const QDir appDir(QStringLiteral(TORQUILL_APP_DIR));
        const QStringList files = appDir.entryList({QStringLiteral("Help_*.rtf")}, QDir::Files);
        // A help page added to or taken out of the application directory changes this count.
        QCOMPARE(files.size(), 6);
        for (const QString& name : files) {
            QVERIFY2(frame.ShowHelpFile(name), qPrintable(name));
            QVERIFY(viewer->isVisible());
            QCOMPARE(viewer->fileName(), appDir.filePath(name));
            QVERIFY(!viewer->textView()->toPlainText().isEmpty());
        }
        // Backslashes count as separators, and the path is judged after .. is resolved: PID4 and
        // .. cancel out, which leaves Help_Simulator.rtf in the application directory.
        QVERIFY(frame.ShowHelpFile(QStringLiteral("PID4\\..\\Help_Simulator.rtf")));
        QCOMPARE(viewer->fileName(), appDir.filePath(QStringLiteral("Help_Simulator.rtf")));

        // Names that lead out of the application directory are refused; the viewer keeps its file.
        for (const QString& name : {QStringLiteral("../Torquill.INI"), QStringLiteral("..\\x.rtf"),
                                    QStringLiteral("/etc/passwd"), QString()}) {
            // The names are a parent directory with either separator, an absolute path and an
            // empty name. Each refusal brings up a message, so its OK is queued anew in every
            // round; for the empty name the message has nothing between the bar and "is not a
            // file".
            watch_.click(QStringLiteral("OK"));
            QVERIFY(!frame.ShowHelpFile(name));
            QCOMPARE(watch_.seen.last(),
                     QStringLiteral("Norvane Torquill | %1 is not a file of the application "
                                    "directory.")
                         .arg(name));
        }
        QCOMPARE(viewer->fileName(), appDir.filePath(QStringLiteral("Help_Simulator.rtf")));
        viewer->doneButton()->click();
        QVERIFY(viewer->isHidden());
    }

private:
    QTemporaryDir dir_;
    ModalWatch watch_;
    // Declared last and so destroyed first, before the watch and the directory its files are in.
    std::unique_ptr<Program> program_;
};

QTEST_MAIN(MainFrameTest)
#include "mainframe_test.moc"
