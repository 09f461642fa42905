// View > Shift Table on the program with its built-in five-speed controller and the demo
// calibration: the shifts of a data log with their curves, sorting, the curve filter, the CSV
// export and a row's moment in the data viewer.
#include "simulatedprogram.h"

#include "log/logformat.h"
#include "shell/mainframecommands.h"
#include "support/logbuilder.h"
#include "support/scratchdir.h"
#include "tuning/dynamicdialogbar.h"
#include "tuning/gdxview.h"
#include "tuning/graphcontrols.h"
#include "tuning/liveshiftfeed.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"
#include "viewer/shifttablewindow.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

constexpr int ConnectMs = 10000;

// Stores the low 16 bits of v with the low byte first and drops higher bits, so 0x2101 becomes the
// bytes 01 21. It writes both at and at + 1, so at must not be the record's last byte.
void put16(LogFormat::Record& r, std::size_t at, int v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// One commanded shift of the scripted drive. from and to are gear numbers that index Ratios
// directly.
struct Step {
    double at; // ms of the command
    int from, to;
};
// Must stay in ascending time order, because drive() stops at the first step that still lies
// ahead. Each from repeats the to before it, otherwise the ratio would jump between two shifts.
constexpr Step Shifts[] = {{3000, 1, 2}, {6000, 2, 3}, {9000, 3, 2}};
// Entry 0 is only a filler, so that gear 1 is found at index 1.
constexpr double Ratios[] = {0, 3.54, 2.13, 1.36};

// 1400 records 10 ms apart: 1-2 at 30 % throttle, 2-3 at 50 %, 3-2 at idle, each with a 200 ms
// ratio change; the converter clutch applies at 12 s in second gear.
std::string drive(const ScratchDir& dir) {
    // Each record is computed from its index alone, with nothing carried over from the record
    // before. The loop replays the steps reached by time t, and the last of them decides ratio,
    // gear and throttle.
    return writeTestLog(dir, "drive.LOG", 1400, [](std::uint64_t i, LogFormat::Record& r) {
        const double t = static_cast<double>(i) * 10.0;
        int gear = 1;
        int event = 0;
        double ratio = Ratios[1];
        int throttle = 60;
        for (const Step& s : Shifts) {
            if (t < s.at)
                break;
            // Progress of the ratio change: 0 until 195 ms after the command, 1 from 395 ms on.
            // The clamp holds a finished shift at its new ratio until the next step takes over.
            const double p = std::clamp((t - s.at - 195.0) / 200.0, 0.0, 1.0);
            ratio = Ratios[s.from] + p * (Ratios[s.to] - Ratios[s.from]);
            // The gear changes at 90 % of the ratio change. With records every 10 ms, 370 ms gives
            // p = 0.875 and 380 ms gives 0.925, so the new gear first appears 380 ms after the
            // command.
            gear = p >= 0.9 ? s.to : s.from;
            // The event word stays set for the first 500 ms of a shift, that is 50 records, and is
            // 0 otherwise. Its low byte is 1 for up and 2 for down, bits 8 to 11 hold the old gear
            // and the bits from 12 the new one: 1-2 up gives 0x2101.
            if (t - s.at < 500)
                event = (s.to > s.from ? 1 : 2) | s.from << 8 | s.to << 12;
            // The raw throttle counts half percents: 60 is 30 % for 1-2, 100 is 50 % for 2-3, and
            // a downshift gets 0. The starting value is also 60, so the throttle does not jump at
            // the first shift.
            throttle = s.to > s.from ? 60 + 40 * (s.from - 1) : 0;
        }
        const int output = 600 + static_cast<int>(i / 4);
        // The turbine speed is derived from the output speed, so dividing the two stored words
        // gives the ratio back, apart from rounding.
        const int turbine = static_cast<int>(std::lround(output * ratio));
        put16(r, 4, event);
        put16(r, 6, turbine + 90);
        put16(r, 8, turbine);
        put16(r, 10, output);
        // Vehicle speed in tenths of a km/h: it starts at 20.0 km/h and gains 0.1 every five
        // records.
        put16(r, 12, 200 + static_cast<int>(i / 5));
        put16(r, 14, 90);
        // The gear is stored counting from zero, so first gear is 0.
        r[35] = static_cast<std::uint8_t>(gear - 1);
        // Bit 1 turns on at 12 s, while the last shift has left second gear engaged. This is the
        // clutch apply that the table lists as its fourth row.
        r[37] = t >= 12000 ? 0x03 : 0x01;
        r[41] = static_cast<std::uint8_t>(throttle);
    });
}

// Five minutes of the same minute: 1-2 at 30 % throttle and 2-1 at idle, so that the 30 %
// column of 1-2 Up gathers five marks.
std::string repeatedDrive(const ScratchDir& dir) {
    return writeTestLog(dir, "repeat.LOG", 30000, [](std::uint64_t i, LogFormat::Record& r) {
        // Time within the current minute. 6000 records make one minute, so the 30000 records run
        // through the same pattern five times.
        const double t = static_cast<double>(i % 6000) * 10.0;
        const double up = std::clamp((t - 10195.0) / 200.0, 0.0, 1.0);
        const double down = std::clamp((t - 40195.0) / 200.0, 0.0, 1.0);
        // up - down is 0 in first gear, rises to 1 with the upshift and returns to 0 with the
        // downshift, so the ratio goes from 3.54 to 2.13 and back.
        const double ratio = 3.54 + (up - down) * (2.13 - 3.54);
        // down has to be tested first: up stays at 1 until the end of the minute, so testing it
        // first would keep second gear after the downshift.
        const int gear = down >= 0.9 ? 1 : up >= 0.9 ? 2 : 1;
        int event = 0;
        // Same layout as in drive(): 0x2101 is an upshift from 1 to 2, and 0x1202 further down a
        // downshift from 2 to 1.
        if (t >= 10000 && t < 10500)
            event = 0x2101;
        if (t >= 40000 && t < 40500)
            event = 0x1202;
        const int output = 600 + static_cast<int>(i % 6000) / 40 + static_cast<int>(i / 6000);
        const int turbine = static_cast<int>(std::lround(output * ratio));
        put16(r, 4, event);
        put16(r, 6, turbine + 90);
        put16(r, 8, turbine);
        put16(r, 10, output);
        // At the five upshift commands this gives 208, 238, 269, 299 and 329, or 20.8 to 32.9
        // km/h. The marks share a throttle column but lie at different speeds.
        put16(r, 12, output / 3 + 30 * static_cast<int>(i / 6000)); // 3 km/h more each minute
        put16(r, 14, 90);
        r[35] = static_cast<std::uint8_t>(gear - 1);
        r[37] = 0x01;
        r[41] = static_cast<std::uint8_t>(t < 30000 ? 60 : 0);
    });
}

// TORQUILL_APP_DIR must expand to a string literal, since it is joined to the folder name at
// compile time.
QString sample(const char* name) {
    return QStringLiteral(TORQUILL_APP_DIR "/samples/") + QLatin1String(name);
}

} // namespace

// Every test builds its own SimulatedProgram with an INI file in a fresh temporary folder, so no
// settings or marks carry over and the tests can run singly or in another order.
class ShiftTableTest : public QObject {
    Q_OBJECT

private slots:
    void listsSortsFiltersExportsAndShowsTheMoment() {
        QTemporaryDir dir;
        ScratchDir logs;
        // Declared after both folders, so it is destroyed before them and its files' folders
        // outlive the program.
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")), "pid205");
        // Runs the event loop while waiting and returns as soon as the text appears, so the full
        // ConnectMs is spent only on a failure.
        QVERIFY(QTest::qWaitFor(
            [&] { return p.frame->statusText().contains(QStringLiteral("connected")); },
            ConnectMs));
        QVERIFY(p.frame->OpenDocumentFile(sample("TransSim_Demo.gdc")));
        QTest::qWait(1500); // identification and the rebuild that may follow
        const std::string log = drive(logs);
        QVERIFY(!log.empty());

        p.frame->commands().viewShiftTable->trigger();
        CShiftTableWindow* window = p.frame->shiftTable();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->table().rowCount(), 0); // no log in the data viewer
        QVERIFY(window->analyseLog(QString::fromStdString(log)));
        ShiftTable& table = window->table();
        // Three shifts and the converter clutch apply.
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(table.text(0, ShiftTable::Event), std::string("1-2 up"));
        QCOMPARE(table.text(0, ShiftTable::Curve), std::string("1-2 Up"));
        QCOMPARE(table.text(1, ShiftTable::Curve), std::string("2-3 Up"));
        QCOMPARE(table.text(2, ShiftTable::Event), std::string("3-2 down"));
        QCOMPARE(table.text(3, ShiftTable::Event), std::string("TCC apply in 2"));
        // 380 ms is also the time from the command to the first record with the new gear in
        // drive().
        QCOMPARE(table.text(0, ShiftTable::ShiftTime), std::string("380"));
        QCOMPARE(table.text(0, ShiftTable::Confidence), std::string("good"));
        QCOMPARE(window->view()->model()->rowCount(), 4);
        QCOMPARE(window->view()->model()->headerData(ShiftTable::Speed, Qt::Horizontal).toString(),
                 QStringLiteral("Speed mph"));
        QVERIFY(window->summary()->rowCount() >= 4);
        QCOMPARE(window->summary()->item(0, 0)->text(), QStringLiteral("1-2 Up"));

        // The header sorts: the largest offset first.
        window->view()->sortByColumn(ShiftTable::Offset, Qt::DescendingOrder);
        // The cells are compared as numbers, because as text "9" would sort above "10". std::stod
        // throws on a cell without a number, so every row needs an offset here.
        for (int r = 1; r < table.rowCount(); ++r)
            QVERIFY(std::stod(table.text(r - 1, ShiftTable::Offset)) >=
                    std::stod(table.text(r, ShiftTable::Offset)));
        QVERIFY(window->grab().save(outputPath(QStringLiteral("shift-table.png"))));

        // The filter keeps one curve's rows.
        window->curveFilter()->setCurrentText(QStringLiteral("2-3 Up"));
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(window->view()->model()->rowCount(), 1);
        const QString csv = QDir(logs.path().c_str()).filePath(QStringLiteral("shifts.CSV"));
        // Exported while the filter is on, so the file holds the heading line and the one 2-3 row:
        // two line ends.
        QVERIFY(window->exportCsv(csv));
        std::ifstream in(csv.toStdString(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // std::count returns a signed difference type and QCOMPARE wants both sides of one type,
        // hence 2L.
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 2L);
        QVERIFY(text.rfind("Record,Time s,Event,Throttle %,Speed mph,Curve,", 0) == 0);
        QVERIFY(text.find(",2-3 up,50.0,") != std::string::npos);
        window->curveFilter()->setCurrentIndex(0);
        QCOMPARE(table.rowCount(), 4);

        // A row's double click: that moment in the data viewer, the cursor on its record.
        window->view()->sortByColumn(ShiftTable::Record, Qt::AscendingOrder);
        // With the rows in record order, row 1 is the 2-3 upshift. Its command comes at 6000 ms,
        // which at 10 ms a record is record 600.
        const QModelIndex second = window->view()->model()->index(1, ShiftTable::Event);
        const QRect cell = window->view()->visualRect(second);
        // An item view reports a double click only when the press before it hit the same cell, so
        // a plain click goes first. The events go to the viewport because visualRect() uses its
        // coordinates.
        QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(window->view()->viewport(), Qt::LeftButton, {}, cell.center());
        CDataDisplay* viewer = p.frame->dataViewer();
        QVERIFY(viewer != nullptr);
        QVERIFY2(viewer->model().path() == log, viewer->model().path().c_str());
        QVERIFY(viewer->model().cursorPlaced());
        QCOMPARE(viewer->model().cursorRecord(), table.record(1));
        QCOMPARE(table.record(1), std::uint64_t{600});
        QVERIFY(viewer->grab().save(outputPath(QStringLiteral("shift-table-moment.png"))));
    }

    // Qt Test calls this first and then runs the test of the same name once per row. The column
    // names must match the QFETCH names.
    void marksTheShiftsOnTheirShownCurves_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("file");
        QTest::newRow("pid205") << "pid205" << sample("TransSim_Demo.gdc");
        QTest::newRow("pid6") << "pid6" << sample("SixSpeed_RWD.gdc");
    }
    void marksTheShiftsOnTheirShownCurves() {
        QFETCH(QString, product);
        QFETCH(QString, file);
        QTemporaryDir dir;
        ScratchDir logs;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")), product.toStdString());
        p.frame->resize(1600, 900);
        QVERIFY(QTest::qWaitFor(
            [&] { return p.frame->statusText().contains(QStringLiteral("connected")); },
            ConnectMs));
        QVERIFY(p.frame->OpenDocumentFile(file));
        QTest::qWait(1500);
        const std::string log = repeatedDrive(logs);
        p.frame->commands().viewShiftTable->trigger();
        CShiftTableWindow* window = p.frame->shiftTable();
        QVERIFY(window->analyseLog(QString::fromStdString(log)));
        // Five minutes with one upshift and one downshift each.
        QCOMPARE(window->table().rowCount(), 10);
        CGDXView* view = p.frame->view();
        ShiftMarks& marks = view->shiftMarks();
        QCOMPARE(marks.marks().size(), std::size_t{10});
        view->repaint();

        // The 1-2 upshifts at 30 %: drawn on the shown 1-2 Up curve, dense enough for a
        // column summary; the downshifts' curve too.
        const ShiftMarks::Mark& up = marks.marks()[0];
        QCOMPARE(up.curve, std::string("1-2 Up"));
        int x = 0;
        int y = 0;
        QVERIFY(marks.position(view->engine(), up, x, y));
        // hit() returns the index of the mark near a point, or -1. Two pixels across and one up
        // must still find mark 0.
        QCOMPARE(marks.hit(view->engine(), x + 2, y - 1), 0);
        QCOMPARE(marks.marks()[1].curve, std::string("2-1 Down"));
        const auto dense = marks.columnSummaries(view->engine());
        // One summary for the five upshifts at 30 %, which is column 3, and one for the five
        // downshifts at idle.
        QCOMPARE(dense.size(), std::size_t{2});
        QCOMPARE(dense[0].count, 5);
        QCOMPARE(dense[0].column, 3);

        // Hovering shows the details; hiding the curve hides its marks.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), view->mapToGlobal(QPointF(x, y)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Sent straight to the view, so the hover is handled before the next line and does not
        // depend on the real pointer.
        QApplication::sendEvent(view, &move);
        QCOMPARE(marks.hovered(), 0);
        QVERIFY(marks.marks()[0].details.find("1-2 up at ") == 0);
        QVERIFY(view->grab().save(outputPath("tuning-marks-" + product + ".png")));
        QVERIFY(p.frame->grab().save(outputPath("mainwindow-marks-" + product + ".png")));
        view->engine().SetTraceVisible(up.trace, false);
        QCOMPARE(marks.hit(view->engine(), x, y), -1);
        // The curve must be shown again, as the double click below needs the mark at x, y to be
        // found.
        view->engine().SetTraceVisible(up.trace, true);

        // A double click opens the data viewer at the mark's record.
        QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(x, y));
        QVERIFY(p.frame->dataViewer() != nullptr);
        QCOMPARE(p.frame->dataViewer()->model().cursorRecord(), up.record);

        // The units button: the curves change to km/h and the marks with them.
        if (product == "pid205") {
            // Kept as a plain number before the switch, since the marks take new speeds with the
            // new units.
            const double mph = marks.marks()[0].speed;
            QVERIFY(GraphControls::ApplyControlButton(*p.doc, "UnitsButton", 1));
            p.frame->graphControls()->BuildGraphControls(true);
            QCOMPARE(marks.marks().size(), std::size_t{10});
            QVERIFY(std::abs(marks.marks()[0].speed - mph * 1.609344) < 0.01);
            QVERIFY(marks.marks()[0].details.find(" km/h") != std::string::npos);
            QCOMPARE(window->table().heading(ShiftTable::Speed), std::string("Speed km/h"));
        }

        // The marks go with the shift table (the live stream's may follow at once: the
        // controller keeps driving).
        std::vector<std::string> logMarks;
        // The texts are kept to recognise the log's marks later. Waiting for an empty list would
        // not do, as live marks may fill it again.
        for (const ShiftMarks::Mark& m : marks.marks())
            logMarks.push_back(m.details);
        window->close();
        // QTRY_VERIFY evaluates the condition repeatedly while events run, until it holds or its
        // time is up. An empty list passes too.
        QTRY_VERIFY(std::none_of(marks.marks().begin(), marks.marks().end(), [&](const auto& m) {
            return std::find(logMarks.begin(), logMarks.end(), m.details) != logMarks.end();
        }));
    }

    // Dragging 2-1 Down above 1-2 Up at 30 %: marked while the point moves, the problem named
    // over the plot; dragging it back clears it.
    void marksAScheduleProblemWhileEditing() {
        QTemporaryDir dir;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")), "pid205");
        p.frame->resize(1600, 900);
        QVERIFY(QTest::qWaitFor(
            [&] { return p.frame->statusText().contains(QStringLiteral("connected")); },
            ConnectMs));
        QVERIFY(p.frame->OpenDocumentFile(sample("TransSim_Demo.gdc")));
        QTest::qWait(1500);
        CGDXView* view = p.frame->view();
        view->repaint();
        // The demo calibration must start without problems, otherwise the check during the drag
        // would prove nothing.
        QVERIFY(view->scheduleProblems().empty());
        CGraphEngine& engine = view->engine();
        // 2-1 Down is trace 1; with link mode on its partner 1-2 Up would move along.
        engine.SetLinkMode(0);
        // Trace 1 at column 3, the 30 % point. Both positions are worked out before the drag
        // changes any value, so grab can also serve as the way back.
        const QPointF grab(engine.ColumnToX(3), engine.ValueToY(engine.GetColumnValue(1, 3)));
        // Same x, two units above the 1-2 Up value, so the drag is purely vertical and ends
        // clearly on the wrong side of that curve.
        const QPointF above(grab.x(), engine.ValueToY(engine.GetColumnValue(0, 3) + 2.0f));
        // button is the one that caused the event and buttons those held after it. A move while
        // dragging thus has no button but the left one held, and the release the reverse.
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                        Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &e);
        };
        send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, above, Qt::NoButton, Qt::LeftButton);
        QVERIFY(!view->scheduleProblems().empty()); // before the button goes up
        // Refers into the view's list, so it is read before the drag back empties that list.
        const ScheduleProblem& problem = view->scheduleProblems().front();
        QCOMPARE(problem.column, 3);
        QCOMPARE(problem.text.rfind("2-1 Down at 30%: ", 0), std::size_t{0});
        QVERIFY(problem.text.find(", not 3 counts below 1-2 Up (") != std::string::npos);
        // The pair names the edited trace first, 2-1 Down as 1, and then the one it conflicts
        // with, 1-2 Up as 0.
        QCOMPARE(view->problemTraces().front(), std::make_pair(1, 0));
        view->repaint();
        QVERIFY(view->grab().save(outputPath(QStringLiteral("tuning-schedule-problem.png"))));
        // The point returns to its old place before the button goes up, so the release ends the
        // drag on the original position.
        send(QEvent::MouseMove, grab, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoButton);
        QVERIFY(view->scheduleProblems().empty());
    }

    // While the built-in controller streams, its shifts appear as marks as they happen; a
    // log's marks take their place while its window is open.
    void marksTheLiveStreamsShifts() {
        QTemporaryDir dir;
        ScratchDir logs;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")), "pid205", 20);
        QVERIFY(QTest::qWaitFor(
            [&] { return p.frame->statusText().contains(QStringLiteral("connected")); },
            ConnectMs));
        QVERIFY(p.frame->OpenDocumentFile(sample("TransSim_Demo.gdc")));
        CGDXView* view = p.frame->view();
        ShiftMarks& marks = view->shiftMarks();
        // The wait depends on the simulated controller driving until it makes a shift, so it gets
        // more time than the connection does.
        QVERIFY(QTest::qWaitFor([&] { return !marks.empty(); }, 20000));
        // A copy, not a reference, because the list changes while the stream runs.
        const ShiftMarks::Mark first = marks.marks().front();
        QVERIFY(!first.curve.empty());
        QVERIFY(first.details.find(" at ") != std::string::npos);

        p.frame->commands().viewShiftTable->trigger();
        QVERIFY(p.frame->shiftTable()->analyseLog(QString::fromStdString(drive(logs))));
        QVERIFY(p.frame->liveShifts()->paused());
        // Exactly the four rows of drive(): with the live feed paused, no streamed shift is mixed
        // in.
        QCOMPARE(marks.marks().size(), std::size_t{4});
        p.frame->shiftTable()->close();
        // Polled, so the feed may resume a little after close() has returned.
        QTRY_VERIFY(!p.frame->liveShifts()->paused());
    }
};

// Supplies main() with a QApplication, which the windows need. The moc include must follow because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ShiftTableTest)
#include "shifttable_test.moc"
