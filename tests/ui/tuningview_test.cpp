// The tuning view and its graph controls bar on a small definition: dragging, keys, link mode,
// control buttons, the proxy rule, clipboard, printing and the undo history, with real widgets
// offscreen. Screenshots go to <build>/test-output/ui/.

#include "simulatedprogram.h"

#include "base/inifile.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"
#include "shell/documentundo.h"
#include "support/recordingnotifier.h"
#include "support/tuningdef.h"
#include "tuning/dynamicdialogbar.h"
#include "tuning/gdxview.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A document on the tuning definition with its view, bar and undo history, as the main window
// puts them together.
struct Tuning {
    Tuning() : doc(notifier, settings, dir.path().toStdString()), undo(doc) {
        doc.definition().LoadDefinitionContent(tuningDefinition());
        doc.ReadApplicationID();
        doc.ParseDeclarations(1);
        doc.displayState().Reset();
        doc.SetModifiedFlag(false);
        view = std::make_unique<CGDXView>(doc, undo);
        view->resize(800, 500);
        bar = std::make_unique<CDynamicDialogBar>(doc, *view, undo);
        bar->BuildGraphControls(true);
        QObject::connect(&undo, &DocumentUndo::changeApplied, bar.get(),
                         [this] { bar->BuildGraphControls(true); });
        view->show();
        view->render(); // the engine's scale, as a paint computes it
    }
    CGraphEngine& engine() { return view->engine(); }
    QPoint at(int trace, int column) {
        view->render();
        return {engine().ColumnToX(column),
                engine().ValueToY(engine().GetColumnValue(trace, column))};
    }
    void drag(int trace, int column, QPoint to) {
        const QPoint from = at(trace, column);
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, to);
    }
    int cell(int t, int c) const { return doc.tables().cell(t, c); }

    QTemporaryDir dir;
    RecordingNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
    DocumentUndo undo;
    std::unique_ptr<CGDXView> view;
    std::unique_ptr<CDynamicDialogBar> bar;
};

} // namespace

class TuningViewTest : public QObject {
    Q_OBJECT
private slots:
    void dragStopsAtTheTopOfTheNativeRangeAndUndoes();
    void linkModeMovesLinkedCurvesTogether();
    void keyStepsOfASelectionAreOneUndoStep();
    void legendsAndTheLinkButtonAreUndoSteps();
    void controlButtonRebuildsTheBar();
    void copyChangePasteAndUndoThePaste();
    void modifiedFlagFollowsTheSavedState();
    void printsOnePagePdfWithThePicture();
    void everyProductShowsItsCurvesWithTheLiveCursor_data();
    void everyProductShowsItsCurvesWithTheLiveCursor();
};

void TuningViewTest::dragStopsAtTheTopOfTheNativeRangeAndUndoes() {
    Tuning t;
    QCOMPARE(t.cell(0, 3), 35);
    QCOMPARE(t.engine().GetColumnValue(0, 3), 70.0f); // display = 2 x native
    // Far above the widget: the proposal is clamped to native 255, shown as 510.
    t.drag(0, 3, QPoint(t.at(0, 3).x(), -5000));
    QCOMPARE(t.cell(0, 3), 255);
    QCOMPARE(t.engine().GetColumnValue(0, 3), 510.0f);
    QVERIFY(t.doc.IsModified());
    QCOMPARE(t.undo.history().count(), 1);

    t.undo.history().undo();
    QCOMPARE(t.cell(0, 3), 35);
    QCOMPARE(t.engine().GetColumnValue(0, 3), 70.0f);
    QVERIFY(!t.doc.IsModified());
    t.undo.history().redo();
    QCOMPARE(t.cell(0, 3), 255);
    QCOMPARE(t.engine().GetColumnValue(0, 3), 510.0f);
    QVERIFY(t.doc.IsModified());
}

void TuningViewTest::linkModeMovesLinkedCurvesTogether() {
    Tuning t;
    QVERIFY(t.doc.displayState().linkMode());
    const int up = t.cell(0, 5);
    const int down = t.cell(1, 5);
    const QPoint from = t.at(0, 5);
    t.drag(0, 5, from - QPoint(0, 40));
    QVERIFY(t.cell(0, 5) > up);
    QVERIFY(t.cell(1, 5) > down); // the linked downshift curve moved with it
    QCOMPARE(t.cell(0, 4), 40);   // other columns stay
    t.undo.history().undo();
    QCOMPARE(t.cell(0, 5), up);
    QCOMPARE(t.cell(1, 5), down);

    // Link mode off (the bar's link button): the same drag moves one curve.
    CLegendButton* link = t.bar->button(4);
    QVERIFY(link != nullptr && link->isChecked());
    link->click();
    QVERIFY(!t.doc.displayState().linkMode());
    t.drag(0, 5, t.at(0, 5) - QPoint(0, 40));
    QVERIFY(t.cell(0, 5) > up);
    QCOMPARE(t.cell(1, 5), down);
}

void TuningViewTest::keyStepsOfASelectionAreOneUndoStep() {
    Tuning t;
    // Columns 2 to 4 of trace 2 (shown for the test, direct conversion: one native step).
    t.bar->button(3)->click();
    t.undo.history().clear();
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, t.at(2, 2));
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::ShiftModifier, t.at(2, 4));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(t.view.get(), Qt::Key_Up);
    QCOMPARE(t.cell(2, 2), 53);
    QCOMPARE(t.cell(2, 3), 58);
    QCOMPARE(t.cell(2, 4), 63);
    QCOMPARE(t.cell(2, 5), 65);
    QCOMPARE(t.undo.history().count(), 1);                          // key steps of one point merge
    QTest::keyClick(t.view.get(), Qt::Key_Down, Qt::ShiftModifier); // x5
    QCOMPARE(t.cell(2, 2), 48);
    t.undo.history().undo();
    QCOMPARE(t.cell(2, 2), 50);
    QCOMPARE(t.cell(2, 4), 60);
}

void TuningViewTest::legendsAndTheLinkButtonAreUndoSteps() {
    Tuning t;
    CLegendButton* legend = t.bar->button(2);
    QVERIFY(legend->isChecked());
    legend->click(); // hides 1-2 Up and 2-1 Down together
    QVERIFY(!t.engine().GetTrace(0)->visible);
    QVERIFY(!t.engine().GetTrace(1)->visible);
    QVERIFY(!t.doc.displayState().traceVisible(1));
    t.bar->button(4)->click();
    QCOMPARE(t.undo.history().count(), 2);
    t.undo.history().undo();
    QVERIFY(t.doc.displayState().linkMode());
    QVERIFY(t.bar->button(4)->isChecked());
    t.undo.history().undo();
    QVERIFY(t.engine().GetTrace(0)->visible);
    QVERIFY(t.engine().GetTrace(1)->visible);
    QVERIFY(t.bar->button(2)->isChecked());
    QVERIFY(!t.doc.IsModified());
}

void TuningViewTest::controlButtonRebuildsTheBar() {
    Tuning t;
    QCOMPARE(t.bar->rows().size(), std::size_t(5));
    // The proxy curve (EnableButton 2 with a matching ProxyEnable) has no label, is hidden
    // and edited through its proxy formula.
    QCOMPARE(t.bar->labels(2).size(), std::size_t(2));
    QVERIFY(!t.engine().GetTrace(3)->visible);
    QCOMPARE(t.doc.traces().at(3).proxy, 1);

    t.bar->button(3)->click(); // show 2-3 Up
    QVERIFY(t.engine().GetTrace(2)->visible);
    t.bar->button(1)->click(); // Tow/Haul: its DisableCondition removes 2-3 Up
    QTRY_COMPARE(t.bar->rows().size(), std::size_t(4));
    QVERIFY(!t.engine().GetTrace(2)->visible);
    QVERIFY(t.bar->button(1)->isChecked());
    QCOMPARE(t.doc.ResolveInteger("Tow").get(), 1u);
    QVERIFY(t.bar->grab().save(outputPath(QStringLiteral("graph-controls-tow.png"))));

    t.undo.history().undo();
    QCOMPARE(t.doc.ResolveInteger("Tow").get(), 0u);
    QCOMPARE(t.bar->rows().size(), std::size_t(5));
    QVERIFY(t.engine().GetTrace(2)->visible);
}

void TuningViewTest::copyChangePasteAndUndoThePaste() {
    Tuning t;
    QVERIFY(t.view->copyText().isEmpty()); // no current curve yet
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, t.at(0, 0));
    const QString copied = t.view->copyText();
    QCOMPARE(copied, QStringLiteral("40\t50\t60\t70\t80\t90\t100\t110\t120\t130\n"));

    t.drag(0, 0, t.at(0, 0) - QPoint(0, 60));
    QVERIFY(t.cell(0, 0) != 20);
    const int changed = t.cell(0, 0);
    QVERIFY(t.view->pasteText(copied));
    QCOMPARE(t.cell(0, 0), 20);
    QCOMPARE(t.cell(0, 9), 65);
    // A spreadsheet line with a decimal comma and a value above the native range.
    QVERIFY(t.view->pasteText(QStringLiteral("42\t52,4\t9999\t70\t80\t90\t100\t110\t120\t130\n")));
    QCOMPARE(t.cell(0, 0), 21);
    QCOMPARE(t.cell(0, 1), 26);
    QCOMPARE(t.cell(0, 2), 255); // clamped as a drag stops
    QCOMPARE(t.cell(0, 3), 35);
    // A short line and a line of words are refused with a message and change nothing.
    const int steps = t.undo.history().count();
    QVERIFY(!t.view->pasteText(QStringLiteral("1\t2\t3")));
    QVERIFY(!t.view->pasteText(QStringLiteral("hello world")));
    QCOMPARE(t.cell(0, 0), 21);
    QCOMPARE(t.undo.history().count(), steps);
    QCOMPARE(t.notifier.messages.size(), std::size_t(2));
    QVERIFY(t.notifier.messages[0].text.starts_with("The line holds 3 numbers; a curve takes 10"));
    QVERIFY(t.notifier.messages[1].text.starts_with("\"hello\" is not a number."));

    t.undo.history().undo();
    QCOMPARE(t.cell(0, 0), 20);
    t.undo.history().undo();
    QCOMPARE(t.cell(0, 0), changed);
}

void TuningViewTest::modifiedFlagFollowsTheSavedState() {
    Tuning t;
    t.drag(0, 3, t.at(0, 3) - QPoint(0, 30));
    t.undo.markSaved();
    t.doc.SetModifiedFlag(false);
    t.drag(0, 4, t.at(0, 4) - QPoint(0, 30));
    QVERIFY(t.doc.IsModified());
    t.undo.history().undo();
    QVERIFY(!t.doc.IsModified()); // back at the saved state
    t.undo.history().undo();
    QVERIFY(t.doc.IsModified()); // before the saved state
    // The calibration replaced as a whole while modified: no way back to a clean state.
    t.undo.reset();
    QVERIFY(t.doc.IsModified());
    QVERIFY(!t.undo.history().atSaved());
}

void TuningViewTest::printsOnePagePdfWithThePicture() {
    Tuning t;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tuning.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    t.view->print(printer);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                 bytes.count("/Type /Page "),
             1);
    QVERIFY(bytes.contains("/Subtype /Image"));
    QVERIFY(t.view->grab().save(outputPath(QStringLiteral("tuning-view-test.png"))));
}

void TuningViewTest::everyProductShowsItsCurvesWithTheLiveCursor_data() {
    QTest::addColumn<QString>("product");
    QTest::newRow("four-speed, polled") << "pid4";
    QTest::newRow("six-speed, streaming") << "pid6";
    QTest::newRow("transmission simulator") << "pid205";
}

void TuningViewTest::everyProductShowsItsCurvesWithTheLiveCursor() {
    QFETCH(QString, product);
    QTemporaryDir dir;
    SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")), product.toStdString());
    CMainFrame& frame = *p.frame;
    CGDXView* view = frame.view();
    QVERIFY(view != nullptr);
    QVERIFY(frame.graphControls()->rows().size() > 3);
    int shown = 0;
    for (int t = 0; t < CGDXView::Traces; ++t)
        shown += view->engine().GetTrace(t)->visible;
    QVERIFY(shown >= 2);
    // The dashboard's crosshair items move the marker to the live operating point.
    QVERIFY(QTest::qWaitFor(
        [&] {
            float x = -1, y = -1, offset = -1;
            view->engine().GetCursorMarker(x, y, offset);
            return x >= 0 && y >= 0;
        },
        10000));
    QVERIFY(QTest::qWaitFor([&] { return p.dashboardFilled(); }, 10000));
    // The bar's rows fit beside its scroll bar (the simulator's rows need one at this height).
    const auto* scroll = qobject_cast<QScrollArea*>(frame.graphControlsBar()->widget());
    QVERIFY(scroll != nullptr);
    QVERIFY2(scroll->viewport()->width() >= frame.graphControls()->minimumWidth(),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(scroll->viewport()->width())
                            .arg(frame.graphControls()->minimumWidth())));
    QVERIFY(frame.grab().save(outputPath(QStringLiteral("tuning-%1.png").arg(product))));
}

QTEST_MAIN(TuningViewTest)
#include "tuningview_test.moc"
