// The data viewer window over a log file: what the user's keys, wheel and scroll bar do to the
// page, the legend of a definition's items, and the filter's captions.

#include "../support/logbuilder.h"
#include "../support/recordingnotifier.h"
#include "../support/simprocess.h"

#include "base/inifile.h"
#include "document/gdxdoc.h"
#include "log/logfile.h"
#include "log/logtimeline.h"
#include "shell/workrunner.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"
#include "viewer/legendentry.h"
#include "viewer/logsaveoptiondlg.h"
#include "viewer/viewergraph.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// A calibration of the Transmission Simulator without a controller.
struct SimulatorDoc {
    // The calls run in this order: definition text, application ID, then declarations.
    SimulatorDoc() : doc(notifier, settings, TORQUILL_APP_DIR) {
        const std::string def = doc.appDir() + "/PID205/1/TransSim.def";
        doc.LoadDefinitionText(def);
        doc.ReadApplicationID();
        doc.ParseDeclarations(1);
    }
    // notifier and settings stand before doc because its constructor takes both: members are built
    // in this order and destroyed in reverse, so the document never outlives them.
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
};

// Shows `viewer` at 1600 x 900 and opens `log` in it; false when either fails.
bool showWithLog(CDataDisplay& viewer, const std::string& log) {
    viewer.resize(1600, 900);
    viewer.show();
    return QTest::qWaitForWindowExposed(&viewer) && viewer.OpenLogFile(log);
}

QString outputPath(const QString& name) {
    const QString dir = QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/ui")).absolutePath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Records `seconds` of the Transmission Simulator's live data, driven 1000 times faster than
// real time (some 100 000 records a second), as `name` in `dir`; empty on failure.
std::string recordSimulatorLog(const ScratchDir& dir, const std::string& name, int seconds) {
    SimProcess sim({"--product", "pid205", "--speed", "1000"});
    if (!sim.running())
        return {};
    const std::string cal = dir.path() + "/sim.gdc";
    const std::string log = dir.path() + "/" + name;
    std::string out, err;
    if (runProgram({TORQUILL_CLI_PATH, "cal", "new", "--def",
                    std::string(TORQUILL_APP_DIR) + "/PID205/1/TransSim.def", "--out", cal},
                   out, err) != 0 ||
        runProgram({TORQUILL_CLI_PATH, "controller", "log", "--port", sim.path(), "--cal", cal,
                    "--seconds", std::to_string(seconds), "--out", log},
                   out, err) != 0)
        return {};
    return log;
}

// The records of `source` (header included) once more after every `times` - 1 copies, so that
// a recorded log grows as long as wanted: each copy starts again at the first timestamp, as a
// controller that was restarted.
std::string repeatLog(const std::string& source, const std::string& target, int times) {
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() <= LogFormat::DataOffset)
        return {};
    const std::string records = bytes.substr(LogFormat::DataOffset);
    std::ofstream out(target, std::ios::binary);
    out << bytes;
    for (int i = 1; i < times; ++i)
        out << records;
    return out ? target : std::string();
}

// Writes engine rpm `rpm` into record `index` of a log.
void patchEngineRpm(const std::string& path, std::uint64_t index, std::uint16_t rpm) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(LogFormat::DataOffset + index * LogFormat::RecordSize + 6));
    const char bytes[2] = {static_cast<char>(rpm & 0xFF), static_cast<char>(rpm >> 8)};
    f.write(bytes, 2);
}

} // namespace

class DataViewerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        log_ = QString::fromStdString(writeTestLog(scratch_, "viewer.LOG", 1000));
        QVERIFY(!log_.isEmpty());
        // Two seconds of the simulator (some 200 000 records) seven times over or more: a
        // recorded log of some 1.4 million records with six restarts of the controller or more,
        // the last beyond the first 1 048 576 records.
        const std::string recorded = recordSimulatorLog(scratch_, "recorded.LOG", 2);
        QVERIFY(!recorded.empty());
        // However fast the machine recorded: at least seven copies, the last starting beyond
        // the first 1 048 576 records.
        LogFile once;
        QVERIFY(once.open(recorded) && once.recordCount() > 0);
        const auto copies = static_cast<int>(
            std::max<std::uint64_t>(7, LogTimeline::ScanLimit / once.recordCount() + 2));
        recorded_ = repeatLog(recorded, scratch_.path() + "/long.LOG", copies);
        QVERIFY(!recorded_.empty());
    }

    // A CSV export of the long log runs beside the window: the window goes on handling events,
    // its commands wait, and Cancel leaves no file. Filtering then runs to its end and shows
    // the kept records, their traces readable at the widest zoom.
    void longWorkRunsBesideTheWindowAndCancelLeavesNothing() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        QVERIFY(showWithLog(viewer, recorded_));
        const QDir dir(QString::fromStdString(scratch_.path()));
        const QStringList before = dir.entryList(QDir::Files | QDir::Hidden);
        const QString csv = dir.filePath(QStringLiteral("long.CSV"));
        viewer.StartSaveLogFile(CLogSaveOptionDlg::EntireLog, CLogSaveOptionDlg::AsCsv,
                                csv.toStdString());
        WorkRunner* job = viewer.runningJob();
        QVERIFY(job != nullptr);
        QVERIFY(!viewer.saveButton()->isEnabled());
        bool ended = false;
        bool cancelled = false;
        connect(job, &WorkRunner::finished, this, [&](bool, bool c) {
            ended = true;
            cancelled = c;
        });
        QVERIFY(QTest::qWaitFor([&] { return job->progress().done() > 0; }, 10000));
        // The dialog's Cancel button, pressed while the export runs (before the dialog has
        // shown itself, which it does after a moment, so the test does not race the export).
        QPushButton* cancel = job->dialog()->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 10000));
        QVERIFY(cancelled);
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(viewer.saveButton()->isEnabled());
        QVERIFY(viewer.runningJob() == nullptr);

        LogFilter::Options upshifts;
        upshifts.upshifts = true;
        viewer.StartFilter(upshifts);
        QVERIFY(viewer.runningJob() != nullptr);
        QVERIFY(QTest::qWaitFor([&] { return viewer.runningJob() == nullptr; }, 30000));
        CDataViewerModel& model = viewer.model();
        QCOMPARE(model.mode(), ViewerMode::FilteredLog);
        QVERIFY(model.recordCount() > 1000 && model.recordCount() < 1000000);
        QVERIFY(QTest::qWaitFor([&] { return model.summary() != nullptr; }, 30000));
        viewer.graph()->repaint();
        QVERIFY(viewer.grab().save(outputPath(QStringLiteral("dataviewer-filtered.png"))));
    }

    // A recorded log with one record of engine speed flaring to 7000 rpm: at the widest zoom
    // (over a thousand records a column) the flare is drawn, and the vertical scale reaches it.
    void aFlareOfOneRecordShowsOnARecordedLogAtWideZoom() {
        const std::string& path = recorded_;
        QVERIFY(!path.empty());
        constexpr std::uint64_t Flare = 777777;
        patchEngineRpm(path, Flare, 7000);
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        viewer.resize(1600, 900);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.OpenLogFile(path));
        CDataViewerModel& model = viewer.model();
        QVERIFY(model.zoom() > 1000);
        // The pass over the whole log runs beside the window (which says so meanwhile) and
        // ends in the spans.
        QVERIFY(QTest::qWaitFor(
            [&] { return viewer.passStatus()->isVisible() || model.summary() != nullptr; }, 30000));
        if (model.summary() == nullptr) {
            QVERIFY(
                viewer.passStatus()->text().startsWith(QStringLiteral("Reading the whole log: ")));
            QVERIFY(viewer.grab().save(outputPath(QStringLiteral("dataviewer-reading.png"))));
        }
        QVERIFY(QTest::qWaitFor([&] { return model.summary() != nullptr; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !viewer.passStatus()->isVisible(); }, 5000));
        // Times on the last page count on across every restart, as `log info` counts them.
        model.Scroll(ViewerScroll::End);
        LogTimeline whole;
        QVERIFY(whole.scan(path));
        QVERIFY(whole.segments().size() >= 7);
        QVERIFY(whole.segments().back().firstRecord > LogTimeline::ScanLimit);
        LogFile file;
        QVERIFY(file.open(path));
        for (int c = 0; c < CDataViewerModel::Columns; c += 37) {
            const std::uint64_t record = model.firstRecord() + c * (model.zoom() + 1ull);
            LogFormat::Record r;
            if (!file.readRecord(record, r))
                break;
            const double seconds = whole.seconds(record, LogFormat::timestampOf(r.data()));
            QCOMPARE(QString::fromLatin1(model.engine().GetXLabel(c)->view()),
                     QString::asprintf("%.2f", seconds));
        }
        model.Scroll(ViewerScroll::Home);
        QCOMPARE(model.engine().GetTrace(0)->maximum, 70.0f); // 7000 rpm x 0.01
        QImage image = viewer.graph()->render();
        const int column = static_cast<int>(Flare / (model.zoom() + 1));
        const int x = model.engine().ColumnToX(static_cast<float>(column));
        const int top = model.engine().ValueToY(70.0f);
        // The band there is a tint of the engine speed's red, up to the flare's height.
        const QColor band = image.pixelColor(x, top + 1);
        QVERIFY2(band.red() > band.green() + 40 && band.red() > band.blue() + 40,
                 qPrintable(band.name()));
        // Above it, no red: the background (or a grid line).
        const QColor above = image.pixelColor(x, top - 8); // clear of the line's caps
        QVERIFY2(above.red() < above.green() + 40, qPrintable(above.name()));
        QVERIFY(viewer.grab().save(outputPath(QStringLiteral("dataviewer-wide.png"))));
    }

    void keysWheelAndScrollBarMoveThePage() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        viewer.show();
        QVERIFY(viewer.OpenLogFile(log_.toStdString()));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Log File Data Viewer: ") + log_);
        CDataViewerModel& model = viewer.model();
        QCOMPARE(model.zoom(), 4u); // 1000 records fit the 200 columns
        QCOMPARE(viewer.scrollBar()->maximum(), 19);

        ViewerGraph* graph = viewer.graph();
        QTest::keyClick(graph, Qt::Key_Right);
        QCOMPARE(viewer.scrollBar()->value(), 1);
        QCOMPARE(model.firstRecord(), 50u);
        QTest::keyClick(graph, Qt::Key_PageDown);
        QCOMPARE(viewer.scrollBar()->value(), 19);
        QTest::keyClick(graph, Qt::Key_Left);
        QCOMPARE(model.scrollPosition(), 18);

        viewer.scrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(model.scrollPosition(), 0);
        QCOMPARE(viewer.scrollBar()->value(), 0);
        viewer.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(model.scrollPosition(), 19);

        // Up zooms in; the wheel turned towards the user zooms out again.
        QTest::keyClick(graph, Qt::Key_Up);
        QCOMPARE(model.zoom(), 3u);
        QCOMPARE(viewer.scrollBar()->maximum(), 24);
        QWheelEvent towardsUser(QPointF(50, 50), graph->mapToGlobal(QPointF(50, 50)), QPoint(),
                                QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                false);
        QApplication::sendEvent(graph, &towardsUser);
        QCOMPARE(model.zoom(), 4u);
        QCOMPARE(viewer.scrollBar()->maximum(), 19);

        // A drag over the graph zooms to its time range; Backspace (or Zoom Back) returns.
        viewer.scrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        graph->render();
        QVERIFY(!viewer.backButton()->isEnabled());
        const int from = model.engine().ColumnToX(40.0f);
        const int to = model.engine().ColumnToX(80.0f);
        QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(from, 100));
        QMouseEvent drag(QEvent::MouseMove, QPointF(to, 100), graph->mapToGlobal(QPointF(to, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(graph, &drag);
        QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(to, 100));
        QCOMPARE(model.firstRecord(), 200u); // column 40 of 5 records a column
        QCOMPARE(model.zoom(), 1u);          // 200 records on 200 columns: 2 a column
        QVERIFY(!model.cursorPlaced());
        QVERIFY(viewer.backButton()->isEnabled());
        QTest::keyClick(graph, Qt::Key_Backspace);
        QCOMPARE(model.zoom(), 4u);
        QCOMPARE(model.firstRecord(), 0u);
        viewer.fitButton()->click();
        QCOMPARE(model.zoom(), 4u);
    }

    void legendShowsTheLoggedItemsAndTogglesTraces() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        // No log is opened here: the entries are there as soon as the viewer is built over the
        // document.
        const auto& legend = viewer.legend();
        QVERIFY(legend.size() >= 4);
        QCOMPARE(legend[0]->name(), QStringLiteral("Engine RPM"));
        QVERIFY(legend[0]->checkBox()->isChecked()); // Tach1 is shown by default
        // A click on the name toggles the trace and stores the choice.
        QTest::mouseClick(legend[0], Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(!legend[0]->checkBox()->isChecked());
        QVERIFY(!viewer.model().traces()[0].shown);
        // The fallback is 1, so a 0 can only come from a stored value.
        QCOMPARE(s.settings.getInt(CDataViewerModel::ViewerItemsSection, "Tach1", 1), 0);
    }

    // After a click on a legend entry the viewer's keys still reach the page; the cursor
    // panel follows the toggle at once and shows each value in its item's display format;
    // the hover call-out goes when the pointer leaves the graph.
    void legendClickKeysPanelFormatsAndCallOut() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.OpenLogFile(recorded_));
        ViewerGraph* graph = viewer.graph();
        graph->render();
        CDataViewerModel& model = viewer.model();
        QTest::mouseClick(graph, Qt::LeftButton, {},
                          QPoint(model.engine().ColumnToX(20.0f), graph->height() / 2));
        QVERIFY(model.cursorPlaced());
        const int rows = viewer.cursorPanel()->topLevelItemCount();

        // Speed (hidden by default) shown by a click on its name.
        LegendEntry* speed = nullptr;
        for (LegendEntry* e : viewer.legend())
            if (e->name() == QStringLiteral("Speed"))
                speed = e;
        QVERIFY(speed != nullptr);
        QTest::mouseClick(speed, Qt::LeftButton, {}, QPoint(60, 10));
        QCOMPARE(viewer.cursorPanel()->topLevelItemCount(), rows + 1);
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < viewer.cursorPanel()->topLevelItemCount(); ++i)
            if (viewer.cursorPanel()->topLevelItem(i)->text(0) == QStringLiteral("Speed"))
                row = viewer.cursorPanel()->topLevelItem(i);
        QVERIFY(row != nullptr);
        // "%5.1f": one decimal, no padding; the gear as its format gives it, too.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^-?\\d+\\.\\d$")).match(row->text(1)).hasMatch(),
            qPrintable(row->text(1)));
        QVERIFY(!viewer.cursorPanel()->topLevelItem(0)->text(1).contains(QLatin1Char('.')));

        // The keys go to the page, not to the legend.
        const std::uint32_t zoom = model.zoom();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : graph,
                        Qt::Key_Up);
        QVERIFY(model.zoom() < zoom);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(graph));

        // Hover makes a call-out; leaving the graph takes it away.
        {
            auto lock = model.engineLock();
            model.engine().SetCallOut(0, 50);
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(graph, &leave);
        int trace = 0, point = 0;
        model.engine().GetCallOut(trace, point);
        QCOMPARE(trace, -1);
    }

    // However many live samples arrive between two frames, the graph is painted once for them.
    void liveSamplesRepaintOnceAFrame() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.ViewLiveData();
        ViewerGraph* graph = viewer.graph();
        QVERIFY(QTest::qWaitFor([&] { return !graph->framePending(); }, 5000));
        const std::uint64_t paints = graph->paintCount();
        const std::uint64_t frames = graph->frameCount();
        CDataViewerModel& model = viewer.model();
        for (int sample = 0; sample < 1000; ++sample) {
            model.SetLiveValue(0, static_cast<float>(sample), false);
            model.LiveSampleDone();
        }
        QCOMPARE(model.liveSampleCount(), 1000u);
        QVERIFY(QTest::qWaitFor([&] { return graph->paintCount() > paints; }, 5000));
        QCOMPARE(graph->frameCount(), frames + 1); // the 1000 repaint requests made one frame
    }

    // The save options offer a time column for CSV only, off until chosen; the export then
    // starts with it.
    void saveOptionsOfferATimeColumnForCsv() {
        CLogSaveOptionDlg options;
        QVERIFY(!options.timeColumnBox()->isEnabled());
        QVERIFY(!options.timeColumn());
        options.csvButton()->setChecked(true);
        QVERIFY(options.timeColumnBox()->isEnabled());
        QVERIFY(!options.timeColumn());
        options.timeColumnBox()->setChecked(true);
        QVERIFY(options.timeColumn());
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        QVERIFY(options.grab().save(outputPath(QStringLiteral("dataviewer-save-options.png"))));

        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        QVERIFY(viewer.OpenLogFile(log_.toStdString()));
        const QString csv = QString::fromStdString(scratch_.path() + "/timed.CSV");
        viewer.StartSaveLogFile(CLogSaveOptionDlg::EntireLog, CLogSaveOptionDlg::AsCsv,
                                csv.toStdString(), options.timeColumn());
        QVERIFY(QTest::qWaitFor([&] { return viewer.runningJob() == nullptr; }, 10000));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readLine().startsWith("Time (s),"));
        QVERIFY(file.readLine().startsWith("0.0000,"));
    }

    // Items on scales of their own: engine speed from its limits, throttle fitted to the page;
    // the legend shows each range, the shared axis leaves them out, the choice is kept.
    void separateScalesInTheLegendAndTheSettings() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        QVERIFY(showWithLog(viewer, recorded_));
        CDataViewerModel& model = viewer.model();
        QVERIFY(QTest::qWaitFor([&] { return model.summary() != nullptr; }, 30000));
        viewer.graph()->render();
        const std::int32_t sharedTop = model.engine().GetScale().verticalMaximum;
        int rpm = -1, throttle = -1;
        for (const ViewerTrace& t : model.traces()) {
            if (t.item.logicalName == "Tach1")
                rpm = static_cast<int>(&t - model.traces().data());
            if (t.item.logicalName == "TPSPercent1")
                throttle = static_cast<int>(&t - model.traces().data());
        }
        QVERIFY(rpm >= 0 && throttle >= 0);
        viewer.SetTraceScale(rpm, ViewerScale::Limits);
        viewer.SetTraceScale(throttle, ViewerScale::Fitted);
        QCOMPARE(viewer.legend()[static_cast<std::size_t>(rpm)]->range(),
                 QStringLiteral("0 .. 8000"));
        QVERIFY(!viewer.legend()[static_cast<std::size_t>(throttle)]->range().isEmpty());
        QCOMPARE(s.settings.getInt(CDataViewerModel::ViewerScalesSection, "Tach1", 0), 1);
        QCOMPARE(s.settings.getInt(CDataViewerModel::ViewerScalesSection, "TPSPercent1", 0), 2);
        viewer.graph()->render();
        QVERIFY(model.engine().GetScale().verticalMaximum <= sharedTop);
        // The engine speed's top (8000 rpm) is the plot's top.
        const GraphTrace* t = model.engine().GetTrace(rpm);
        QCOMPARE(
            model.engine().TraceValueToY(rpm, t->scaleHigh),
            model.engine().ValueToY(static_cast<float>(model.engine().GetScale().verticalMaximum)));
        // The wider entries push the next legend column aside: no entry covers another.
        LegendEntry* wide = viewer.legend()[static_cast<std::size_t>(rpm)];
        LegendEntry* next =
            viewer.legend()[static_cast<std::size_t>(rpm) + CDataDisplay::LegendRows];
        QVERIFY(QTest::qWaitFor([&] { return wide->geometry().right() < next->geometry().left(); },
                                5000));
        viewer.graph()->repaint();
        QVERIFY(viewer.grab().save(outputPath(QStringLiteral("dataviewer-scales.png"))));

        // A new viewer reads the choices back.
        CDataDisplay again(s.doc);
        QCOMPARE(again.model().traces()[static_cast<std::size_t>(rpm)].scale, ViewerScale::Limits);
        viewer.SetTraceScale(rpm, ViewerScale::Shared);
        viewer.SetTraceScale(throttle, ViewerScale::Shared);
        QVERIFY(viewer.legend()[static_cast<std::size_t>(rpm)]->range().isEmpty());
    }

    // On a narrow window the legend scrolls sideways; its scroll bar covers no row.
    void narrowWindowShowsEveryLegendRow() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        viewer.resize(560, 560);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        for (LegendEntry* entry : viewer.legend()) {
            // The entry sits in a content widget whose parent is the scroll area's viewport. A
            // horizontal scroll bar takes its height from the viewport, so a row that ends below
            // viewport->height() would be cut off.
            const QWidget* viewport = entry->parentWidget()->parentWidget();
            const int bottom = entry->mapTo(viewport, QPoint(0, entry->height())).y();
            QVERIFY2(bottom <= viewport->height(), qPrintable(entry->name()));
        }
    }

    void filterCaptionsAndCancel() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        QVERIFY(viewer.OpenLogFile(log_.toStdString()));
        LogFilter::Options upshifts;
        upshifts.upshifts = true;
        // The first argument turns the filter on or off. Below, the same options are passed with
        // false, and the plain title and all 1000 records come back.
        viewer.ApplyFilter(true, upshifts);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Log File Data Viewer: ") + log_ +
                                           QStringLiteral(", Filtered View"));
        viewer.ApplyFilter(false, upshifts);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Log File Data Viewer: ") + log_);
        QCOMPARE(viewer.model().recordCount(), 1000u);
        QVERIFY(viewer.saveButton()->isEnabled());
    }

    // A save that fails tells why; a dangling link as the target is written through.
    void aFailedSaveSaysWhy() {
        RecordingNotifier notifier;
        IniFile settings;
        CGDXDoc doc(notifier, settings, TORQUILL_APP_DIR);
        QVERIFY(doc.LoadDefinitionText(doc.appDir() + "/PID205/1/TransSim.def"));
        doc.ReadApplicationID();
        doc.ParseDeclarations(1);
        CDataDisplay viewer(doc);
        const std::string log = log_.toStdString();
        QVERIFY(viewer.OpenLogFile(log));
        const std::string missingDir = scratch_.path() + "/no/such/dir/x.CSV";
        struct Case {
            int how;
            std::string target;
            std::string text;
        };
        const Case cases[] = {
            {CLogSaveOptionDlg::AsCsv, log,
             log + " is the data log itself: a CSV export cannot replace it."},
            {CLogSaveOptionDlg::AsCsv, missingDir,
             "The data log could not be saved as " + missingDir + " (No such file or directory)."},
            {CLogSaveOptionDlg::AsLog, missingDir,
             "The data log could not be saved as " + missingDir + " (No such file or directory)."},
        };
        for (const Case& c : cases) {
            notifier.messages.clear();
            QVERIFY(!viewer.SaveLogFile(CLogSaveOptionDlg::EntireLog, c.how, c.target));
            QCOMPARE(notifier.messages.size(), std::size_t{1});
            QCOMPARE(notifier.messages[0].text, c.text);
            QCOMPARE(notifier.messages[0].caption,
                     std::string(CDataViewerModel::SaveFailedCaption));
        }
        const std::string link = scratch_.path() + "/export.CSV";
        std::filesystem::create_symlink("exported.CSV", link);
        notifier.messages.clear();
        QVERIFY(viewer.SaveLogFile(CLogSaveOptionDlg::EntireLog, CLogSaveOptionDlg::AsCsv, link));
        QVERIFY(notifier.messages.empty());
        QVERIFY(std::filesystem::is_symlink(link));
        QVERIFY(std::filesystem::file_size(scratch_.path() + "/exported.CSV") > 0);
    }

    // A click places the vertical cursor, the arrow keys move it a record, and the panel beside
    // the graph lists every shown item's value there.
    void cursorPanelFollowsClickAndKeys() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.OpenLogFile(log_.toStdString()));
        ViewerGraph* graph = viewer.graph();
        graph->render(); // the engine's scale
        CDataViewerModel& model = viewer.model();
        QCOMPARE(viewer.cursorTime()->text(),
                 QStringLiteral("Click the graph to place the cursor"));

        const int x = model.engine().ColumnToX(60.0f);
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(x, graph->height() / 2));
        QVERIFY(model.cursorPlaced());
        QCOMPARE(model.cursorRecord(), 300u); // column 60 of a page of 5 records a column
        int shown = 0;
        for (const ViewerTrace& t : model.traces())
            shown += t.shown ? 1 : 0;
        QCOMPARE(viewer.cursorPanel()->topLevelItemCount(), shown);
        QCOMPARE(viewer.cursorPanel()->topLevelItem(0)->text(0), QStringLiteral("Engine RPM"));
        const QString at300 = viewer.cursorTime()->text();
        QCOMPARE(at300, QStringLiteral("Cursor at ") +
                            QString::fromLatin1(model.engine().GetXLabel(60)->view()) +
                            QStringLiteral(" s"));

        // With a cursor placed, Right moves it by one record and the page stays; in the first
        // test, without a cursor, it scrolled by 50 records. Records 300 and 301 both fall in
        // column 60 (300 / 5 and 301 / 5), so the changed text shows that the time follows the
        // record, not the column.
        QTest::keyClick(graph, Qt::Key_Right);
        QCOMPARE(model.cursorRecord(), 301u);
        QVERIFY(viewer.cursorTime()->text() != at300);
        QTest::keyClick(graph, Qt::Key_Left);
        QCOMPARE(viewer.cursorTime()->text(), at300);
        QCOMPARE(model.firstRecord(), 0u);
        QVERIFY(viewer.grab().save(outputPath(QStringLiteral("dataviewer-cursor.png"))));

        // Going to live data drops the cursor: the panel empties and the prompt returns.
        viewer.ViewLiveData();
        QCOMPARE(viewer.cursorPanel()->topLevelItemCount(), 0);
        QCOMPARE(viewer.cursorTime()->text(),
                 QStringLiteral("Click the graph to place the cursor"));
    }

private:
    ScratchDir scratch_;
    QString log_;
    std::string recorded_;
};

QTEST_MAIN(DataViewerTest)
#include "dataviewer_test.moc"
