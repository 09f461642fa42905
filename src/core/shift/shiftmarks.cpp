/*
 * Keeps a mark for every shift or converter clutch event that can be placed on a tuning curve, and
 * draws the marks over the graph. Adding an event formats its detail text at once and stores the
 * mark, plus a separate offset entry when the event has an offset. Drawing, hit testing and the
 * detail box share one position function, so a mark on a hidden trace is neither painted nor
 * found. The offsets feed the per-column summaries. The hovered mark is held as an index, which is
 * reset whenever marks are removed.
 */
#include "shift/shiftmarks.h"

#include "graph/canvas.h"
#include "graph/graphengine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

std::string line(const char* label, std::optional<double> v, int decimals, const char* unit) {
    // A missing or non-finite value yields an empty string, so its line simply drops out of the
    // joined details.
    if (!v || !std::isfinite(*v))
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "%s %.*f%s%s\n", label, decimals, *v, *unit ? " " : "", unit);
    return text;
}

} // namespace

void ShiftMarks::clear() {
    marks_.clear();
    offsets_.clear();
    hovered_ = -1;
}

void ShiftMarks::keepNewest(std::size_t count) {
    if (marks_.size() <= count)
        return;
    const std::size_t drop = marks_.size() - count;
    // Marks are dropped by position from the front, offsets by record number, because not every
    // mark has an offset and the two lists do not run in step. With five marks and a count of 3,
    // the third mark's record becomes the limit and offsets below it go.
    const std::uint64_t oldest = marks_[drop].record;
    marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(drop));
    std::erase_if(offsets_, [&](const Offset& o) { return o.record < oldest; });
    // Erasing from the front shifts the remaining indices, so the old one would point to another
    // mark.
    hovered_ = -1;
}

bool ShiftMarks::setHovered(int index) {
    // Any index outside the list means no mark, so the -1 that hit returns can be passed straight
    // in.
    if (index < 0 || index >= static_cast<int>(marks_.size()))
        index = -1;
    // The result tells whether the hovered mark changed, not whether there is one.
    if (index == hovered_)
        return false;
    hovered_ = index;
    return true;
}

void ShiftMarks::drawDetails(Canvas& canvas, const CGraphEngine& engine, const Mark& mark) const {
    int x = 0;
    int y = 0;
    if (!position(engine, mark, x, y))
        return;
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The last line has no newline after it, so the loop ends on npos rather than on the length.
    // Empty details still give one empty line.
    while (at <= mark.details.size()) {
        const std::size_t end = mark.details.find('\n', at);
        lines.push_back(mark.details.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    int width = 0;
    int height = 0;
    // The box fits the widest line, and the tallest line sets the pitch for all of them.
    for (const std::string& l : lines) {
        const TextExtent e = canvas.textExtent(l);
        width = std::max(width, e.width);
        height = std::max(height, e.height);
    }
    const int pad = 4;
    const int boxWidth = width + 2 * pad;
    const int boxHeight = height * static_cast<int>(lines.size()) + 2 * pad;
    // Right of and below the mark, turned to the other side where the plot ends.
    const GraphScale& scale = engine.GetScale();
    // Ten columns have nine gaps, so nine steps from the left edge reach the last column.
    const int right = scale.plotLeft + static_cast<int>(scale.horizontalStep * 9.0f);
    int left = x + 10;
    // With x = 500, a box width of 120 and the edge at 600, the box would end at 630 and so moves
    // to start at 370.
    if (left + boxWidth > right)
        left = x - 10 - boxWidth;
    int top = y + 10;
    if (top + boxHeight > scale.plotBottom)
        top = y - 10 - boxHeight;
    canvas.setPen({kPenSolid, 1, 0x000000});
    canvas.setBrush({0xE1FFFF, false}); // pale yellow
    canvas.rectangle(left, top, left + boxWidth, top + boxHeight);
    canvas.setTextAlign({TextHAlign::Left, TextVAlign::Top});
    canvas.setBackgroundMode(BackgroundMode::Transparent);
    canvas.setTextColour(0x000000);
    for (std::size_t i = 0; i < lines.size(); ++i)
        canvas.textOut(left + pad, top + pad + static_cast<int>(i) * height, lines[i]);
}

void ShiftMarks::set(const ShiftCurveSet& curves, const std::vector<ShiftEvent>& shifts,
                     const std::vector<LockupEvent>& lockups) {
    // A full replacement: shifts are appended first and clutch events after them, so the list as a
    // whole need not run in record order.
    clear();
    for (const ShiftEvent& e : shifts)
        add(curves, e);
    for (const LockupEvent& e : lockups)
        add(curves, e);
}

void ShiftMarks::add(const ShiftCurveSet& curves, const ShiftEvent& e) {
    // Taken over before anything else because place converts the throttle to a column with these
    // percentages. They apply to all marks held, also those added earlier.
    throttle_ = curves.settings.throttle;
    // Without a governing curve, a throttle and a speed, the event has no point in the graph and
    // is left out.
    if (e.curve < 0 || !e.throttle || !e.speed)
        return;
    // The event's curve is an index into the set, not a trace number, so this must be the set the
    // event was measured against. The mark keeps the trace number, which is what the engine is
    // asked for.
    const ShiftCurve& c = curves.curves[static_cast<std::size_t>(e.curve)];
    const std::string unit = curves.speedUnit();
    Mark m{e.record, c.trace, c.name, *e.throttle, *e.speed, {}};
    char head[128];
    std::snprintf(head, sizeof head, "%d-%d %s at %.2f s (record %llu)\n", e.from, e.to,
                  ShiftKindName(e.kind), e.time, static_cast<unsigned long long>(e.record));
    // The curve's name takes the place of a label: joined to a line labelled with a colon it reads
    // like "name: 25.0 mph".
    m.details =
        head + line("Throttle", e.throttle, 1, "%") + line("Speed", e.speed, 1, unit.c_str()) +
        c.name + line(":", e.curveSpeed, 1, unit.c_str()) +
        line("Offset", e.offset, 1, unit.c_str()) + line("Shift time", e.shiftTimeMs, 0, "ms") +
        line("Ratio change", e.inertiaMs, 0, "ms") + line("Flare", e.flareRpm, 0, "rpm") +
        line("Tie-up", e.tieUpRpmPerS, 0, "rpm/s") +
        (e.samples ? "Samples " + std::to_string(*e.samples) + "\n" : std::string()) +
        (e.lowConfidence ? "Low confidence" : "");
    place(std::move(m), e.offset);
}

void ShiftMarks::add(const ShiftCurveSet& curves, const LockupEvent& e) {
    throttle_ = curves.settings.throttle;
    // The same three values are needed as for a shift; gear and slip may be missing and then only
    // shorten the text.
    if (e.curve < 0 || !e.throttle || !e.speed)
        return;
    const ShiftCurve& c = curves.curves[static_cast<std::size_t>(e.curve)];
    const std::string unit = curves.speedUnit();
    Mark m{e.record, c.trace, c.name, *e.throttle, *e.speed, {}};
    char head[128];
    std::snprintf(head, sizeof head, "Converter clutch %s at %.2f s (record %llu)\n",
                  ShiftKindName(e.kind), e.time, static_cast<unsigned long long>(e.record));
    m.details = head + (e.gear ? "Gear " + std::to_string(*e.gear) + "\n" : std::string()) +
                line("Throttle", e.throttle, 1, "%") + line("Speed", e.speed, 1, unit.c_str()) +
                c.name + line(":", e.curveSpeed, 1, unit.c_str()) +
                line("Offset", e.offset, 1, unit.c_str()) + line("Slip", e.slipRpm, 0, "rpm");
    place(std::move(m), e.offset);
}

void ShiftMarks::place(Mark m, const std::optional<double>& offset) {
    // Trailing newlines are cut because drawDetails would turn each into an empty line at the foot
    // of the box.
    while (!m.details.empty() && m.details.back() == '\n')
        m.details.pop_back();
    // The offset is filed under the nearest column: with default columns 34 % is column 3.4 and
    // counts for 3, 35 % is 3.5 and rounds up to 4. This reads the mark, so it has to come before
    // the move below.
    if (offset)
        offsets_.push_back(
            {m.record, m.trace, static_cast<int>(std::lround(columnOf(m.throttle))), *offset});
    marks_.push_back(std::move(m));
}

double ShiftMarks::columnOf(double throttle) const {
    // The negated test also sends NaN to column 0. Both ends are clamped, so the result lies
    // between 0 and 9.
    if (!(throttle > throttle_.front()))
        return 0.0;
    if (throttle >= throttle_.back())
        return 9.0;
    // Gives a fractional column. With default columns, 34 % stops at c = 4, and 3 + (34 - 30) / 10
    // gives 3.4.
    std::size_t c = 1;
    while (c < 9 && throttle > throttle_[c])
        ++c;
    const double span = throttle_[c] - throttle_[c - 1];
    return static_cast<double>(c - 1) + (span > 0 ? (throttle - throttle_[c - 1]) / span : 0.0);
}

bool ShiftMarks::position(const CGraphEngine& engine, const Mark& mark, int& x, int& y) const {
    const GraphTrace* trace = engine.GetTrace(mark.trace);
    // When this returns false, x and y are left untouched and callers must skip the mark.
    if (trace == nullptr || trace->visible == 0)
        return false;
    x = engine.ColumnToX(static_cast<float>(columnOf(mark.throttle)));
    y = engine.ValueToY(static_cast<float>(mark.speed));
    return true;
}

void ShiftMarks::draw(Canvas& canvas, const CGraphEngine& engine) const {
    canvas.setXorMode(false);
    for (const Mark& m : marks_) {
        int x = 0;
        int y = 0;
        if (!position(engine, m, x, y))
            continue;
        // The trace needs no null check, since position has just succeeded for it.
        const CanvasColour colour = engine.GetTrace(m.trace)->colour;
        canvas.setPen({kPenSolid, 1, 0x000000});
        canvas.setBrush({colour, false});
        canvas.ellipse(x - 4, y - 4, x + 5, y + 5);
    }
    // The labels come after all marks and have an opaque white background, so they stay readable
    // on top of them.
    const std::vector<ColumnSummary> dense = columnSummaries(engine);
    canvas.setBackgroundMode(BackgroundMode::Opaque);
    canvas.setBackgroundColour(0xFFFFFF);
    for (const ColumnSummary& s : dense) {
        // Never null here, because columnSummaries leaves out offsets whose trace is missing or
        // hidden.
        const GraphTrace* trace = engine.GetTrace(s.trace);
        char text[48];
        // Shows the number of events and their mean offset with its sign, such as "12: -1.4".
        std::snprintf(text, sizeof text, "%d: %+.1f", s.count, s.meanOffset);
        // The label is anchored to the curve's own value at the column, not to the marks it sums
        // up.
        const float value = engine.GetColumnValue(s.trace, s.column);
        canvas.setTextColour(trace->colour);
        // At the end columns the text stays inside the plot.
        canvas.setTextAlign({s.column == 0   ? TextHAlign::Left
                             : s.column == 9 ? TextHAlign::Right
                                             : TextHAlign::Centre,
                             TextVAlign::Bottom});
        canvas.textOut(engine.ColumnToX(static_cast<float>(s.column)), engine.ValueToY(value) - 8,
                       text);
    }
    canvas.setBackgroundMode(BackgroundMode::Transparent);
}

void ShiftMarks::drawHovered(Canvas& canvas, const CGraphEngine& engine) const {
    // The index needs no upper check: setHovered admits only valid ones, adding marks only
    // appends, and removal resets it.
    if (hovered_ >= 0)
        drawDetails(canvas, engine, marks_[static_cast<std::size_t>(hovered_)]);
}

int ShiftMarks::hit(const CGraphEngine& engine, int x, int y) const {
    int best = -1;
    // One more than the squared radius, so that with the strict comparison below a mark at exactly
    // HitRadius still counts. Squared distances avoid a root, and on a tie the mark added earlier
    // wins.
    int bestDistance = HitRadius * HitRadius + 1;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        int mx = 0;
        int my = 0;
        if (!position(engine, marks_[i], mx, my))
            continue;
        const int d = (mx - x) * (mx - x) + (my - y) * (my - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<ShiftMarks::ColumnSummary>
ShiftMarks::columnSummaries(const CGraphEngine& engine) const {
    // Keyed by trace and column, with the count and sum of the offsets as value. New entries start
    // at zero, and the ordered map returns the summaries by trace, then by column.
    std::map<std::pair<int, int>, std::pair<int, double>> sums;
    for (const Offset& o : offsets_) {
        const GraphTrace* trace = engine.GetTrace(o.trace);
        if (trace == nullptr || trace->visible == 0)
            continue;
        auto& [count, sum] = sums[{o.trace, o.column}];
        ++count;
        sum += o.offset;
    }
    std::vector<ColumnSummary> out;
    for (const auto& [key, value] : sums)
        if (value.first >= DenseCount)
            out.push_back({key.first, key.second, value.first, value.second / value.first});
    return out;
}
