#include "tuning/gdxview.h"

#include "document/gdxdoc.h"
#include "graph/canvas.h"
#include "shell/documentundo.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The tuning graph's column labels: "Idle", "10%" ... "80%", "WOT".
void labelColumns(CGraphEngine& engine) {
    engine.SetXLabel(0, "Idle");
    for (int c = 1; c < CGDXView::Points - 1; ++c)
        engine.SetXLabel(c, std::to_string(10 * c) + "%");
    engine.SetXLabel(CGDXView::Points - 1, "WOT");
}

// A number as a spreadsheet cell: C locale first, then the user's, then with a decimal comma.
std::optional<float> parseCell(QString cell) {
    bool ok = false;
    float value = QLocale::c().toFloat(cell, &ok);
    if (!ok)
        value = QLocale().toFloat(cell, &ok);
    if (!ok && cell.count(QLatin1Char(',')) == 1 && !cell.contains(QLatin1Char('.')))
        value = QLocale::c().toFloat(cell.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok ? std::optional<float>(value) : std::nullopt;
}

} // namespace

CGDXView::CGDXView(CGDXDoc& doc, DocumentUndo& undo, QWidget* parent)
    : GraphWidget(parent), doc_(doc), undo_(undo) {
    labelColumns(engine_);
    setEngine(engine_);
    engine_.SetEditable(1);
    engine_.SetValueCallback(&doc_);
    doc_.SetGraphEngine(&engine_);
    doc_.setShowDisplayUnits(true);
    doc_.FillGraph();
    connect(this, &CGDXView::edited, this, &CGDXView::checkSchedule);
}

CGDXView::~CGDXView() {
    doc_.SetGraphEngine(nullptr);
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
    canvas.textOut(scale.plotLeft + static_cast<int>(scale.horizontalStep * 9.0f) - 4, 24, text);
    canvas.setBackgroundMode(BackgroundMode::Transparent);
}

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
    for (int c = 0; c < Points; ++c)
        cells << QLocale::c().toString(engine_.GetColumnValue(trace, c), 'g', 7);
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

bool CGDXView::pasteText(const QString& text) {
    const int trace = currentCurve();
    if (trace < 0)
        return false;
    const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Tabs separate spreadsheet cells, so a comma inside one is a decimal comma.
    const QRegularExpression separators(
        line.contains(QLatin1Char('\t')) ? QStringLiteral("[\\t;]+") : QStringLiteral("[\\s,;]+"));
    std::vector<float> values;
    for (const QString& cell : line.split(separators, Qt::SkipEmptyParts)) {
        const std::optional<float> value = parseCell(cell.trimmed());
        if (!value)
            return false;
        if (values.size() < static_cast<std::size_t>(Points))
            values.push_back(*value);
    }
    if (values.empty())
        return false;
    undo_.record(tr("Paste Curve"), [&] {
        for (std::size_t c = 0; c < values.size(); ++c) {
            std::int16_t adjustment = 0;
            const auto point = static_cast<std::int16_t>(c);
            const float shown = doc_.GraphValueChanged(static_cast<std::int16_t>(trace), point,
                                                       values[c], adjustment);
            engine_.SetPointValue(trace, point, shown);
        }
        engine_.UpdateTraceRange(trace);
    });
    update();
    emit edited();
    return true;
}

void CGDXView::print(QPrinter& printer) {
    const QImage picture = render();
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    const QSize logical = picture.deviceIndependentSize().toSize();
    QSize size = logical;
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(QRect(QPoint(), logical));
    painter.drawImage(0, 0, picture);
}

int CGDXView::currentPointKey() const {
    return 1 + engine_.GetCurrentTrace() * 16 + engine_.GetCurrentPoint();
}

void CGDXView::recordStep(const std::function<void()>& step) {
    undo_.record(tr("Step Point"), step, currentPointKey());
    emit edited();
}

void CGDXView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        undo_.begin();
    GraphWidget::mousePressEvent(event);
}

void CGDXView::mouseReleaseEvent(QMouseEvent* event) {
    GraphWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && undo_.recording()) {
        undo_.commit(tr("Move Point"));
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

QImage CGDXView::render() {
    return drawnImage(engine_, [this](Canvas& canvas) {
        engine_.Draw(canvas);
        drawScheduleProblems(canvas);
        marks_.draw(canvas, engine_);
        engine_.DrawCursorMarker(canvas);
        engine_.DrawCallOut(canvas);
        marks_.drawHovered(canvas, engine_);
    });
}

void CGDXView::mouseMoveEvent(QMouseEvent* event) {
    GraphWidget::mouseMoveEvent(event);
    if ((event->buttons() & Qt::LeftButton) != 0 && undo_.recording())
        checkSchedule(); // while dragging
    if (marks_.empty())
        return;
    const QPoint p = event->position().toPoint();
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
    if (engineKey(event->key()) == 0) {
        GraphWidget::keyPressEvent(event);
        return;
    }
    recordStep([&] { GraphWidget::keyPressEvent(event); });
}

void CGDXView::wheelEvent(QWheelEvent* event) {
    recordStep([&] { GraphWidget::wheelEvent(event); });
}
