// The graph engine drawn by the QPainter canvas onto images: pictures are written to
// <build>/test-output/graph/ and checked for the trace colours at the computed coordinates.

#include "graph/graphengine.h"
#include "graph/graphwidget.h"
#include "graph/qpaintercanvas.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace {

// Creates the directory when needed; mkpath() also succeeds when it already exists.
QString outputPath(const QString& name) {
    const QString dir =
        QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/graph")).absolutePath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

QRgb rgb(CanvasColour c) {
    return qRgb(canvasRed(c), canvasGreen(c), canvasBlue(c));
}

QString describe(QRgb c) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// The area includes right() and bottom() and has to lie within the image, as pixel() is not valid
// outside it. An empty rectangle counts 0. The mask leaves the alpha out.
int countColour(const QImage& image, QRgb colour, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Text can only be measured with a painter, so a 1 x 1 image serves as its device. Call this after
// the labels are set, with the font that will draw them.
void measureLabels(CGraphEngine& engine, const QFont& font) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font);
    QPainterCanvas canvas(painter);
    engine.MeasureXLabels(canvas);
}

constexpr int kTuningTraces[] = {2, 3, 7};
constexpr CanvasColour kTuningColours[] = {canvasRgb(0, 0, 255), canvasRgb(0, 150, 0),
                                           canvasRgb(200, 0, 200)};

// The three lines never meet over columns 0 to 9: at column 0 they are at 4, 12 and 22, and each
// higher one also rises faster. The pixel at a point can therefore be expected to show its own
// trace's colour.
float tuningValue(int trace, int column) {
    switch (trace) {
    case 2:
        return 12.0f + 6.0f * column;
    case 3:
        return 22.0f + 7.0f * column;
    default:
        return 4.0f + 4.0f * column;
    }
}

// A tuning view's engine: 100 traces of 10 points, three shift curves shown.
void setUpTuning(CGraphEngine& engine, const QSize& size, const QFont& font) {
    engine.SetXLabel(0, "Idle");
    for (int c = 1; c < 9; ++c)
        engine.SetXLabel(c, QStringLiteral("%1%").arg(10 * c).toStdString());
    engine.SetXLabel(9, "WOT");
    measureLabels(engine, font);
    engine.SetGeometry(20, 20, size.width() - 50, size.height() - 40);
    for (int i = 0; i < 3; ++i) {
        const int t = kTuningTraces[i];
        engine.SetTraceColour(t, kTuningColours[i]);
        engine.SetTraceWidth(t, i == 1 ? 3 : -1);
        engine.SetTracePenStyle(t, 0x12000 | (i == 1 ? kPenDash : kPenSolid));
        engine.SetTraceText(t, "Upshift", "%s throttle: %.1f mph");
        for (int c = 0; c < 10; ++c)
            engine.SetPointValue(t, c, tuningValue(t, c));
        engine.SetTraceVisible(t, true);
        engine.UpdateTraceRange(t);
    }
}

// Paints from the bottom up: the background, as a new QImage is uninitialised, then the graph, the
// gap markers or the cursor marker, and the call-out on top. Drawing also sets the scale behind
// ColumnToX() and ValueToY(), so the tests call this before they compute coordinates.
QImage render(CGraphEngine& engine, const QSize& size, const QFont& font, bool viewer) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(canvasColourToQColor(engine.GetBackgroundColour()));
    QPainter painter(&image);
    painter.setFont(font);
    QPainterCanvas canvas(painter);
    engine.Draw(canvas);
    if (viewer)
        engine.DrawGapMarkers(canvas);
    else
        engine.DrawCursorMarker(canvas);
    engine.DrawCallOut(canvas);
    canvas.flush();
    return image;
}

} // namespace

// The picture tests do not compare with stored images: they ask the engine for the coordinates of
// known values and look at the pixels there.
class GraphCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void penStylesMapToQtPens_data();
    void penStylesMapToQtPens();
    void xorTwiceRestoresThePicture();
    void tuningPicture();
    void ringPicture();
    void cursorMarkerAtIdleStaysInsideThePlot();
    void widgetEditsThroughPointerKeysAndWheel();
};

void GraphCanvasTest::penStylesMapToQtPens_data() {
    QTest::addColumn<uint>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("qtStyle");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QVector<qreal>>("pattern");
    QTest::newRow("solid") << uint(kPenSolid) << 1 << int(Qt::SolidLine) << int(Qt::RoundCap)
                           << QVector<qreal>{};
    QTest::newRow("trace") << uint(0x12000 | kPenEndCapSquare) << 2 << int(Qt::SolidLine)
                           << int(Qt::SquareCap) << QVector<qreal>{};
    QTest::newRow("cosmetic dot") << uint(kPenDot) << 1 << int(Qt::CustomDashLine)
                                  << int(Qt::FlatCap) << QVector<qreal>{3, 3};
    QTest::newRow("wide cosmetic dash is solid")
        << uint(kPenDash) << 3 << int(Qt::SolidLine) << int(Qt::RoundCap) << QVector<qreal>{};
    // Qt counts dash lengths in pen widths, and a square cap adds half a width at either end. The
    // dash of 0.001 thus becomes about one width and the gap of 2 shrinks to one: at width 5,
    // squares of 5 pixels with 5 pixels between.
    QTest::newRow("cross-hair") << uint(kPenGeometric | kPenDot | kPenEndCapSquare) << 5
                                << int(Qt::CustomDashLine) << int(Qt::SquareCap)
                                << QVector<qreal>{0.001, 2};
    // Flat caps add nothing, so at width 4 the dashes are 12 pixels long and 4 apart.
    QTest::newRow("geometric dash flat")
        << uint(kPenGeometric | kPenDash | kPenEndCapFlat) << 4 << int(Qt::CustomDashLine)
        << int(Qt::FlatCap) << QVector<qreal>{3, 1};
    // The cap of -1 is a filler: the test returns before comparing it.
    QTest::newRow("null") << uint(kPenNull) << 1 << int(Qt::NoPen) << -1 << QVector<qreal>{};
}

void GraphCanvasTest::penStylesMapToQtPens() {
    QFETCH(uint, style);
    QFETCH(int, width);
    QFETCH(int, qtStyle);
    QFETCH(int, cap);
    QFETCH(QVector<qreal>, pattern);
    const QPen pen = canvasPenToQPen({style, width, canvasRgb(1, 2, 3)});
    QCOMPARE(int(pen.style()), qtStyle);
    if (qtStyle == Qt::NoPen)
        return;
    QCOMPARE(pen.color(), QColor(1, 2, 3));
    QCOMPARE(pen.width(), width);
    QCOMPARE(int(pen.capStyle()), cap);
    if (!pattern.isEmpty())
        QCOMPARE(pen.dashPattern(), pattern);
}

void GraphCanvasTest::xorTwiceRestoresThePicture() {
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    canvas.setPen({kPenSolid, 2, canvasRgb(0, 0, 255)});
    canvas.moveTo(0, 30);
    canvas.lineTo(59, 30);
    canvas.flush();
    const QImage before = image.copy();
    canvas.setXorMode(true);
    // White flips all bits of a channel: white becomes (0, 0, 0) and blue (0, 0, 255) becomes
    // (255, 255, 0).
    canvas.setPen({kPenSolid, 2, canvasRgb(255, 255, 255)});
    canvas.setBrush({canvasRgb(255, 255, 255), false});
    canvas.ellipse(10, 10, 50, 50);
    QCOMPARE(image.pixel(30, 20), qRgb(0, 0, 0));     // white inverted
    QCOMPARE(image.pixel(30, 30), qRgb(255, 255, 0)); // the blue line inverted
    // Fill and outline overlap here; XORed one after the other they would cancel and leave white.
    QCOMPARE(image.pixel(30, 11), qRgb(0, 0, 0));     // the outline once, not twice
    QCOMPARE(image.pixel(2, 2), qRgb(255, 255, 255));
    canvas.ellipse(10, 10, 50, 50);
    canvas.setXorMode(false);
    painter.end();
    QCOMPARE(image, before);
}

// The live marker at Idle, at the bottom: nothing of it lands on the vertical axis's labels or
// below the plot.
void GraphCanvasTest::cursorMarkerAtIdleStaysInsideThePlot() {
    const QSize size(900, 520);
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    CGraphEngine engine(kTuningTraceCount, kTuningPointCount);
    setUpTuning(engine, size, font);
    const QImage without = render(engine, size, font, false);
    // The value -1000 is far below the axis, so the marker belongs at the bottom left corner,
    // where it could spill out on two sides.
    engine.SetCursorMarker(0.0f, -1000.0f, 0.0f);
    const QImage with = render(engine, size, font, false);
    QVERIFY(with != without); // the marker shows
    // Both pictures come from the same engine and differ only in the marker, so a changed pixel is
    // the marker's. One pixel past either edge is tolerated.
    const int left = engine.ColumnToX(0);
    const int bottom = engine.ValueToY(static_cast<float>(engine.GetScale().verticalMinimum));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (x < left - 1 || y > bottom + 1)
                QVERIFY2(with.pixel(x, y) == without.pixel(x, y),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
}

void GraphCanvasTest::tuningPicture() {
    const QSize size(900, 520);
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    CGraphEngine engine(kTuningTraceCount, kTuningPointCount);
    setUpTuning(engine, size, font);
    render(engine, size, font, false); // the scale that input uses

    // Click on trace 3 at 60 %: selected, current (drawn last) and with a call-out.
    QVERIFY(engine.OnMouseDown(0, engine.ColumnToX(6), engine.ValueToY(tuningValue(3, 6))));
    QCOMPARE(engine.GetCurrentTrace(), 3);
    // At 90 the marker is above the curves, whose highest point is 85, so it meets none of them.
    // It starts at column 2.5; 1.5 columns further is column 4, which is checked below.
    engine.SetCursorMarker(2.5f, 90.0f, 1.5f);
    const QImage image = render(engine, size, font, false);
    QVERIFY(image.save(outputPath(QStringLiteral("graph-tuning.png"))));

    const GraphStyle& style = engine.GetStyle();
    for (int i = 0; i < 3; ++i) {
        const int t = kTuningTraces[i];
        for (int c = 0; c < 10; ++c) {
            const int x = engine.ColumnToX(c);
            const int y = engine.ValueToY(tuningValue(t, c));
            const QRgb want =
                t == 3 && c == 6 ? rgb(style.selectionColour) : rgb(kTuningColours[i]);
            QVERIFY2(image.pixel(x, y) == want,
                     qPrintable(QStringLiteral("trace %1 column %2 at (%3, %4): %5")
                                    .arg(t)
                                    .arg(c)
                                    .arg(x)
                                    .arg(y)
                                    .arg(describe(image.pixel(x, y)))));
        }
    }
    // The cursor marker: background inverted inside, red circle around.
    const int cx = engine.ColumnToX(2.5f);
    const int cy = engine.ValueToY(90.0f);
    // Black is white XORed with white. The offset of 6, 6 is still inside the circle; its red
    // outline is met 19 pixels from the centre.
    QCOMPARE(image.pixel(cx, cy), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(cx + 6, cy + 6), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(cx + 19, cy), qRgb(255, 0, 0));
    const int cx2 = engine.ColumnToX(4.0f);
    QCOMPARE(image.pixel(cx2 + 2, cy + 2), qRgb(0, 0, 0));
    // The call-out above the graph: text background and leader in yellow.
    QVERIFY(countColour(image, rgb(style.callOutBackground), QRect(0, 0, size.width(), 20)) > 40);
}

// Feeds 250 samples through a ring of 200 columns, so that the oldest 50 drop out and column c
// shows sample c + 50. The expectations below rest on that shift.
void GraphCanvasTest::ringPicture() {
    const QSize size(1000, 360);
    const QFont font(QStringLiteral("DejaVu Sans"), 8);
    int viewer = 0;
    CGraphEngine engine(kViewerTraceCount, kViewerPointCount, &viewer);
    GraphStyle style;
    style.labelStep = 10;
    style.flags = 0xFF;
    engine.SetStyle(style);
    engine.SetNumericXLabels(0, 0.1);
    measureLabels(engine, font);
    engine.SetGeometry(20, 20, size.width() - 40, size.height() - 40);
    engine.ResetPoints();
    for (int t = 0; t < 3; ++t) {
        engine.SetTraceWidth(t, -1);
        engine.SetTraceVisible(t, true);
        engine.SetTraceText(t, "Engine speed", "%s s: %.0f rpm");
    }
    // The curves keep to bands of their own, 700 to 1300, 1800 to 2200 and 300 to 500, so none
    // hides another and the value 1500 is free for checking the gap markers.
    auto sample = [](int t, int i) {
        switch (t) {
        case 0:
            return 1000.0f + 300.0f * std::sin(i / 15.0f);
        case 1:
            return 2000.0f + 200.0f * std::cos(i / 20.0f);
        default:
            return 400.0f + 100.0f * std::sin(i / 9.0f);
        }
    };
    // Samples 230 to 234 of trace 1 end up in columns 180 to 184. Their value is still passed;
    // only the flag marks them as missing.
    auto missing = [](int t, int i) { return t == 1 && i >= 230 && i < 235; };
    int samples = 0;
    for (; samples < 250; ++samples) {
        for (int t = 0; t < 3; ++t) {
            engine.AppendValue(t, sample(t, samples), missing(t, samples));
            engine.UpdateTraceRange(t);
        }
        // Adding 5 before the integer division rounds to the nearest ten: with samples at 249, 255
        // / 10 gives 25.
        if (engine.Advance())
            engine.SetNumericXLabels((samples + 1 + 5) / 10, 0.1);
    }
    QCOMPARE(engine.GetColumnValue(0, 0), sample(0, 50));
    engine.SetXMarker(60, true);
    engine.SetXMarker(150, true);

    // Colours first, without the call-out leader crossing the curves.
    QImage image = render(engine, size, font, true);
    const float step = engine.GetScale().horizontalStep;
    const int plotLeft = engine.GetScale().plotLeft;
    // A gap marker stands half a step to the left of its column: for column 60 that is 59.5 steps
    // from plotLeft. The clamp keeps column 0 from landing left of the plot.
    auto gapX = [&](int c) { return std::max<int>(int(c * step + plotLeft - step / 2), plotLeft); };
    for (int t = 0; t < 3; ++t) {
        const QRgb want = rgb(engine.GetTrace(t)->colour);
        for (int c = 0; c < 200; ++c) {
            const int i = c + 50;
            // The markers can cover the curves, so the columns beside them are skipped too: 59 to
            // 61 and 149 to 151.
            if (missing(t, i) || std::abs(c - 60) <= 1 || std::abs(c - 150) <= 1)
                continue;
            const int x = engine.ColumnToX(c);
            const int y = engine.ValueToY(sample(t, i));
            QVERIFY2(image.pixel(x, y) == want, qPrintable(QStringLiteral("trace %1 column %2: %3")
                                                               .arg(t)
                                                               .arg(c)
                                                               .arg(describe(image.pixel(x, y)))));
        }
    }
    // No line over the missing samples (columns 180 ... 184).
    const QRect gap(engine.ColumnToX(180) + 3, 0, engine.ColumnToX(184) - engine.ColumnToX(180) - 6,
                    size.height());
    // The rectangle is four column steps less 6 pixels wide, to stay clear of the line ends. The
    // step has to exceed 1.5 pixels, or the rectangle is empty and the count 0 in any case.
    QCOMPARE(countColour(image, rgb(engine.GetTrace(1)->colour), gap), 0);
    for (int c : {60, 150}) {
        const QRgb pixel = image.pixel(gapX(c), engine.ValueToY(1500.0f));
        QVERIFY2(pixel == qRgb(255, 255, 160) || pixel == qRgb(255, 0, 0),
                 qPrintable(describe(pixel)));
    }

    // Hovering over column 0 shows sample 50.
    QVERIFY(engine.OnMouseMove(false, engine.ColumnToX(0), engine.ValueToY(sample(0, 50))));
    image = render(engine, size, font, true);
    QVERIFY(image.save(outputPath(QStringLiteral("graph-ring.png"))));
    // These 20 rows lie above the top edge given to SetGeometry(). A minimum is asked, not an
    // exact count, since the text's pixels depend on the font.
    QVERIFY(countColour(image, rgb(style.callOutBackground), QRect(0, 0, size.width(), 20)) > 40);
}

void GraphCanvasTest::widgetEditsThroughPointerKeysAndWheel() {
    CGraphEngine engine(kTuningTraceCount, kTuningPointCount);
    GraphWidget widget(engine);
    widget.resize(900, 520);
    setUpTuning(engine, widget.size(), widget.font());
    widget.measureLabels();
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The scale comes from a drawing, and the positions computed next need it.
    widget.render();

    const QPoint grab(engine.ColumnToX(4), engine.ValueToY(tuningValue(2, 4)));
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, grab);
    // verticalScale is in pixels per unit and y grows downwards, so 10 units up means subtracting
    // 10 * scale pixels.
    const float scale = engine.GetScale().verticalScale;
    const QPoint to = grab - QPoint(0, int(std::lround(10 * scale)));
    // In a move event button() is NoButton and buttons() holds what is pressed, here the left
    // button for a drag. sendEvent() delivers at once, before the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget.mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
    const float dragged = engine.GetColumnValue(2, 4);
    // The target is 36 + 10 = 46, give or take 1 because the distance was rounded to whole pixels.
    QVERIFY2(std::fabs(dragged - (tuningValue(2, 4) + 10)) <= 1.0f,
             qPrintable(QString::number(dragged)));

    QTest::keyClick(&widget, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(engine.GetColumnValue(2, 4), dragged + 5);
    // A wheel notch is 120, so -360 is three notches down, each taking 1 off: dragged + 5 - 3
    // gives dragged + 2.
    QWheelEvent wheel(QPointF(grab), widget.mapToGlobal(QPointF(grab)), QPoint(), QPoint(0, -360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
    QCOMPARE(engine.GetColumnValue(2, 4), dragged + 2);
    QTest::keyClick(&widget, Qt::Key_Right);
    QCOMPARE(engine.GetCurrentPoint(), 5);

    QVERIFY(widget.grab().save(outputPath(QStringLiteral("graph-widget.png"))));
}

// The QApplication made here serves the image tests too, as drawing text with QPainter needs its
// font support.
QTEST_MAIN(GraphCanvasTest)
#include "graphcanvas_test.moc"
