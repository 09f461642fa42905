// The tuning view and its graph controls bar on a small definition: dragging, keys, link mode,
// control buttons, the proxy rule, clipboard, printing and the undo history, with real widgets
// offscreen. Screenshots go to <build>/test-output/ui/.

#include "simulatedprogram.h"

#include "base/inifile.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"
#include "graph/qpaintercanvas.h"
#include "shell/documentundo.h"
#include "support/recordingnotifier.h"
#include "support/tuningdef.h"
#include "tuning/curvegridwindow.h"
#include "tuning/dynamicdialogbar.h"
#include "tuning/gdxview.h"
#include "tuning/tuningprintout.h"

#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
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
    void curveTableOperationsAreUndoStepsThatClampAsADrag();
    void curveTableTypesPastesCopiesAndFollowsTheGraph();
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
    // Named after its curve; link mode moved the linked downshift with it.
    QCOMPARE(t.undo.history().undoName(), std::string("Drag 1-2 Up and 1 more curve"));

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
    QCOMPARE(t.view->unitText(), QStringLiteral("km/h")); // the vertical axis's unit
    t.bar->button(1)->click(); // Tow/Haul: its DisableCondition removes 2-3 Up
    QTRY_COMPARE(t.bar->rows().size(), std::size_t(4));
    QVERIFY(!t.engine().GetTrace(2)->visible);
    QCOMPARE(t.view->unitText(), QStringLiteral("mph")); // the unit follows the option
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

namespace {

// The tuning fixture with the curve table beside its view.
struct TableRig : Tuning {
    TableRig() : window(doc, *view, undo, notifier) {
        window.resize(900, 220);
        window.show();
    }
    QTableWidget& table() { return *window.table(); }
    // Selects the cells of `row` from column `from` to `to`.
    void select(int row, int from, int to) {
        table().clearSelection();
        table().setCurrentCell(row, from);
        table().setRangeSelected(QTableWidgetSelectionRange(row, from, row, to), true);
    }
    void run(CurveGrid::Operation op, const QString& value = {}) {
        window.valueEdit()->setText(value);
        window.button(op)->click();
    }
    std::vector<int> row0() const {
        std::vector<int> cells;
        for (int c = 0; c < CGDXView::Points; ++c)
            cells.push_back(cell(0, c));
        return cells;
    }

    CurveGridWindow window;
};

} // namespace

// Trace 0 shows twice its native value, native 0 .. 255: every operation is one named undo
// step, each value converted and clamped as a drag does.
void TuningViewTest::curveTableOperationsAreUndoStepsThatClampAsADrag() {
    TableRig t;
    QCOMPARE(t.table().rowCount(), 2);
    QCOMPARE(t.table().verticalHeaderItem(0)->text(), QStringLiteral("1-2 Up"));
    QCOMPARE(t.table().horizontalHeaderItem(9)->text(), QStringLiteral("WOT"));
    QCOMPARE(t.table().item(0, 3)->text(), QStringLiteral("70"));
    const std::vector<int> before = t.row0();

    // Above the native range: the cells stop where a drag stops, and show it.
    t.select(0, 3, 5);
    t.run(CurveGrid::Operation::Set, QStringLiteral("9999"));
    QCOMPARE(t.cell(0, 3), 255);
    QCOMPARE(t.cell(0, 5), 255);
    QCOMPARE(t.engine().GetColumnValue(0, 4), 510.0f);
    QCOMPARE(t.table().item(0, 4)->text(), QStringLiteral("510"));
    QVERIFY(t.table().item(0, 4)->background().style() != Qt::NoBrush);
    QVERIFY(t.table().item(0, 2)->background().style() == Qt::NoBrush);
    QCOMPARE(t.undo.history().count(), 1);
    QCOMPARE(t.undo.history().undoName(), std::string("Set 1-2 Up to 9999"));
    t.undo.undo();
    QCOMPARE(t.row0(), before);
    QCOMPARE(t.table().item(0, 3)->text(), QStringLiteral("70")); // the table follows

    struct Case {
        CurveGrid::Operation op;
        const char* value;
        int from, to;
        std::vector<int> after;
        const char* name;
    };
    const Case cases[] = {
        {CurveGrid::Operation::Add,
         "-10,5",
         0,
         1,
         {14, 19, 30, 35, 40, 45, 50, 55, 60, 65},
         "Add -10.5 to 1-2 Up"},
        {CurveGrid::Operation::Scale,
         "200",
         8,
         9,
         {20, 25, 30, 35, 40, 45, 50, 55, 120, 130},
         "Scale 1-2 Up by 200%"},
        {CurveGrid::Operation::Smooth,
         "",
         0,
         0,
         {21, 25, 30, 35, 40, 45, 50, 55, 60, 65},
         "Smooth 1-2 Up"},
        {CurveGrid::Operation::Interpolate, "", 0, 9, before, "Interpolate 1-2 Up"},
    };
    for (const Case& c : cases) {
        const int steps = t.undo.history().position();
        t.select(0, c.from, c.to);
        t.run(c.op, QString::fromLatin1(c.value));
        QCOMPARE(t.row0(), c.after);
        if (c.after != before) {
            QCOMPARE(t.undo.history().position(), steps + 1);
            QCOMPARE(t.undo.history().undoName(), std::string(c.name));
            t.undo.undo();
            QCOMPARE(t.row0(), before);
        }
    }

    // A value box that holds no number: refused, nothing changes.
    t.select(0, 0, 0);
    const int steps = t.undo.history().position();
    t.run(CurveGrid::Operation::Set, QStringLiteral("3.7x"));
    QCOMPARE(t.row0(), before);
    QCOMPARE(t.undo.history().position(), steps);
    QVERIFY(t.notifier.messages.back().text.starts_with("\"3.7x\" is not a number."));
}

void TuningViewTest::curveTableTypesPastesCopiesAndFollowsTheGraph() {
    TableRig t;
    // A typed cell with a decimal comma: one step, converted as a drag does (52.4 -> 26).
    t.table().item(0, 1)->setText(QStringLiteral("52,4"));
    QCOMPARE(t.cell(0, 1), 26);
    QCOMPARE(t.table().item(0, 1)->text(), QStringLiteral("52"));
    QCOMPARE(t.undo.history().undoName(), std::string("Set 1-2 Up to 52.4"));
    // A word typed: refused, the old value shown again.
    t.table().item(0, 1)->setText(QStringLiteral("fast"));
    QCOMPARE(t.cell(0, 1), 26);
    QCOMPARE(t.table().item(0, 1)->text(), QStringLiteral("52"));
    QCOMPARE(t.undo.history().count(), 1);

    // A rectangle from a spreadsheet, Ctrl+V from the current cell: one step.
    QApplication::clipboard()->setText(QStringLiteral("100\t110\n30\t40\n"));
    t.table().setFocus();
    t.select(0, 8, 8);
    QTest::keyClick(&t.table(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t.cell(0, 8), 50);
    QCOMPARE(t.cell(0, 9), 55);
    QCOMPARE(t.engine().GetColumnValue(1, 8), 30.0f);
    QCOMPARE(t.undo.history().count(), 2);
    QCOMPARE(t.undo.history().undoName(), std::string("Paste into 1-2 Up and 1 more curve"));
    // Too wide from WOT: refused with a message, nothing changes.
    t.select(0, 9, 9);
    QTest::keyClick(&t.table(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t.cell(0, 9), 55);
    QCOMPARE(t.undo.history().count(), 2);
    QVERIFY(t.notifier.messages.back().text.starts_with("The 2 x 2 numbers do not fit"));

    // Ctrl+C: the selected rectangle as tab-separated lines.
    t.table().clearSelection();
    t.table().setRangeSelected(QTableWidgetSelectionRange(0, 8, 1, 9), true);
    QTest::keyClick(&t.table(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("100\t110\n30\t40\n"));

    // A drag in the graph shows in the table; the table follows undo too.
    t.drag(0, 3, t.at(0, 3) - QPoint(0, 40));
    QCOMPARE(t.table().item(0, 3)->text(), QString::number(t.engine().GetColumnValue(0, 3)));
    QVERIFY(t.table().item(0, 3)->text() != QStringLiteral("70"));
    t.undo.undo();
    QCOMPARE(t.table().item(0, 3)->text(), QStringLiteral("70"));
    // A curve shown from the bar is a row of its own.
    t.bar->button(3)->click();
    QCOMPARE(t.table().rowCount(), 3);
    QVERIFY(t.window.grab().save(outputPath(QStringLiteral("curve-table-test.png"))));
}

void TuningViewTest::printsOnePagePdfWithThePicture() {
    Tuning t;
    t.doc.SetPathName("/cal/truck.gdc");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tuning.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    t.view->print(printer);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                 bytes.count("/Type /Page "),
             1);
    // The view's own layout is back after printing.
    QCOMPARE(t.engine().ColumnToX(0), t.at(0, 0).x());

    // The page as it prints, at a preview's small size: title, details, legend, grid lines.
    const TuningPrintout text = TuningPrintout::Describe(t.doc, t.engine(), "2027-01-04 10:00");
    QCOMPARE(text.title, std::string("truck.gdc"));
    QVERIFY(text.details.ends_with("2027-01-04 10:00"));
    QCOMPARE(text.legend.size(), std::size_t(2));
    QCOMPARE(text.legend[0].name, std::string("1-2 Up"));
    QCOMPARE(text.legend[0].unit, std::string("km/h"));
    QImage page(842, 595, QImage::Format_RGB32); // A4 landscape at 72 dpi
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        t.view->paintPrintout(painter, page.rect().adjusted(20, 20, -20, -20),
                              QStringLiteral("2027-01-04 10:00"));
    }
    QVERIFY(page.save(outputPath(QStringLiteral("printout-page.png"))));
    const auto count = [&](const QRect& area, const std::function<bool(QRgb)>& test) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += test(page.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto dark = [](QRgb p) { return qGray(p) < 100; };
    QVERIFY(count({20, 20, 400, 30}, dark) > 50); // the title
    // The legend's first pen sample in 1-2 Up's colour (0x0000E0: red in the low byte).
    QVERIFY(count({20, 520, 400, 55},
                  [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }) > 5);
    // Grid lines of the engine's grid colour survive the small scale.
    const QColor grid = canvasColourToQColor(t.engine().GetStyle().gridColour);
    QVERIFY(count({100, 100, 600, 300}, [&](QRgb p) {
                return qAbs(qRed(p) - grid.red()) < 40 && qAbs(qGreen(p) - grid.green()) < 40 &&
                       qAbs(qBlue(p) - grid.blue()) < 40 && p != qRgb(255, 255, 255);
            }) > 300);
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
    // The curve table beside the graph: a row per shown curve.
    frame.curveTable()->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.curveTable()));
    QCOMPARE(frame.curveTable()->table()->rowCount(), shown);
    QVERIFY(frame.view()->height() > frame.curveTable()->height());
    QVERIFY(frame.grab().save(outputPath(QStringLiteral("tuning-%1.png").arg(product))));
    frame.curveTable()->hide();
}

QTEST_MAIN(TuningViewTest)
#include "tuningview_test.moc"
