// The tuning view: one drag step of a linked curve, from the mouse move through the document's
// conversion of both moved points to the repainted 1600 x 900 view image, one operation of the
// curve table on a 10 x 10 selection to the repainted view, and the repaint with 2 000 shift
// marks, on the largest product definition (the six-speed one, with its formula conversions).
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"
#include "shell/documentundo.h"
#include "shift/shiftcurves.h"
#include "tuning/curvegridwindow.h"
#include "tuning/dynamicdialogbar.h"
#include "tuning/gdxview.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The tuning view of the six-speed definition (the largest, with formula conversions) at
// 1600 x 900, its graph controls built.
struct SixSpeedView {
    SixSpeedView() : doc(notifier, settings, TORQUILL_APP_DIR) {
        doc.identification().DeviceType = 6;
        doc.identification().FirmwareVersion = 3;
        doc.UpdateProductDirectory();
        if (!doc.LoadDefinitionText(doc.productDirectory() + "/6SpeedRWD.def") ||
            !doc.ReadApplicationID() || !doc.ParseDeclarations(1))
            return;
        doc.displayState().Reset();
        undo = std::make_unique<DocumentUndo>(doc);
        view = std::make_unique<CGDXView>(doc, *undo);
        view->resize(1600, 900);
        bar = std::make_unique<CDynamicDialogBar>(doc, *view, *undo);
        bar->BuildGraphControls(true);
    }
    bool loaded() const { return bar != nullptr; }

    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
    std::unique_ptr<DocumentUndo> undo;
    std::unique_ptr<CGDXView> view;
    std::unique_ptr<CDynamicDialogBar> bar;
};

void BM_DragStepOfALinkedCurveToTheRepaintedView(benchmark::State& state) {
    SixSpeedView six;
    if (!six.loaded()) {
        state.SkipWithError("the six-speed definition did not load");
        return;
    }
    CGDXView& view = *six.view;
    view.render();

    // Trace 0 (1-2 up) is linked with trace 5 (2-1 down): grab its point at 50 % throttle.
    CGraphEngine& engine = view.engine();
    const QPointF grab(engine.ColumnToX(5), engine.ValueToY(engine.GetColumnValue(0, 5)));
    QMouseEvent press(QEvent::MouseButtonPress, grab, view.mapToGlobal(grab), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    int step = 0;
    for (auto _ : state) {
        const QPointF to = grab + QPointF(0, (step++ % 2 == 0) ? -12 : 0);
        QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        benchmark::DoNotOptimize(view.render());
    }
    QMouseEvent release(QEvent::MouseButtonRelease, grab, view.mapToGlobal(grab), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
}
BENCHMARK(BM_DragStepOfALinkedCurveToTheRepaintedView)->Unit(benchmark::kMillisecond);

// The repaint of the 1600 x 900 view with 2 000 shift marks on its shown curves (a long drive's
// shifts, spread over the throttle columns).
void BM_RepaintWith2000ShiftMarks(benchmark::State& state) {
    SixSpeedView six;
    if (!six.loaded()) {
        state.SkipWithError("the six-speed definition did not load");
        return;
    }
    CGDXDoc& doc = six.doc;
    CGDXView& view = *six.view;
    const ShiftCurveSet curves = ReadShiftCurves(doc, view.engine());
    std::vector<ShiftEvent> shifts;
    for (int i = 0; i < 2000; ++i) {
        ShiftEvent e;
        e.record = static_cast<std::uint64_t>(i) * 500;
        e.from = 1 + i % 2;
        e.to = e.from + 1;
        e.throttle = (i * 37) % 100;
        for (std::size_t c = 0; c < curves.curves.size(); ++c)
            if (curves.curves[c].shift.kind == ShiftKind::Up &&
                curves.curves[c].shift.from == e.from)
                e.curve = static_cast<int>(c);
        e.speed = 10.0 + (i * 13) % 60;
        e.offset = (i % 7) - 3.0;
        shifts.push_back(e);
    }
    view.setShiftMarks(curves, shifts, {});
    view.shiftMarks().setHovered(10);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.render());
    state.counters["marks"] = static_cast<double>(view.shiftMarks().marks().size());
}
BENCHMARK(BM_RepaintWith2000ShiftMarks)->Unit(benchmark::kMillisecond);

// The curve table: Add on a 10 x 10 selection (ten shown curves, every column), through the
// document's conversion of each cell, the undo step and the table's refresh, to the repainted
// 1600 x 900 view image.
void BM_CurveTableOperationOn10x10ToTheRepaintedView(benchmark::State& state) {
    SixSpeedView six;
    if (!six.loaded()) {
        state.SkipWithError("the six-speed definition did not load");
        return;
    }
    CGDXDoc& doc = six.doc;
    DocumentUndo& undo = *six.undo;
    SilentNotifier& notifier = six.notifier;
    CGDXView& view = *six.view;
    for (int t = 0; t < 10; ++t)
        view.engine().SetTraceVisible(t, true);
    CurveGridWindow window(doc, view, undo, notifier);
    window.refresh();
    if (window.table()->rowCount() < 10) {
        state.SkipWithError("fewer than ten curves");
        return;
    }
    window.table()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 9, 9), true);
    view.render();
    int step = 0;
    for (auto _ : state) {
        window.valueEdit()->setText(step++ % 2 == 0 ? QStringLiteral("4") : QStringLiteral("-4"));
        window.runOperation(CurveGrid::Operation::Add);
        benchmark::DoNotOptimize(view.render());
    }
}
BENCHMARK(BM_CurveTableOperationOn10x10ToTheRepaintedView)->Unit(benchmark::kMillisecond);

} // namespace
