/*
 * Draws the calibration's curves with a graph engine that the view owns and the document fills
 * through a pointer, and wraps mouse, key, wheel and paste input in undo steps. Each such edit
 * ends in the edited signal, which the constructor ties to the schedule check; the check stores
 * its findings, and render paints them over the curves. A drag spans several events: the press
 * opens a recording, moves recheck the schedule, the release commits it. The printout borrows the
 * same engine with another geometry and must hand it back in the view's layout.
 */
#include "tuning/gdxview.h"

#include "base/notifier.h"
#include "base/typednumber.h"
#include "document/gdxdoc.h"
#include "graph/canvas.h"
#include "graph/qpaintercanvas.h"
#include "shell/documentundo.h"
#include "tuning/graphcontrols.h"
#include "tuning/tuningprintout.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

namespace {

// The tuning graph's column labels: "Idle", "10%" ... "80%", "WOT".
void labelColumns(CGraphEngine& engine) {
    engine.SetXLabel(0, "Idle");
    // With Points at 10 the loop covers columns 1 to 8, so the percentages end at 80% and the last
    // column, 9, is WOT instead of 90%.
    for (int c = 1; c < CGDXView::Points - 1; ++c)
        engine.SetXLabel(c, std::to_string(10 * c) + "%");
    engine.SetXLabel(CGDXView::Points - 1, "WOT");
}

} // namespace

// The document gets the engine's pointer and the display unit setting before the first FillGraph,
// which depends on both. The connection at the end reruns the schedule check at each edited
// signal, so the editing methods need not call it.
CGDXView::CGDXView(CGDXDoc& doc, DocumentUndo& undo, QWidget* parent)
    : GraphWidget(parent), doc_(doc), undo_(undo) {
    // Bars and docks give way before the curves do.
    setMinimumHeight(MinimumHeight);
    labelColumns(engine_);
    setEngine(engine_);
    engine_.SetEditable(1);
    engine_.SetValueCallback(&doc_);
    doc_.SetGraphEngine(&engine_);
    doc_.setShowDisplayUnits(true);
    doc_.FillGraph();
    connect(this, &CGDXView::edited, this, &CGDXView::checkSchedule);
}

// The engine is a member and goes with the view, while the document is only referenced and lives
// on; clearing the pointer keeps it from reaching a destroyed engine.
CGDXView::~CGDXView() {
    doc_.SetGraphEngine(nullptr);
}

QString CGDXView::unitText() const {
    return QString::fromStdString(GraphControls::ShownUnits(engine_));
}

// Later layers cover earlier ones: problem boxes and shift marks lie over the curves, the cursor
// marker and call-out over those, and the hovered mark's details on top.
QImage CGDXView::render() {
    QImage image = drawnImage(engine_, [this](Canvas& canvas) {
        engine_.Draw(canvas);
        drawScheduleProblems(canvas);
        marks_.draw(canvas, engine_);
        engine_.DrawCursorMarker(canvas);
        engine_.DrawCallOut(canvas);
        marks_.drawHovered(canvas, engine_);
    });
    const QString unit = unitText();
    if (unit.isEmpty())
        return image;
    // In the margin above the plot, right of the vertical axis's labels.
    QPainter painter(&image);
    painter.setFont(font());
    // On the graph's own background (a definition's colour), not the window's: dark or light.
    const QColor background = canvasColourToQColor(engine_.GetBackgroundColour());
    painter.setPen(background.lightness() < 128 ? Qt::white : Qt::black);
    const int top = 1;
    const int bottom = UnitMarginTop - 2;
    painter.drawText(QRect(engine_.ColumnToX(0) + 4, top, width(), bottom - top),
                     Qt::AlignLeft | Qt::AlignBottom, unit);
    return image;
}

void CGDXView::refill() {
    doc_.FillGraph();
    checkSchedule();
    update();
}

void CGDXView::checkSchedule() {
    const ShiftCurveSet curves = ReadShiftCurves(doc_, engine_);
    problems_ = CheckSchedule(curves);
    problemTraces_.clear();
    // A problem names its curves by position in the local curve set, which is gone after this
    // call, so the trace numbers are looked up now. Entry i here belongs to entry i of problems_;
    // the drawing relies on both lists being refilled together.
    for (const ScheduleProblem& p : problems_)
        problemTraces_.emplace_back(curves.curves[p.first].trace, curves.curves[p.second].trace);
    update();
}

void CGDXView::drawScheduleProblems(Canvas& canvas) const {
    if (problems_.empty())
        return;
    constexpr CanvasColour Red = 0x0000E0;
    canvas.setXorMode(false);
    canvas.setPen({kPenSolid, 2, Red});
    canvas.setBrush({0, true});
    bool anyShown = false;
    for (std::size_t i = 0; i < problems_.size(); ++i) {
        for (const int t : {problemTraces_[i].first, problemTraces_[i].second}) {
            const GraphTrace* trace = engine_.GetTrace(t);
            if (trace == nullptr || trace->visible == 0)
                continue;
            anyShown = true;
            const int x = engine_.ColumnToX(static_cast<float>(problems_[i].column));
            const int y = engine_.ValueToY(engine_.GetColumnValue(t, problems_[i].column));
            canvas.rectangle(x - 7, y - 7, x + 8, y + 8);
        }
    }
    std::string text = "Schedule: " + problems_.front().text;
    if (problems_.size() > 1)
        text += " (and " + std::to_string(problems_.size() - 1) + " more)";
    if (!anyShown)
        text += " (curves hidden)";
    const GraphScale& scale = engine_.GetScale();
    // Top right of the plot, clear of the call-out that stands top left.
    canvas.setTextAlign({TextHAlign::Right, TextVAlign::Top});
    canvas.setBackgroundMode(BackgroundMode::Opaque);
    canvas.setBackgroundColour(0xFFFFFF);
    canvas.setTextColour(Red);
    // Ten points leave nine steps between them, so plotLeft plus nine steps is the x of the last
    // column; the text ends 4 pixels left of it.
    canvas.textOut(scale.plotLeft + static_cast<int>(scale.horizontalStep * 9.0f) - 4, 24, text);
    canvas.setBackgroundMode(BackgroundMode::Transparent);
}

// A hidden current trace counts as none, so copy and paste cannot act on a curve that is not on
// screen.
int CGDXView::currentCurve() const {
    const int trace = engine_.GetCurrentTrace();
    const GraphTrace* t = engine_.GetTrace(trace);
    return t != nullptr && t->visible ? trace : -1;
}

QString CGDXView::copyText() const {
    const int trace = currentCurve();
    if (trace < 0)
        return {};
    QStringList cells;
    // The C locale writes a point as the decimal sign whatever the user's settings, so 12.5 is
    // copied as "12.5" everywhere. Ten cells give nine tabs.
    for (int c = 0; c < Points; ++c)
        cells << QLocale::c().toString(engine_.GetColumnValue(trace, c), 'g', 7);
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// The line is checked as a whole before anything is written, so a refused paste leaves neither a
// changed cell nor an undo step. The engine's points take what GraphValueChanged returns rather
// than the pasted number, so the graph shows the value after clamping.
bool CGDXView::pasteText(const QString& text) {
    const int trace = currentCurve();
    if (trace < 0)
        return false;
    const std::string pasted = text.toStdString();
    const std::vector<std::string_view> lines = typed::splitLines(pasted);
    const std::string line = lines.empty() ? std::string() : std::string(lines.front());
    const typed::NumberLine numbers = typed::parseLine(line);
    QString refusal;
    if (numbers.badCell)
        refusal = tr("\"%1\" is not a number.").arg(QString::fromStdString(*numbers.badCell));
    else if (numbers.values.size() != static_cast<std::size_t>(Points))
        refusal = (numbers.values.size() == 1
                       ? tr("The line holds 1 number; a curve takes %1, Idle to WOT.").arg(Points)
                       : tr("The line holds %1 numbers; a curve takes %2, Idle to WOT.")
                             .arg(numbers.values.size())
                             .arg(Points));
    if (!refusal.isEmpty()) {
        doc_.notifier().message(
            (refusal + tr("\n\nNothing was pasted: copy one line of %1 numbers (tab-separated "
                          "from a spreadsheet) and paste again.")
                           .arg(Points))
                .toStdString(),
            tr("Paste Curve").toStdString(), MessageIcon::Warning);
        return false;
    }
    undo_.record(tr("Paste %1").arg(curveName(trace)), [&] {
        for (int c = 0; c < Points; ++c) {
            std::int16_t adjustment = 0;
            const auto point = static_cast<std::int16_t>(c);
            const float shown = doc_.GraphValueChanged(
                static_cast<std::int16_t>(trace), point,
                static_cast<float>(numbers.values[static_cast<std::size_t>(c)]), adjustment);
            engine_.SetPointValue(trace, point, shown);
        }
        engine_.UpdateTraceRange(trace);
    });
    update();
    emit edited();
    return true;
}

void CGDXView::print(QPrinter& printer) {
    QPainter painter(&printer);
    paintPrintout(painter, painter.viewport(),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

// The page is filled from both ends, title at the top and legend at the bottom, because the
// legend's rows must be counted before the graph's height is known.
void CGDXView::paintPrintout(QPainter& painter, const QRect& page, const QString& date) {
    const TuningPrintout text = TuningPrintout::Describe(doc_, engine_, date.toStdString());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The other sizes derive from this one: a page 6000 pixels high gives 100, hence a title of
    // 200 and pen samples of 400. The lower bound keeps font sizes above zero, as setPixelSize
    // needs.
    const int unit = std::max(1, page.height() / 60); // one line of small text
    QFont titleFont = font();
    titleFont.setPixelSize(unit * 2);
    titleFont.setBold(true);
    QFont smallFont = font();
    smallFont.setPixelSize(unit);
    painter.setPen(Qt::black);

    // Title and details at the top.
    QRect rest = page;
    painter.setFont(titleFont);
    const int titleHeight = QFontMetrics(titleFont, painter.device()).height();
    painter.drawText(QRect(rest.left(), rest.top(), rest.width(), titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(text.title));
    rest.setTop(rest.top() + titleHeight);
    painter.setFont(smallFont);
    const QFontMetrics small(smallFont, painter.device());
    painter.drawText(QRect(rest.left(), rest.top(), rest.width(), small.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(text.details));
    rest.setTop(rest.top() + small.height() * 2);

    // The legend at the bottom: a pen sample and the curve's name (and unit) per entry, in
    // rows as wide as the page.
    const int sample = unit * 4;
    const int gap = unit * 2;
    std::vector<std::pair<QString, const TuningPrintout::LegendEntry*>> entries;
    for (const TuningPrintout::LegendEntry& e : text.legend)
        entries.emplace_back(
            QString::fromStdString(e.unit.empty() ? e.name : e.name + " (" + e.unit + ")"), &e);
    std::vector<int> rowStarts{0};
    int x = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int w = sample + unit / 2 + small.horizontalAdvance(entries[i].first) + gap;
        // Entries of 400 on a page 1000 wide: the third would reach 1200, so it opens the second
        // row and rowStarts becomes 0, 2. The test of x keeps an entry wider than the page from
        // leaving an empty row before it.
        if (x > 0 && x + w > page.width()) {
            rowStarts.push_back(static_cast<int>(i));
            x = 0;
        }
        x += w;
    }
    const int rowHeight = small.height() * 3 / 2;
    const int legendHeight = entries.empty() ? 0 : rowHeight * static_cast<int>(rowStarts.size());
    int y = page.bottom() - legendHeight + 1;
    for (std::size_t r = 0; r < rowStarts.size() && !entries.empty(); ++r) {
        const std::size_t end =
            r + 1 < rowStarts.size() ? static_cast<std::size_t>(rowStarts[r + 1]) : entries.size();
        x = page.left();
        for (std::size_t i = static_cast<std::size_t>(rowStarts[r]); i < end; ++i) {
            const TuningPrintout::LegendEntry& e = *entries[i].second;
            QPen pen = canvasPenToQPen({e.penStyle, std::max(2, e.width), e.colour});
            pen.setWidthF(unit / 4.0);
            pen.setCosmetic(false);
            painter.setPen(pen);
            const int middle = y + rowHeight / 2;
            painter.drawLine(x, middle, x + sample, middle);
            painter.setPen(Qt::black);
            const int textX = x + sample + unit / 2;
            const int textWidth = small.horizontalAdvance(entries[i].first);
            painter.drawText(QRect(textX, y, textWidth + 1, rowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, entries[i].first);
            x = textX + textWidth + gap;
        }
        y += rowHeight;
    }
    rest.setBottom(page.bottom() - legendHeight - unit);

    // The graph in the rest, drawn as lines and text (not a picture), so that grid lines stay in
    // any resolution: the engine lays it out in a logical page 1600 units wide.
    constexpr int LogicalWidth = 1600;
    if (rest.height() > 0) {
        // A rest of 4800 by 6000 pixels gives a scale of 3 and a logical page of 1600 by 2000, so
        // fonts and margins in logical units grow with the paper.
        const double scale = static_cast<double>(rest.width()) / LogicalWidth;
        const int logicalHeight = static_cast<int>(rest.height() / scale);
        painter.translate(rest.topLeft());
        painter.scale(scale, scale);
        painter.fillRect(QRect(0, 0, LogicalWidth, logicalHeight),
                         canvasColourToQColor(engine_.GetBackgroundColour()));
        QFont graphFont = font();
        graphFont.setPixelSize(20);
        painter.setFont(graphFont);
        {
            // The block ends the canvas, flushed, before the painter is used directly again. The
            // labels are measured on this canvas because its font differs from the window's.
            QPainterCanvas canvas(painter);
            engine_.SetGeometry(0, UnitMarginTop, LogicalWidth - 20,
                                logicalHeight - UnitMarginTop - 10);
            engine_.MeasureXLabels(canvas);
            engine_.Draw(canvas);
            canvas.flush();
        }
        const QString units = unitText();
        if (!units.isEmpty()) {
            painter.setPen(Qt::black);
            painter.drawText(QRect(engine_.ColumnToX(0) + 4, 0, LogicalWidth, UnitMarginTop - 2),
                             Qt::AlignLeft | Qt::AlignBottom, units);
        }
    }
    painter.restore();
    // The view's own layout again.
    engine_.SetGeometry(20, 20, width() - 50, height() - 40);
    // The printout measured the labels in its own font, so they are measured again for the window.
    // With the printed geometry left in place, mouse positions would be matched to the wrong
    // points.
    measureLabels();
}

QString CGDXView::curveName(int trace) const {
    const GraphTrace* t = engine_.GetTrace(trace);
    return t != nullptr && !t->name.empty() ? QString::fromStdString(t->name)
                                            : tr("Curve %1").arg(trace);
}

QString CGDXView::selectedCurvesName() const {
    const int current = engine_.GetCurrentTrace();
    int others = 0;
    for (int t = 0; t < Traces; ++t)
        if (t != current && engine_.GetTrace(t)->hasSelection != 0)
            ++others;
    const QString name = curveName(current);
    if (others == 0)
        return name;
    return (others == 1 ? tr("%1 and 1 more curve") : tr("%1 and %2 more curves"))
        .arg(name)
        .arg(others);
}

// Points is 10, so 16 keys per trace keep the traces apart: trace 2, point 3 gives 1 + 32 + 3 =
// 36. The 1 lifts the key of trace 0, point 0 above zero.
int CGDXView::currentPointKey() const {
    return 1 + engine_.GetCurrentTrace() * 16 + engine_.GetCurrentPoint();
}

// Name and key are worked out before the step runs, so they describe the selection the input met,
// not the one it may leave.
void CGDXView::recordStep(const std::function<void()>& step) {
    undo_.record(tr("Step %1").arg(selectedCurvesName()), step, currentPointKey());
    emit edited();
}

// The recording opens before the base class handles the press, so that whatever the press changes
// is part of the step.
void CGDXView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        undo_.begin();
    GraphWidget::mousePressEvent(event);
}

// The base class finishes the drag first, so its last change is still recorded. Testing recording
// skips a release with no open recording, such as the one after a double click on a shift mark,
// which returns before the base class sees it.
void CGDXView::mouseReleaseEvent(QMouseEvent* event) {
    GraphWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && undo_.recording()) {
        undo_.commit(tr("Drag %1").arg(selectedCurvesName()));
        emit edited();
    }
}

void CGDXView::setShiftMarks(const ShiftCurveSet& curves, const std::vector<ShiftEvent>& shifts,
                             const std::vector<LockupEvent>& lockups) {
    marks_.set(curves, shifts, lockups);
    update();
}

void CGDXView::clearShiftMarks() {
    marks_.clear();
    update();
}

void CGDXView::mouseMoveEvent(QMouseEvent* event) {
    GraphWidget::mouseMoveEvent(event);
    if ((event->buttons() & Qt::LeftButton) != 0 && undo_.recording())
        checkSchedule(); // while dragging
    if (marks_.empty())
        return;
    const QPoint p = event->position().toPoint();
    // With the button down no mark is hovered, so its details do not cover the point being
    // dragged.
    const int hit =
        (event->buttons() & Qt::LeftButton) != 0 ? -1 : marks_.hit(engine_, p.x(), p.y());
    if (marks_.setHovered(hit))
        update();
}

void CGDXView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int hit = marks_.hit(engine_, p.x(), p.y());
    if (event->button() == Qt::LeftButton && hit >= 0) {
        emit shiftMarkActivated(marks_.marks()[static_cast<std::size_t>(hit)].record);
        return;
    }
    GraphWidget::mouseDoubleClickEvent(event);
}

void CGDXView::keyPressEvent(QKeyEvent* event) {
    // engineKey gives 0 for keys the engine does not use; those pass through without an undo step
    // or an edited signal.
    if (engineKey(event->key()) == 0) {
        GraphWidget::keyPressEvent(event);
        return;
    }
    recordStep([&] { GraphWidget::keyPressEvent(event); });
}

// Wheel steps carry the same merge key as key steps, that of the current point.
void CGDXView::wheelEvent(QWheelEvent* event) {
    recordStep([&] { GraphWidget::wheelEvent(event); });
}
