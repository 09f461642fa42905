// The data viewer window over a log file: what the user's keys, wheel and scroll bar do to the
// page, the legend of a definition's items, and the filter's captions.

#include "../support/logbuilder.h"
#include "../support/recordingnotifier.h"

#include "base/inifile.h"
#include "document/gdxdoc.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"
#include "viewer/legendentry.h"
#include "viewer/logsaveoptiondlg.h"
#include "viewer/viewergraph.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

namespace {

// A calibration of the Transmission Simulator without a controller.
struct SimulatorDoc {
    SimulatorDoc() : doc(notifier, settings, TORQUILL_APP_DIR) {
        const std::string def = doc.appDir() + "/PID205/1/TransSim.def";
        doc.LoadDefinitionText(def);
        doc.ReadApplicationID();
        doc.ParseDeclarations(1);
    }
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
};

QString outputPath(const QString& name) {
    const QString dir = QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/ui")).absolutePath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class DataViewerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        log_ = QString::fromStdString(writeTestLog(scratch_, "viewer.LOG", 1000));
        QVERIFY(!log_.isEmpty());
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
    }

    void legendShowsTheLoggedItemsAndTogglesTraces() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        const auto& legend = viewer.legend();
        QVERIFY(legend.size() >= 4);
        QCOMPARE(legend[0]->name(), QStringLiteral("Engine RPM"));
        QVERIFY(legend[0]->checkBox()->isChecked()); // Tach1 is shown by default
        // A click on the name toggles the trace and stores the choice.
        QTest::mouseClick(legend[0], Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(!legend[0]->checkBox()->isChecked());
        QVERIFY(!viewer.model().traces()[0].shown);
        QCOMPARE(s.settings.getInt(CDataViewerModel::ViewerItemsSection, "Tach1", 1), 0);
    }

    // On a narrow window the legend scrolls sideways; its scroll bar covers no row.
    void narrowWindowShowsEveryLegendRow() {
        SimulatorDoc s;
        CDataDisplay viewer(s.doc);
        viewer.resize(560, 560);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        for (LegendEntry* entry : viewer.legend()) {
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

        QTest::keyClick(graph, Qt::Key_Right);
        QCOMPARE(model.cursorRecord(), 301u);
        QVERIFY(viewer.cursorTime()->text() != at300);
        QTest::keyClick(graph, Qt::Key_Left);
        QCOMPARE(viewer.cursorTime()->text(), at300);
        QCOMPARE(model.firstRecord(), 0u);
        QVERIFY(viewer.grab().save(outputPath(QStringLiteral("dataviewer-cursor.png"))));

        viewer.ViewLiveData();
        QCOMPARE(viewer.cursorPanel()->topLevelItemCount(), 0);
        QCOMPARE(viewer.cursorTime()->text(),
                 QStringLiteral("Click the graph to place the cursor"));
    }

private:
    ScratchDir scratch_;
    QString log_;
};

QTEST_MAIN(DataViewerTest)
#include "dataviewer_test.moc"
