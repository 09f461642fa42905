// The graph engine's costs: a full picture of the data viewer (50 traces x 200 columns) into a
// 1600 x 900 image through the QPainter canvas, the tuning view's picture, the engine's own
// arithmetic without rasterising, and the hit test and drag step of one pointer event.

#include "graph/graphengine.h"

#include <benchmark/benchmark.h>

#include <cmath>

#ifdef TORQUILL_BENCH_QT
#include "graph/qpaintercanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#endif

namespace {

constexpr int kImageWidth = 1600;
constexpr int kImageHeight = 900;

// Measures text as a 7 x 14 pixel font and draws nothing.
class NullCanvas : public Canvas {
public:
    void setPen(const CanvasPen&) override {}
    void setBrush(const CanvasBrush&) override {}
    void moveTo(int x, int) override { benchmark::DoNotOptimize(x); }
    void lineTo(int x, int) override { benchmark::DoNotOptimize(x); }
    void rectangle(int, int, int, int) override {}
    void ellipse(int, int, int, int) override {}
    void arc(int, int, int, int, int, int, int, int) override {}
    TextExtent textExtent(std::string_view text) override {
        return {7 * static_cast<int>(text.size()), 14};
    }
    void setTextAlign(TextAlign) override {}
    void setTextColour(CanvasColour) override {}
    void setBackgroundColour(CanvasColour) override {}
    void setBackgroundMode(BackgroundMode) override {}
    void textOut(int, int, std::string_view) override {}
    void setXorMode(bool) override {}
};

int viewerOwner = 0;

// The live viewer after 250 samples of 50 items: scrolled ring, a few missing samples, two gap
// markers, every trace shown, a call-out on column 0.
void fillViewer(CGraphEngine& engine, Canvas& measure) {
    GraphStyle style;
    style.labelStep = 10;
    style.flags = 0xFF;
    engine.SetStyle(style);
    engine.SetNumericXLabels(0, 0.1);
    engine.MeasureXLabels(measure);
    engine.SetGeometry(20, 20, kImageWidth - 40, kImageHeight - 40);
    engine.ResetPoints();
    for (int t = 0; t < kViewerTraceCount; ++t) {
        engine.SetTraceWidth(t, -1);
        engine.SetTracePenStyle(t, 0x12000);
        engine.SetTraceVisible(t, true);
        engine.SetTraceText(t, "Item", "%s s: %g");
    }
    for (int i = 0; i < 250; ++i) {
        for (int t = 0; t < kViewerTraceCount; ++t) {
            const float v = 100.0f * t + 40.0f * std::sin(i / (5.0f + t));
            engine.AppendValue(t, v, (i + t) % 97 == 0);
            engine.UpdateTraceRange(t);
        }
        if (engine.Advance())
            engine.SetNumericXLabels((i + 6) / 10, 0.1);
    }
    engine.SetXMarker(60, true);
    engine.SetXMarker(150, true);
    engine.SetCallOut(0, 0);
}

// The tuning view: 20 shift curves of 10 points shown, with dots, a selection and a call-out.
void fillTuning(CGraphEngine& engine, Canvas& measure, int width, int height) {
    engine.MeasureXLabels(measure);
    engine.SetGeometry(20, 20, width - 50, height - 40);
    for (int t = 0; t < 20; ++t) {
        engine.SetTraceWidth(t, -1);
        engine.SetTraceText(t, "Upshift", "%s: %.1f mph");
        for (int c = 0; c < kTuningPointCount; ++c)
            engine.SetPointValue(t, c, 10.0f + 3.0f * t + 6.0f * c);
        engine.SetTraceVisible(t, true);
        engine.UpdateTraceRange(t);
    }
    engine.SetCursorMarker(3.5f, 50.0f, 1.0f);
}

void BM_ViewerDrawEngineOnly(benchmark::State& state) {
    NullCanvas canvas;
    CGraphEngine engine(kViewerTraceCount, kViewerPointCount, &viewerOwner);
    fillViewer(engine, canvas);
    for (auto _ : state) {
        engine.Draw(canvas);
        engine.DrawGapMarkers(canvas);
        engine.DrawCallOut(canvas);
    }
}
BENCHMARK(BM_ViewerDrawEngineOnly)->Unit(benchmark::kMicrosecond);

// One pointer event of the tuning view: hit test (hover) over 100 shown traces.
void BM_HoverHitTest(benchmark::State& state) {
    NullCanvas canvas;
    CGraphEngine engine(kTuningTraceCount, kTuningPointCount);
    fillTuning(engine, canvas, 1200, 800);
    for (int t = 20; t < kTuningTraceCount; ++t) {
        for (int c = 0; c < kTuningPointCount; ++c)
            engine.SetPointValue(t, c, 5.0f + t + 4.0f * c);
        engine.SetTraceVisible(t, true);
        engine.UpdateTraceRange(t);
    }
    engine.Draw(canvas);
    int i = 0;
    for (auto _ : state) {
        const int c = i++ % kTuningPointCount;
        benchmark::DoNotOptimize(
            engine.OnMouseMove(false, engine.ColumnToX(c), engine.ValueToY(30.0f + c)));
    }
}
BENCHMARK(BM_HoverHitTest);

// Press, one drag step and release on a point of a group of 30 selected points (3 traces).
void BM_PressDragRelease(benchmark::State& state) {
    NullCanvas canvas;
    CGraphEngine engine(kTuningTraceCount, kTuningPointCount);
    fillTuning(engine, canvas, 1200, 800);
    engine.Draw(canvas);
    for (int t = 0; t < 3; ++t)
        for (int c = 0; c < kTuningPointCount; ++c)
            engine.SelectPoint(t, c, true);
    int i = 0;
    for (auto _ : state) {
        const int x = engine.ColumnToX(5);
        const int y = engine.ValueToY(engine.GetColumnValue(1, 5));
        engine.OnMouseDown(0, x, y);
        engine.OnMouseMove(true, x, y + ((i++ & 1) ? -3 : 3));
        engine.OnMouseUp();
    }
}
BENCHMARK(BM_PressDragRelease);

#ifdef TORQUILL_BENCH_QT

// What an owner's paint does: fill the off-screen image, draw the graph, the owner's overlay
// and the call-out; the copy to the window is not counted.
template <class Overlay>
void paintLoop(benchmark::State& state, QImage& image, CGraphEngine& engine, Overlay overlay) {
    const QColor background = canvasColourToQColor(engine.GetBackgroundColour());
    for (auto _ : state) {
        image.fill(background);
        QPainter painter(&image);
        QPainterCanvas canvas(painter);
        engine.Draw(canvas);
        overlay(canvas);
        engine.DrawCallOut(canvas);
    }
}

void BM_ViewerDrawQt(benchmark::State& state) {
    QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
    CGraphEngine engine(kViewerTraceCount, kViewerPointCount, &viewerOwner);
    {
        QPainter painter(&image);
        QPainterCanvas canvas(painter);
        fillViewer(engine, canvas);
    }
    paintLoop(state, image, engine, [&](Canvas& canvas) { engine.DrawGapMarkers(canvas); });
}
BENCHMARK(BM_ViewerDrawQt)->Unit(benchmark::kMillisecond);

void BM_TuningDrawQt(benchmark::State& state) {
    QImage image(1200, 800, QImage::Format_RGB32);
    CGraphEngine engine(kTuningTraceCount, kTuningPointCount);
    {
        QPainter painter(&image);
        QPainterCanvas canvas(painter);
        fillTuning(engine, canvas, image.width(), image.height());
        engine.Draw(canvas);
        engine.OnMouseDown(0, engine.ColumnToX(4), engine.ValueToY(engine.GetColumnValue(5, 4)));
    }
    paintLoop(state, image, engine, [&](Canvas& canvas) { engine.DrawCursorMarker(canvas); });
}
BENCHMARK(BM_TuningDrawQt)->Unit(benchmark::kMillisecond);

#endif

} // namespace

int main(int argc, char** argv) {
#ifdef TORQUILL_BENCH_QT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the Qt canvas
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
