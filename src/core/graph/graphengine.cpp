/*
 * Holds the values of several traces over a fixed number of columns and paints them as a line
 * graph on a Canvas. Each column is filled through AppendValue and AppendRange, then Advance steps
 * the ring shared by all traces. UpdateTraceRange condenses a trace into its extremes, and
 * ComputeScale turns those into the axis ends and pixel factors in scale_, which the drawing
 * methods use for their coordinates. MeasureXLabels has to run before Draw, because the scale
 * reserves room for the label height it stores. Draw covers axes, bands and traces; the call-out,
 * the cursor marker and DrawGapMarkers are separate calls that rely on the scale Draw left behind.
 */
#include "graph/graphengine.h"

#include "graph/checkedformat.h"
#include "graph/graphmath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Traces take these colours in index order and start again at the first once the palette is used
// up.
constexpr CanvasColour kPalette[kGraphPaletteSize] = {
    canvasRgb(0, 0, 255),   canvasRgb(0, 255, 0),   canvasRgb(255, 0, 0),    canvasRgb(255, 0, 255),
    canvasRgb(255, 255, 0), canvasRgb(0, 255, 255), canvasRgb(0, 0, 160),    canvasRgb(0, 128, 0),
    canvasRgb(128, 0, 0),   canvasRgb(128, 0, 128), canvasRgb(128, 128, 0),  canvasRgb(0, 128, 128),
    canvasRgb(192, 64, 64), canvasRgb(0, 255, 192), canvasRgb(64, 255, 128), canvasRgb(128, 0, 192),
    canvasRgb(0, 192, 64),  canvasRgb(255, 0, 128), canvasRgb(255, 128, 0),  canvasRgb(0, 128, 255),
};

// Vertical steps tried in order; the first that keeps the range below the tick count wins.
constexpr int kSteps[] = {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 25000};
// Used when even the largest step times the tick count does not exceed the span. It is the largest
// value a signed 16-bit step can hold.
constexpr int kNoStepFits = 32767;

constexpr CanvasColour kGapFill = canvasRgb(255, 255, 160);
constexpr CanvasColour kGapLine = canvasRgb(255, 0, 0);
constexpr CanvasColour kGapBand = canvasRgb(255, 255, 200);
constexpr CanvasColour kGapStrip = canvasRgb(255, 200, 120);
constexpr int kGapBandMinimumWidth = 3;
constexpr int kGapBandLongestRun = 3; // columns
constexpr int kGapStripHeight = 6;
constexpr CanvasColour kCursorCircle = canvasRgb(255, 0, 0);
constexpr int kCrossHairWidth = 5;
constexpr std::int16_t kDefaultTraceWidth = 2;

// Stops at the first NUL, the end of the text or the length limit, whichever comes first; a text
// without NUL makes find return npos, which loses the min. The array has one extra element, so the
// terminator fits even after a full-length copy. Bytes behind the terminator are left as they
// were.
void copyCut(std::array<char, kGraphXLabelLength + 1>& dest, std::string_view text) {
    const std::size_t n = std::min(text.find('\0'), std::min(text.size(), kGraphXLabelLength));
    std::memcpy(dest.data(), text.data(), n);
    dest[n] = '\0';
}

// With no NUL in the text, find gives npos and the length limit applies; substr itself clips a
// count that runs past the end.
std::string cut(std::string_view text, std::size_t length) {
    return std::string(text.substr(0, std::min(text.find('\0'), length)));
}

} // namespace

// A count of zero, a negative trace count or a failed allocation returns before the two counts are
// assigned, so they keep their initial values.
CGraphEngine::CGraphEngine(std::int16_t traceCount, std::uint16_t pointCount, const void* owner)
    : owner_(owner) {
    if (traceCount <= 0 || pointCount == 0)
        return;
    try {
        points_.resize(static_cast<std::size_t>(traceCount) * pointCount);
        traces_.resize(static_cast<std::size_t>(traceCount));
        labels_.resize(pointCount);
    } catch (const std::bad_alloc&) {
        // An earlier resize may have succeeded before a later one failed, so all three are emptied
        // together and no loop over one of them meets a half-built graph.
        points_.clear();
        traces_.clear();
        labels_.clear();
        return;
    }
    // Assigned once all the storage exists, since the index checks and loops elsewhere take these
    // counts as the size of the arrays.
    traceCount_ = traceCount;
    pointCount_ = pointCount;
    for (int t = 0; t < traceCount_; ++t) {
        // A trace linked to itself is the unlinked state, the same one SetTraceLink restores for
        // -1.
        traces_[t].link = static_cast<std::int16_t>(t);
        traces_[t].colour = kPalette[t % kGraphPaletteSize];
    }
    char text[kGraphAxisLabelSize];
    // Default labels count in tens: "0", "10", "20" and so on, until SetXLabel or
    // SetNumericXLabels replaces them.
    for (int p = 0; p < pointCount_; ++p) {
        std::snprintf(text, sizeof text, "%g", 10.0 * p);
        copyCut(labels_[p].text, text);
    }
}

CGraphEngine::~CGraphEngine() = default;

void CGraphEngine::GetCounts(std::int16_t& traceCount, std::uint16_t& pointCount) const {
    traceCount = traceCount_;
    pointCount = pointCount_;
}

// ---- appearance -------------------------------------------------------------------------------

void CGraphEngine::SetGeometry(int x, int y, int width, int height, const GraphLayout* layout) {
    x_ = graphShort(x);
    y_ = graphShort(y);
    width_ = graphShort(width);
    height_ = graphShort(height);
    // Without a layout the previous one stays in force, so a plain move or resize can pass null.
    if (layout)
        layout_ = *layout;
}

void CGraphEngine::SetStyle(const GraphStyle& style) {
    style_ = style;
}

// Stores the largest width and the largest height, which may come from different labels.
// ComputeScale subtracts the height from the plot and DrawAxes uses both, so this must run again
// after label texts change and before the next Draw.
void CGraphEngine::MeasureXLabels(Canvas& canvas) {
    int width = 0;
    int height = 0;
    for (const GraphXLabel& label : labels_) {
        const TextExtent e = canvas.textExtent(label.view());
        width = std::max(width, e.width);
        height = std::max(height, e.height);
    }
    scale_.xLabelWidth = width;
    scale_.xLabelHeight = height;
}

void CGraphEngine::setLabel(int point, std::string_view text) {
    // Zero-filled because the whole arrays are compared below: leftover bytes behind the
    // terminator would make equal texts look different.
    std::array<char, kGraphXLabelLength + 1> cut{};
    copyCut(cut, text);
    if (cut == labels_[point].text)
        return;
    labels_[point].text = cut;
    // Counts real changes; writing the same text again leaves the revision alone.
    ++labelsRevision_;
}

void CGraphEngine::SetXLabel(int point, std::string_view text) {
    if (validPoint(point))
        setLabel(point, text);
}

void CGraphEngine::SetNumericXLabels(double start, double step) {
    char text[kGraphAxisLabelSize];
    // A step of zero or less becomes 1, otherwise the loop would not move forward. The points in
    // between keep their old text, and DrawAxes skips them with the same stride. With start 5,
    // step 2 and a stride of 3, points 0, 3 and 6 read 5, 11 and 17.
    const int every = std::max<int>(1, style_.labelStep);
    for (int p = 0; p < pointCount_; p += every) {
        std::snprintf(text, sizeof text, "%g", start + p * step);
        setLabel(p, text);
    }
}

void CGraphEngine::SetXMarker(int point, bool on) {
    if (validPoint(point))
        labels_[point].gapMarker = on ? 1 : 0;
}

void CGraphEngine::SetTraceColour(int trace, CanvasColour colour) {
    if (validTrace(trace))
        traces_[trace].colour = colour;
}

void CGraphEngine::SetTraceMultiplier(int trace, float multiplier) {
    // Zero is stored as 1 because DrawCallOut divides by the multiplier.
    if (validTrace(trace))
        traces_[trace].multiplier = multiplier == 0.0f ? 1.0f : multiplier;
}

void CGraphEngine::SetTracePenStyle(int trace, std::uint32_t style) {
    if (validTrace(trace))
        traces_[trace].penStyle = style;
}

void CGraphEngine::SetTraceWidth(int trace, int width) {
    if (validTrace(trace))
        traces_[trace].width = width < 0 ? kDefaultTraceWidth : graphShort(width);
}

void CGraphEngine::SetTraceText(int trace, std::string_view name, std::string_view callOutFormat) {
    if (!validTrace(trace))
        return;
    traces_[trace].name = cut(name, kGraphTraceNameLength);
    traces_[trace].callOutFormat = cut(callOutFormat, kGraphCallOutFormatLength);
}

void CGraphEngine::SetTraceUnit(int trace, std::string_view unit) {
    if (validTrace(trace))
        traces_[trace].unit = cut(unit, kGraphTraceNameLength);
}

void CGraphEngine::SetTraceVisible(int trace, bool visible) {
    if (!validTrace(trace))
        return;
    GraphTrace& tr = traces_[trace];
    tr.visible = visible ? 1 : 0;
    if (visible)
        return;
    // Hiding a trace also drops its selection, so showing it again brings back the line without
    // selected points.
    for (int p = 0; p < pointCount_; ++p)
        at(trace, p).selected = 0;
    tr.hasSelection = 0;
}

void CGraphEngine::SetTraceScale(int trace, bool own, float low, float high) {
    if (!validTrace(trace))
        return;
    GraphTrace& tr = traces_[trace];
    tr.ownScale = own ? 1 : 0;
    // The ends may come in either order. Equal ends are then opened by one each way, so 5 and 5
    // become 4 and 6, because TraceValueToY divides by their difference.
    if (high < low)
        std::swap(low, high);
    if (!(high > low)) {
        low -= 1.0f;
        high += 1.0f;
    }
    tr.scaleLow = low;
    tr.scaleHigh = high;
}

// Two negative values of next are commands: -2 returns the current link unchanged, and -1 unlinks
// by pointing the trace at itself, so the result is then the trace's own index. A return of -1
// means that an index was out of range and nothing changed.
int CGraphEngine::SetTraceLink(int trace, int next) {
    if (!validTrace(trace))
        return -1;
    if (next == -2)
        return traces_[trace].link;
    if (next == -1)
        next = trace;
    else if (!validTrace(next))
        return -1;
    traces_[trace].link = static_cast<std::int16_t>(next);
    return next;
}

// ---- values -----------------------------------------------------------------------------------

int CGraphEngine::storageIndex(int column) const {
    // Column 0 is the oldest value, stored at ringStart_. With 10 points and ringStart_ at 3,
    // column 8 lies at (8 + 3) % 10 = 1.
    return ringStart_ == 0 ? column : (column + ringStart_) % pointCount_;
}

int CGraphEngine::drawnColumns() const {
    // Until the ring has filled once, traces end at the last column passed by Advance. Writing a
    // value does not raise this count by itself.
    return std::min<int>(validCount_, pointCount_);
}

// The point is a storage index, not a screen column, so the two differ once the ring has turned.
// The missing flag is left as it is: a point marked missing by ResetPoints stays hidden after this
// call.
void CGraphEngine::SetPointValue(int trace, int point, float value) {
    if (validTrace(trace) && validPoint(point))
        at(trace, point).value = value;
}

void CGraphEngine::AppendValue(int trace, float value, bool missing) {
    // In an empty graph no write index is valid, so the call does nothing. The write position does
    // not move here, which lets every trace be filled for the same column before one Advance.
    if (!validTrace(trace) || !validPoint(writeIndex_))
        return;
    GraphPoint& p = at(trace, writeIndex_);
    p.value = value;
    p.missing = missing ? 1 : 0;
}

void CGraphEngine::AppendRange(int trace, float low, float high) {
    if (!validTrace(trace) || !validPoint(writeIndex_))
        return;
    // Span storage is created by the first span, so graphs without spans do not carry it. Other
    // users must therefore test for empty before indexing. The layout matches the points: trace
    // times point count plus storage index.
    if (ranges_.empty())
        ranges_.resize(points_.size());
    GraphRange& r = ranges_[static_cast<std::size_t>(trace) * pointCount_ + writeIndex_];
    r.low = std::min(low, high);
    r.high = std::max(low, high);
    r.present = 1;
}

// Closes the current column and returns true when the oldest one has dropped out, meaning the
// picture has shifted left. With 4 points, the first four calls return false and bring writeIndex_
// back to 0; the fifth returns true and moves ringStart_ to 1, after which both indexes run
// together.
bool CGraphEngine::Advance() {
    if (pointCount_ == 0)
        return false;
    if (++writeIndex_ >= pointCount_)
        writeIndex_ = 0;
    validCount_ = static_cast<std::uint16_t>(validCount_ + 1);
    if (validCount_ <= pointCount_)
        return false;
    validCount_ = pointCount_;
    if (++ringStart_ >= pointCount_)
        ringStart_ = 0;
    return true;
}

// The values stay in memory and only the flags hide them. Each trace also keeps its old minimum,
// maximum and hasData until UpdateTraceRange runs for it.
void CGraphEngine::ResetPoints() {
    validCount_ = 0;
    writeIndex_ = 0;
    ringStart_ = 0;
    dotRadiusExtra_ = 0;
    // An empty ring holds no values: stale ones must not widen ranges or answer hit tests.
    for (GraphPoint& p : points_)
        p.missing = 1;
    for (GraphRange& r : ranges_)
        r.present = 0;
}

// Goes through all storage slots, not just the drawn columns, so an unfilled slot stays out
// through its missing flag alone. Spans widen the result: values 3 and 7 with a span of 1 to 9
// give 1 and 9. With nothing found, both ends are 0 and hasData is cleared, which makes
// ComputeScale pass over the trace.
void CGraphEngine::UpdateTraceRange(int trace) {
    if (!validTrace(trace))
        return;
    GraphTrace& tr = traces_[trace];
    bool found = false;
    float lo = 0.0f;
    float hi = 0.0f;
    for (int p = 0; p < pointCount_; ++p) {
        const GraphPoint& point = at(trace, p);
        if (point.missing)
            continue;
        if (!found) {
            lo = hi = point.value;
            found = true;
        } else {
            lo = std::min(lo, point.value);
            hi = std::max(hi, point.value);
        }
    }
    if (!ranges_.empty())
        for (int p = 0; p < pointCount_; ++p) {
            const GraphRange& r = ranges_[static_cast<std::size_t>(trace) * pointCount_ + p];
            if (!r.present)
                continue;
            lo = found ? std::min(lo, r.low) : r.low;
            hi = found ? std::max(hi, r.high) : r.high;
            found = true;
        }
    tr.minimum = lo;
    tr.maximum = hi;
    tr.hasData = found ? 1 : 0;
}

// ---- call-out and cursor marker ---------------------------------------------------------------

bool CGraphEngine::SetCallOut(int trace, int point) {
    // The indexes are stored unchecked, as DrawCallOut tests them before use. The point is a
    // screen column there. With call-outs switched off, any existing one is dropped.
    if (style_.flags & kGraphCallOuts) {
        callOutTrace_ = trace;
        callOutPoint_ = point;
        return true;
    }
    callOutTrace_ = callOutPoint_ = -1;
    return false;
}

// Returns whether a redraw is needed. An x of -1 hides the marker, and kGraphUnchanged for any
// argument keeps its stored value.
bool CGraphEngine::SetCursorMarker(float x, float y, float xOffset) {
    if (!(style_.flags & kGraphCursorMarker)) {
        cursorX_ = -1.0f;
        return false;
    }
    auto given = [](float v) { return v != kGraphUnchanged; };
    if (x != -1.0f) {
        // A change of 2 % or less is not worth a redraw.
        auto near = [](float current, float wanted) {
            return current >= 0.98 * wanted && current <= 1.02 * wanted;
        };
        // The comparison is with the stored position, not the last one asked for, so slow movement
        // adds up instead of being lost: from 100, requests for 101 and 102 are skipped, while 103
        // is taken because 0.98 * 103 is above 100. All three values have to be close for a skip.
        if ((!given(x) || near(cursorX_, x)) && (!given(y) || near(cursorY_, y)) &&
            (!given(xOffset) || near(cursorOffset_, xOffset)))
            return false;
    }
    // Read before cursorX_ is overwritten, so that hiding asks for a redraw only when there was a
    // marker to remove.
    const bool wasShown = cursorX_ > -1.0f;
    if (given(x))
        cursorX_ = x;
    if (given(y))
        cursorY_ = y;
    if (given(xOffset))
        cursorOffset_ = xOffset;
    return x != -1.0f ? true : wasShown;
}

void CGraphEngine::GetCallOut(int& trace, int& point) const {
    trace = callOutTrace_;
    point = callOutPoint_;
}

void CGraphEngine::GetCursorMarker(float& x, float& y, float& xOffset) const {
    x = cursorX_;
    y = cursorY_;
    xOffset = cursorOffset_;
}

// ---- scaling ----------------------------------------------------------------------------------

std::int16_t CGraphEngine::ColumnToX(float column) const {
    // The column may be fractional, which the bands use to reach half a column aside. With
    // plotLeft at 50 and a step of 12, column 3 is at 86 and column 2.5 at 80. The sum is formed
    // in 64 bits before it is narrowed.
    return graphShort(scale_.plotLeft +
                      static_cast<std::int64_t>(graphTrunc(column * scale_.horizontalStep)));
}

int CGraphEngine::plotTop() const {
    // The y of the upper axis end. Pixels count downwards, so the height is subtracted: plotBottom
    // 300, a range of 100 and 2.5 pixels per unit give 50.
    const float verticalRange = static_cast<float>(scale_.verticalMaximum - scale_.verticalMinimum);
    return graphShort(scale_.plotBottom -
                      static_cast<std::int64_t>(graphTrunc(verticalRange * scale_.verticalScale)));
}

std::int16_t CGraphEngine::ValueToY(float value) const {
    // The lower axis end lies on plotBottom. With a minimum of -10 and 2 pixels per unit, the
    // value 15 is (15 + 10) * 2 = 50 pixels above it.
    const float offset =
        (value - static_cast<float>(scale_.verticalMinimum)) * scale_.verticalScale;
    return graphShort(scale_.plotBottom - static_cast<std::int64_t>(graphTrunc(offset)));
}

std::int16_t CGraphEngine::TraceValueToY(int trace, float value) const {
    if (!validTrace(trace) || !traces_[trace].ownScale)
        return ValueToY(value);
    // A trace with its own scale is stretched over the full plot height, whatever the shared axis
    // shows: with ends 4 and 6 and a height of 200, the value 5 lands 100 pixels up. Values beyond
    // the ends are not clamped and fall outside the plot.
    const GraphTrace& tr = traces_[trace];
    const float height = static_cast<float>(scale_.plotBottom - plotTop());
    const float offset = (value - tr.scaleLow) / (tr.scaleHigh - tr.scaleLow) * height;
    return graphShort(scale_.plotBottom - static_cast<std::int64_t>(graphTrunc(offset)));
}

// Returns the text length, which callers use to build the view. The buffer must hold
// kGraphAxisLabelSize characters, and labelDivisor must already be set: 2500 with a divisor of
// 1000 prints as 2.5.
int CGraphEngine::formatAxisLabel(char* buffer, std::int32_t value) const {
    if (style_.flags & kGraphScaledLabels)
        return std::snprintf(buffer, kGraphAxisLabelSize, "%.3g",
                             static_cast<double>(value) / scale_.labelDivisor);
    return std::snprintf(buffer, kGraphAxisLabelSize, "%d", value);
}

// The order inside matters: the step fixes the axis ends, the ends fix the label divisor, the
// divisor shapes the label texts, and their width decides how much room is left for the columns.
void CGraphEngine::ComputeScale(Canvas& canvas) {
    GraphScale& s = scale_;
    bool any = false;
    float lo = 0.0f;
    float hi = 0.0f;
    for (const GraphTrace& tr : traces_) {
        // Hidden and empty traces do not stretch the axis, nor do those with a scale of their own.
        // If none is left, both ends stay 0 and the axis runs from -0 to a single step.
        if (!tr.visible || !tr.hasData || tr.ownScale)
            continue;
        lo = any ? std::min(lo, tr.minimum) : tr.minimum;
        hi = any ? std::max(hi, tr.maximum) : tr.maximum;
        any = true;
    }
    const float range = hi - lo;
    // A range above its own lower end gets an axis from zero.
    const float span = (lo > 0.0f && range > lo) ? hi : range;
    const int ticks = style_.maximumTicks;
    int step = 1;
    // A span below the tick count uses a step of 1. With 10 ticks and data from 20 to 180, the
    // range of 160 is above 20, so the span is 180; 10 * 10 is too small and 10 * 25 is enough,
    // giving a step of 25.
    if (!(span < static_cast<float>(ticks))) {
        step = kNoStepFits;
        for (int candidate : kSteps) {
            if (static_cast<float>(ticks * candidate) > span) {
                step = candidate;
                break;
            }
        }
    }
    s.verticalStep = graphShort(step);
    const std::int32_t top = graphShort(graphTrunc(hi));
    // Moves up to the next multiple of the step, and by a full step if the top is already one, so
    // the data stays below the edge. With step 25, 180 becomes 200 and 200 becomes 225.
    s.verticalMaximum = top + step - top % step;
    const std::int32_t bottom = graphShort(graphTrunc(lo));
    // A negative lower end goes down to a multiple of the step; the remainder is negative too, so
    // -30 with step 25 gives -30 - (25 - 5) = -50. A positive end starts the axis at zero if the
    // range is larger than it, and otherwise is rounded down the same way: 133 with step 5 gives
    // 125.
    if (lo < 0.0f)
        s.verticalMinimum = bottom - (step + bottom % step);
    else if (lo == 0.0f || range > lo)
        s.verticalMinimum = 0;
    else
        s.verticalMinimum = bottom - (step + bottom % step);

    s.labelDivisor = 1;
    if (style_.flags & kGraphScaledLabels) {
        // The end further from zero sets the divisor, so one divisor serves all labels.
        const std::int64_t m = std::llabs(s.verticalMaximum) >= std::llabs(s.verticalMinimum)
                                   ? s.verticalMaximum
                                   : s.verticalMinimum;
        // Finds the largest power of ten that does not exceed that end: 2500 gives 1000 and 950
        // gives 100. An end of 0 leaves the divisor at 1.
        std::int64_t divisor = 1;
        while (m / (divisor * 10) != 0)
            divisor *= 10;
        s.labelDivisor = static_cast<std::int32_t>(divisor);
    }

    char text[kGraphAxisLabelSize];
    int labelWidth = 0;
    auto widen = [&](std::int32_t value) {
        const int n = formatAxisLabel(text, value);
        labelWidth = std::max(labelWidth, canvas.textExtent(std::string_view(text, n)).width);
    };
    // Scaled labels are all measured, because one in the middle can be wider than both ends: from
    // 0 to 200 in steps of 25 the ends read 0 and 2, but the second label reads 0.25. Plain whole
    // numbers have their most characters at one of the ends.
    if (style_.flags & kGraphScaledLabels) {
        const std::int32_t labels = (s.verticalMaximum - s.verticalMinimum) / step;
        for (std::int32_t k = 0; k <= labels; ++k)
            widen(s.verticalMinimum + k * step);
    } else {
        widen(s.verticalMaximum);
        widen(s.verticalMinimum);
    }
    s.verticalLabelWidth = labelWidth;

    // The first and last columns lie on the plot's edges, so the width is shared among one
    // interval fewer than there are columns.
    s.horizontalStep = static_cast<float>(width_ - labelWidth - layout_.leftMargin) /
                       static_cast<float>(pointCount_ - 1);
    // The room taken off here is the same that plotBottom leaves below the plot, so plotTop comes
    // out at about y_. Change both expressions together. A height of 300 with 24 reserved leaves
    // 276 pixels, or 1.38 per unit on an axis of 200.
    s.verticalScale = static_cast<float>(height_ - s.xLabelHeight - layout_.bottomMargin -
                                         2 * layout_.labelGapY) /
                      static_cast<float>(s.verticalMaximum - s.verticalMinimum);
    s.plotLeft = graphShort(x_ + layout_.leftMargin + labelWidth + 2 * layout_.labelGapX);
    s.plotBottom =
        graphShort(y_ + height_ - s.xLabelHeight - layout_.bottomMargin - 2 * layout_.labelGapY);
}

// ---- drawing ----------------------------------------------------------------------------------

void CGraphEngine::Draw(Canvas& canvas) {
    if (pointCount_ == 0)
        return;
    // Must come first: the calls below turn columns and values into pixels through scale_.
    ComputeScale(canvas);
    DrawAxes(canvas);
    // Bands go down before the traces, so the lines stay on top of them.
    if (gapBandsBeneath_)
        DrawGapBands(canvas);
    DrawTraces(canvas);
}

void CGraphEngine::DrawAxes(Canvas& canvas) {
    const GraphScale& s = scale_;
    const std::uint32_t flags = style_.flags;
    const int lastX = ColumnToX(static_cast<float>(pointCount_ - 1));

    // The pen has the fill's colour, so the label areas show no outline.
    canvas.setPen({kPenSolid, 1, style_.labelBackground});
    if (flags & kGraphFillLabels) {
        canvas.setBrush({style_.labelBackground, false});
        canvas.rectangle(x_, s.plotBottom + layout_.gridLineWidth, lastX + s.xLabelWidth,
                         y_ + height_);
        canvas.rectangle(x_, y_ - s.xLabelHeight / 2 - layout_.labelGapX, s.plotLeft, y_ + height_);
    }

    canvas.setTextAlign({TextHAlign::Centre, TextVAlign::Top});
    canvas.setBackgroundMode(BackgroundMode::Transparent);
    canvas.setTextColour(style_.textColour);
    canvas.setPen({kPenSolid, layout_.gridLineWidth, style_.gridColour});
    const int top = plotTop();
    const int every = std::max<int>(1, style_.labelStep);
    // A column label that would come closer than a digit's width to the one before it is left
    // out: on a narrow graph every other (or third...) label stays readable instead of all
    // running together.
    const int space = canvas.textExtent("0").width;
    // The lowest possible value lets the first label pass the spacing test.
    int labelsEnd = std::numeric_limits<int>::min();
    for (int c = 0; c < pointCount_; c += every) {
        const int x = ColumnToX(static_cast<float>(c));
        if (flags & kGraphVerticalGrid) {
            canvas.moveTo(x, s.plotBottom + layout_.bottomMargin);
            canvas.lineTo(x, top);
        }
        if (!(flags & kGraphHorizontalLabels))
            continue;
        const std::string_view label = labels_[c].view();
        const int half = canvas.textExtent(label).width / 2;
        // A label wider than the room left of its column moves right, inside the graph.
        const int at = std::max(x, x_ + half);
        // The end moves on only when a label is drawn, so a dropped label does not block the next.
        // With half widths of 12 and a space of 7, a label at 50 reserves up to 69; one at 70
        // would start at 58 and is dropped, and one at 90 starts at 78 and is drawn.
        if (at - half >= labelsEnd) {
            canvas.textOut(at, s.plotBottom + layout_.bottomMargin + layout_.labelGapY, label);
            labelsEnd = at + half + space;
        }
    }

    canvas.setTextAlign({TextHAlign::Left, TextVAlign::Bottom});
    char text[kGraphAxisLabelSize];
    // Both axis ends are multiples of the step, so this divides evenly and the last pass labels
    // the upper end.
    const std::int32_t labels = (s.verticalMaximum - s.verticalMinimum) / s.verticalStep;
    for (std::int32_t k = 0; k <= labels; ++k) {
        // Worked out from k each time instead of adding up steps, so rounding does not build up
        // towards the top.
        const float offset = static_cast<float>(k) * s.verticalScale * s.verticalStep;
        const int y = graphShort(s.plotBottom - static_cast<std::int64_t>(graphTrunc(offset)));
        if (flags & kGraphHorizontalGrid) {
            canvas.moveTo(s.plotLeft - layout_.leftMargin, y);
            canvas.lineTo(lastX + layout_.gridLineWidth, y);
        }
        if (flags & kGraphVerticalLabels) {
            const int n = formatAxisLabel(text, s.verticalMinimum + k * s.verticalStep);
            // Text is aligned by its bottom edge, so half a label height downwards centres it on
            // its grid line.
            canvas.textOut(x_ + layout_.labelGapX, y + s.xLabelHeight / 2,
                           std::string_view(text, n));
        }
    }
}

void CGraphEngine::DrawTraces(Canvas& canvas) {
    // Spans lie beneath every line.
    if (!ranges_.empty())
        for (int t = traceCount_ - 1; t >= 0; --t)
            if (traces_[t].visible)
                DrawTraceRanges(canvas, t);
    // Counting down puts traces with lower indexes over those with higher ones.
    for (int t = traceCount_ - 1; t >= 0; --t)
        if (t != currentTrace_ && traces_[t].visible)
            DrawTrace(canvas, t);
    // The trace being worked on lies on top.
    if (validTrace(currentTrace_) && traces_[currentTrace_].visible)
        DrawTrace(canvas, currentTrace_);
}

// Draws line and markers in one pass. Each round draws the segment to column c and then the marker
// of column c - 1, so a marker covers both segments that meet in it. The loop runs one past the
// last column to give that one its marker too.
void CGraphEngine::DrawTrace(Canvas& canvas, int trace) {
    const GraphTrace& tr = traces_[trace];
    const CanvasPen linePen{(tr.penStyle & ~kPenEndCapMask) | kPenEndCapSquare, tr.width,
                            tr.colour};
    const CanvasPen markerPen{kPenSolid, layout_.markerOutlineWidth, tr.colour};
    // Dots appear only with a positive extra radius: a width of 2 with 3 extra gives a radius of
    // 4. At 0, just the selected points get a marker.
    const int radius = dotRadiusExtra_ > 0 ? tr.width / 2 + dotRadiusExtra_ : 0;
    const int square = layout_.selectionSquare;
    const int n = drawnColumns();

    canvas.setPen(linePen);
    // Tracks which pen the canvas holds, so the line pen is set again only after a marker replaced
    // it.
    bool lineSelected = true;
    canvas.moveTo(ColumnToX(0.0f), TraceValueToY(trace, atColumn(trace, 0).value));
    for (int c = 1; c <= n; ++c) {
        if (c < n) {
            const GraphPoint& point = atColumn(trace, c);
            if (!point.missing) {
                if (!lineSelected) {
                    canvas.setPen(linePen);
                    lineSelected = true;
                }
                const int x = ColumnToX(static_cast<float>(c));
                const int y = TraceValueToY(trace, point.value);
                // After a gap the line starts afresh at this point instead of bridging the missing
                // columns. This also makes the first moveTo harmless when column 0 is missing.
                if (atColumn(trace, c - 1).missing) {
                    canvas.moveTo(x, y);
                    if (c == n - 1)
                        canvas.lineTo(x, y); // a lone last point stays visible
                } else {
                    canvas.lineTo(x, y);
                }
            }
        }
        const GraphPoint& marked = atColumn(trace, c - 1);
        if (marked.missing || (!marked.selected && radius == 0))
            continue;
        // Markers change the pen; the current position stays where the line ended.
        canvas.setPen(markerPen);
        lineSelected = false;
        const int x = ColumnToX(static_cast<float>(c - 1));
        const int y = TraceValueToY(trace, marked.value);
        if (marked.selected) {
            canvas.setBrush({style_.selectionColour, false});
            canvas.rectangle(x - square, y - square - 1, x + square, y + square + 1);
        } else {
            canvas.setBrush({tr.colour, false});
            canvas.ellipse(x - radius, y - radius, x + radius, y + radius);
        }
    }
}

void CGraphEngine::DrawTraceRanges(Canvas& canvas, int trace) {
    const GraphTrace& tr = traces_[trace];
    // Needs ranges_ to be allocated, which DrawTraces checks before calling. The row is in storage
    // order, so columns go through storageIndex below.
    const GraphRange* row = &ranges_[static_cast<std::size_t>(trace) * pointCount_];
    const int n = drawnColumns();
    // A band a column wide in a light tint of the trace's colour, so that the lines above it
    // stay readable; a lone excursion still stands out against the background.
    auto tint = [](int colour, int background) { return (2 * colour + 3 * background) / 5; };
    // The tint takes two parts of the trace's colour and three of the background: a channel of 0
    // over a background of 255 gives 765 / 5 = 153.
    const CanvasColour b = style_.backgroundColour;
    const CanvasColour colour = canvasRgb(tint(canvasRed(tr.colour), canvasRed(b)),
                                          tint(canvasGreen(tr.colour), canvasGreen(b)),
                                          tint(canvasBlue(tr.colour), canvasBlue(b)));
    canvas.setPen({kPenSolid, 1, colour});
    canvas.setBrush({colour, false});
    for (int c = 0; c < n; ++c) {
        const GraphRange& r = row[storageIndex(c)];
        if (!r.present)
            continue;
        // The band reaches half a column to each side, so neighbouring bands share an edge and
        // leave no gap. Where columns are narrower than a pixel, it still gets a width of one.
        const int left = ColumnToX(static_cast<float>(c) - 0.5f);
        const int right = std::max(left + 1, static_cast<int>(ColumnToX(c + 0.5f)));
        const int yLow = TraceValueToY(trace, r.low);
        const int yHigh = TraceValueToY(trace, r.high);
        // Edges exclusive: a span of one value still covers a pixel row.
        canvas.rectangle(left, yHigh, right, yLow + 1);
    }
}

bool CGraphEngine::DrawGapMarkers(Canvas& canvas) {
    if (!(style_.flags & kGraphVerticalGrid))
        return false;
    const GraphScale& s = scale_;
    const float step = s.horizontalStep;
    // The width is made odd so that the fill lies evenly around the one-pixel dotted line: a
    // column step of 13 gives 14 and then 15.
    int width = graphTrunc(step + 1.0f);
    if (width % 2 == 0)
        width += 1;
    const int top = plotTop();
    bool any = false;
    for (int c = 0; c < pointCount_; ++c) {
        // Labels and their gap marks belong to screen columns, so they are read without
        // storageIndex and do not turn with the ring.
        if (!labels_[c].gapMarker)
            continue;
        // The marker stands half a column to the left, between the marked column and the one
        // before it. For column 0 that would lie on the axis labels, hence the limit to plotLeft.
        int x = graphShort(graphTrunc(static_cast<float>(c) * step + s.plotLeft - step / 2));
        x = std::max<int>(x, s.plotLeft);
        canvas.setPen({kPenSolid, width, kGapFill});
        canvas.moveTo(x, s.plotBottom);
        canvas.lineTo(x, top);
        canvas.setPen({kPenDot, 1, kGapLine});
        canvas.moveTo(x, s.plotBottom);
        canvas.lineTo(x, top);
        any = true;
    }
    return any;
}

bool CGraphEngine::DrawGapBands(Canvas& canvas) {
    if (!(style_.flags & kGraphVerticalGrid))
        return false;
    const GraphScale& s = scale_;
    const int top = plotTop();
    bool any = false;
    for (int c = 0; c < pointCount_; ++c) {
        if (!labels_[c].gapMarker)
            continue;
        // Neighbouring marks merge into one band, from half a column before the first to half a
        // column before the last. Marks on 4, 5 and 6 cover 3.5 to 5.5; a single mark has no
        // extent and gets the minimum width.
        int last = c;
        while (last + 1 < pointCount_ && labels_[last + 1].gapMarker)
            ++last;
        const int left = std::max<int>(ColumnToX(static_cast<float>(c) - 0.5f), s.plotLeft);
        const int right =
            std::max<int>(left + kGapBandMinimumWidth, ColumnToX(static_cast<float>(last) - 0.5f));
        // A long run (a filtered log zoomed out: gaps in nearly every column) is a strip along
        // the top of the plot, which tints no data; a short one spans the plot's height.
        const bool strip = last - c + 1 > kGapBandLongestRun;
        // On a plot lower than the strip's height, the strip ends at the plot's bottom.
        const int bottom =
            strip ? std::min<int>(s.plotBottom, top + kGapStripHeight) : s.plotBottom;
        canvas.setPen({kPenSolid, 1, strip ? kGapLine : kGapBand});
        canvas.setBrush({strip ? kGapStrip : kGapBand, false});
        canvas.rectangle(left, top, right, bottom);
        canvas.setPen({kPenDot, 1, kGapLine});
        canvas.moveTo(left, s.plotBottom);
        canvas.lineTo(left, top);
        // The strip tints only the top, so a second dotted line shows where the run ends further
        // down.
        if (strip) {
            canvas.moveTo(right, s.plotBottom);
            canvas.lineTo(right, top);
        }
        any = true;
        // Continues behind the run; otherwise each of its columns would start another band.
        c = last;
    }
    return any;
}

void CGraphEngine::DrawCallOut(Canvas& canvas) {
    if (!validTrace(callOutTrace_) || !validPoint(callOutPoint_))
        return;
    const int trace = callOutTrace_;
    const int column = callOutPoint_;
    const GraphTrace& tr = traces_[trace];
    const GraphPoint& point = atColumn(trace, column);
    const char* label = labels_[column].text.data();

    // The trace's own format text is filled from this list: label, value, label again, then two
    // whole numbers. With an owner the value is divided by the multiplier; without one the whole
    // numbers come from the callback, or are 0 if there is none.
    FormatArg args[5] = {FormatArg::Text(label), FormatArg::Real(point.value),
                         FormatArg::Text(label), FormatArg::Integer(0), FormatArg::Integer(0)};
    if (owner_) {
        args[1] = FormatArg::Real(point.value / tr.multiplier);
    } else {
        const int cell =
            callback_ ? callback_->GraphStoreValue(graphShort(trace), graphShort(column)) : 0;
        // Rounds to the nearest ten: 44 gives 40 and 47 gives 50. Unsigned arithmetic keeps the
        // added 5 from overflowing a signed number.
        const std::uint32_t tens = (static_cast<std::uint32_t>(cell) + 5u) / 10u * 10u;
        args[3] = FormatArg::Integer(static_cast<int>(tens));
        args[4] = FormatArg::Integer(cell);
    }
    char text[kGraphCallOutTextSize];
    // A format that cannot be applied, or one that yields no text, removes the call-out, so later
    // calls return at the first check.
    if (!FormatChecked(text, sizeof text, tr.callOutFormat, args) || text[0] == '\0') {
        callOutTrace_ = callOutPoint_ = -1;
        return;
    }

    const std::string_view shown(text);
    const int textX = scale_.plotLeft + layout_.labelGapY;
    const int leaderX = textX + canvas.textExtent(shown).width;
    const int x = ColumnToX(static_cast<float>(column));
    const int y = TraceValueToY(trace, point.value);
    canvas.setPen({kPenSolid, layout_.legendLineWidth + 1, style_.callOutBackground});
    // The leader is drawn out to the point with a wide pen in the background colour, then back
    // with a thin one on top, which gives it a border. The way back starts where the first lineTo
    // ended, so nothing may move the position in between.
    canvas.moveTo(leaderX, y_);
    canvas.lineTo(x, y);
    canvas.setPen({kPenSolid, layout_.gridLineWidth, style_.callOutTextColour});
    canvas.lineTo(leaderX, y_);

    if (point.selected) {
        const int r = layout_.selectionSquare;
        canvas.setPen({kPenSolid, layout_.markerOutlineWidth, tr.colour});
        canvas.setBrush({style_.selectionColour, false});
        canvas.ellipse(x - r, y - r, x + r, y + r);
    }

    canvas.setBackgroundMode(BackgroundMode::Opaque);
    canvas.setTextColour(style_.callOutTextColour);
    canvas.setBackgroundColour(style_.callOutBackground);
    canvas.setTextAlign({TextHAlign::Left, TextVAlign::Bottom});
    canvas.textOut(textX, y_, shown);
}

void CGraphEngine::DrawCursorMarker(Canvas& canvas) {
    if (!(cursorX_ > -1.0f) || pointCount_ == 0)
        return;
    // Columns -0.1 ... 9.1 for the tuning view's ten columns.
    const float lastColumn = static_cast<float>(pointCount_) - 0.9f;
    // Both positions are limited to a tenth of a column beyond the first and last column, so a
    // marker far out of range stops at the edge.
    const float column = std::clamp(cursorX_, -0.1f, lastColumn);
    // Not std::clamp: an axis from 16-bit wrapped values may have its ends swapped.
    const float value = std::max(static_cast<float>(scale_.verticalMinimum),
                                 std::min(cursorY_, static_cast<float>(scale_.verticalMaximum)));
    const float column2 = std::clamp(cursorX_ + cursorOffset_, -0.1f, lastColumn);
    // Compared after clamping, so the second circle is left out both for an offset of 0 and when
    // both positions end up at the same edge.
    const bool second = column2 != column;
    const int x = ColumnToX(column);
    const int y = ValueToY(value);
    const int x2 = ColumnToX(column2);
    const int r = layout_.cursorRadius;
    const int r2 = layout_.secondCursorRadius;
    const int lineWidth = layout_.cursorLineWidth;
    const CanvasColour background = style_.backgroundColour;

    // The marker stays inside the plot: at Idle it would cover the vertical axis's labels.
    canvas.setClip(scale_.plotLeft, plotTop(), x_ + width_, scale_.plotBottom);
    canvas.setXorMode(true);
    canvas.setPen({kPenSolid, lineWidth, background});
    canvas.setBrush({background, false});
    canvas.ellipse(x - (r - 1), y - (r - 1), x + (r - 1), y + (r - 1));
    if (second)
        canvas.ellipse(x2 - (r2 - 1), y - (r2 - 1), x2 + (r2 - 1), y + (r2 - 1));
    // Ends before the cross-hair and rings, which are drawn in their plain colours.
    canvas.setXorMode(false);

    canvas.setPen(
        {kPenGeometric | kPenDot | kPenEndCapSquare, kCrossHairWidth, style_.crossHairColour});
    // An arm starts 8 pixels inside the circle and runs to 40 beyond it. If the second circle lies
    // further out, the arm extends to just short of its inner ring: x 100, r 20, x2 200 and r2 10
    // move the end from 160 to 188. The left arm mirrors this.
    int rightEnd = x + r + 40;
    if (rightEnd < x2)
        rightEnd = x2 - r2 / 2 - 7;
    canvas.moveTo(x + r - 8, y);
    canvas.lineTo(rightEnd, y);
    int leftEnd = x - r - 40;
    if (x2 < leftEnd)
        leftEnd = x2 + r2 / 2 + 7;
    canvas.moveTo(x - r + 8, y);
    canvas.lineTo(leftEnd, y);
    canvas.moveTo(x, y + r - 8);
    canvas.lineTo(x, y + r + 40);
    canvas.moveTo(x, y - r + 8);
    canvas.lineTo(x, y - r - 40);

    canvas.setPen({kPenSolid, lineWidth, kCursorCircle});
    // The start and end points are the same, which asks for the full circle.
    canvas.arc(x - r, y - r, x + r, y + r, x + r, y, x + r, y);
    if (second) {
        const int r3 = r2 / 2 + 1;
        canvas.arc(x2 - r2, y - r2, x2 + r2, y + r2, x2 + r2, y, x2 + r2, y);
        canvas.arc(x2 - r3, y - r3, x2 + r3, y + r3, x2 + r3, y, x2 + r3, y);
    }
    // Without this, whatever is drawn next would be cut off at the plot's edges.
    canvas.clearClip();
}

// ---- reading back -----------------------------------------------------------------------------

const GraphTrace* CGraphEngine::GetTrace(int trace) const {
    // Null for an index out of range. The pointer leads into the engine's own storage, so it must
    // not outlive the engine.
    return validTrace(trace) ? &traces_[trace] : nullptr;
}

const GraphPoint* CGraphEngine::GetPoint(int trace, int point) const {
    // Takes a storage index, whereas GetColumnValue takes a screen column counted from the oldest
    // value.
    return validTrace(trace) && validPoint(point) ? &at(trace, point) : nullptr;
}

float CGraphEngine::GetColumnValue(int trace, int column) const {
    // The missing flag is not consulted, and an invalid index gives 0, so the result alone does
    // not tell whether there is a value.
    return validTrace(trace) && validPoint(column) ? atColumn(trace, column).value : 0.0f;
}

const GraphRange* CGraphEngine::GetRange(int trace, int point) const {
    // Takes a storage index like GetPoint. Null can mean a bad index, a graph that never had
    // spans, or a point without one.
    if (!validTrace(trace) || !validPoint(point) || ranges_.empty())
        return nullptr;
    const GraphRange& r = ranges_[static_cast<std::size_t>(trace) * pointCount_ + point];
    return r.present ? &r : nullptr;
}

const GraphXLabel* CGraphEngine::GetXLabel(int point) const {
    return validPoint(point) ? &labels_[point] : nullptr;
}
