// The input side of CGraphEngine: hit testing, selection, dragging and keyboard stepping.

#include "graph/graphengine.h"

#include "graph/graphmath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A selected group moves only as far as keeps all its values within these.
constexpr float kGroupLow = 0.0f;
constexpr float kGroupHigh = 65535.0f;

// The engine's own rule when the owner gives no callback: whole values 0 ... 32767.
constexpr std::int64_t kDefaultLow = 0;
constexpr std::int64_t kDefaultHigh = 32767;

// A drag target stays within the 16-bit range.
constexpr float kTargetLow = -32768.0f;
constexpr float kTargetHigh = 32767.0f;

// Looks at Shift and Ctrl only and ignores other bits, unlike MoveCurrentPoint, which clears the
// selection only when `modifiers` is exactly 0.
bool noModifier(int modifiers) {
    return (modifiers & (kGraphShift | kGraphCtrl)) == 0;
}

} // namespace

// kGraphQuery changes nothing and just returns the current setting. Turning editing off also drops
// the selection; a drag still in progress is ended by the next mouse or key handler, which resets
// hitColumn_ when it finds editing off.
int CGraphEngine::SetEditable(int c) {
    if (c != kGraphQuery) {
        editable_ = static_cast<std::uint8_t>(c);
        if (editable_ == 0)
            ClearSelection();
    }
    return editable_;
}

int CGraphEngine::SetLinkMode(int c) {
    if (c != kGraphQuery)
        linkMode_ = static_cast<std::uint8_t>(c);
    return linkMode_;
}

// Resets the point flags together with the two summaries derived from them, hasSelection and
// multipleSelection_. The current trace, current point and drag column stay as they are.
void CGraphEngine::ClearSelection() {
    for (GraphPoint& p : points_)
        p.selected = 0;
    for (GraphTrace& tr : traces_)
        tr.hasSelection = 0;
    multipleSelection_ = 0;
}

// Sets or clears one point and, in link mode, the same column of the traces its link chain
// reaches. Only the point flags change here: hasSelection and multipleSelection_ stay stale until
// recountSelection runs.
void CGraphEngine::SelectPoint(int trace, int point, bool on) {
    if (!validTrace(trace) || !validPoint(point))
        return;
    const std::uint8_t flag = on ? 1 : 0;
    atColumn(trace, point).selected = flag;
    if (!linkMode_)
        return;
    // Follow the link chain; the guard ends chains that loop without passing the start.
    int t = traces_[trace].link;
    // With links 0 -> 1 -> 2 -> 1 a walk from trace 0 never meets 0 again, so the count of traces
    // bounds it. A hidden trace is not marked, but the walk goes on through its link.
    for (int guard = 0; guard < traceCount_ && t != trace && validTrace(t); ++guard) {
        if (traces_[t].visible)
            atColumn(t, point).selected = flag;
        if (traces_[t].link == t)
            break;
        t = traces_[t].link;
    }
}

// Finds the column nearest to x first, then the visible trace closest to y in that column; both
// distances are in pixels and must be within hitTolerance. On a miss `trace` and `column` are left
// untouched, so callers preset them.
bool CGraphEngine::HitTest(int x, int y, int& trace, int& column) const {
    if (pointCount_ == 0)
        return false;
    const GraphScale& s = scale_;
    const float tolerance = layout_.hitTolerance;
    const int dx = x - s.plotLeft;
    // Adding 0.5 rounds to the nearest column: with a step of 20 pixels, dx = 47 gives 2.85 and so
    // column 2, which lies 7 pixels away for the check below.
    const int c = graphTrunc(static_cast<float>(dx) / s.horizontalStep + 0.5f);
    if (c < 0 || c > pointCount_ - 1)
        return false;
    // Negating the <= makes a NaN distance a miss as well.
    if (!(std::fabs(static_cast<float>(c) * s.horizontalStep - static_cast<float>(dx)) <=
          tolerance))
        return false;
    // Columns not drawn (an unfilled ring) hold nothing to hit.
    if (c >= drawnColumns())
        return false;
    const int dy = s.plotBottom - y;
    const float minimum = static_cast<float>(s.verticalMinimum);
    int best = -1;
    float bestDistance = 0.0f;
    for (int t = 0; t < traceCount_; ++t) {
        if (!traces_[t].visible)
            continue;
        const GraphPoint& p = atColumn(t, c);
        if (p.missing)
            continue;
        // Traces with their own scale need their own mapping to a y position; the others share the
        // plot's scale, so their height above plotBottom is compared with dy.
        const float distance =
            traces_[t].ownScale
                ? std::fabs(static_cast<float>(TraceValueToY(t, p.value) - y))
                : std::fabs((p.value - minimum) * s.verticalScale - static_cast<float>(dy));
        // The strict < keeps the lower trace number when two are equally close.
        if (distance <= tolerance && (best < 0 || distance < bestDistance)) {
            best = t;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return false;
    // Overlapping curves keep the trace the user was working on.
    if (validTrace(currentTrace_) && traces_[currentTrace_].visible) {
        const GraphPoint& current = atColumn(currentTrace_, c);
        if (!current.missing && current.value == atColumn(best, c).value)
            best = currentTrace_;
    }
    trace = best;
    column = c;
    return true;
}

// Rebuilds hasSelection, multipleSelection_ and the range of selected columns from the point
// flags, and deselects points of hidden traces. With nothing selected the range is empty
// (pointCount_ to -1), so a loop over it does nothing.
void CGraphEngine::recountSelection(int ownColumn, int& lowColumn, int& highColumn) {
    lowColumn = pointCount_;
    highColumn = -1;
    multipleSelection_ = 0;
    for (int t = 0; t < traceCount_; ++t) {
        GraphTrace& tr = traces_[t];
        tr.hasSelection = 0;
        for (int c = 0; c < pointCount_; ++c) {
            GraphPoint& p = atColumn(t, c);
            if (!p.selected)
                continue;
            if (!tr.visible) {
                p.selected = 0;
                continue;
            }
            tr.hasSelection = 1;
            lowColumn = std::min(lowColumn, c);
            highColumn = std::max(highColumn, c);
            // Any selected point other than the current trace's `ownColumn` makes the selection
            // multiple. With ownColumn = -1 a single selected point is enough.
            if (t != currentTrace_ || c != ownColumn)
                multipleSelection_ = 1;
        }
    }
}

// Fills the column range in each trace that holds a selection. Needs hasSelection and the range
// fresh from recountSelection: with columns 2 and 6 selected, 3 to 5 are added.
void CGraphEngine::extendSelection(int ownColumn, int lowColumn, int highColumn) {
    SelectPoint(currentTrace_, ownColumn, true);
    for (int t = 0; t < traceCount_; ++t) {
        if (!traces_[t].hasSelection)
            continue;
        for (int c = std::max(lowColumn, 0); c <= highColumn && c < pointCount_; ++c)
            atColumn(t, c).selected = 1;
    }
}

// Lowest and highest value among the selected points, or 0 and 0 when there are none.
void CGraphEngine::groupRange(float& lo, float& hi) const {
    bool found = false;
    lo = hi = 0.0f;
    for (int t = 0; t < traceCount_; ++t) {
        if (!traces_[t].hasSelection)
            continue;
        for (int c = 0; c < pointCount_; ++c) {
            const GraphPoint& p = atColumn(t, c);
            if (!p.selected)
                continue;
            lo = found ? std::min(lo, p.value) : p.value;
            hi = found ? std::max(hi, p.value) : p.value;
            found = true;
        }
    }
}

// Shortens a move so that the whole group can make it and keeps its shape. For values 10 and 40, a
// delta of -25 would take the lower one to -15, so -10 is returned.
float CGraphEngine::clampGroupDelta(float delta) const {
    float lo;
    float hi;
    groupRange(lo, hi);
    if (lo + delta < kGroupLow)
        return kGroupLow - lo;
    if (hi + delta > kGroupHigh)
        return kGroupHigh - hi;
    return delta;
}

// Shifts the selected points except the current one, which the caller has already moved by the
// same delta.
void CGraphEngine::moveOthers(int ownColumn, float delta) {
    for (int t = 0; t < traceCount_; ++t) {
        if (!traces_[t].hasSelection)
            continue;
        for (int c = 0; c < pointCount_; ++c) {
            GraphPoint& p = atColumn(t, c);
            if (!p.selected || (t == currentTrace_ && c == ownColumn))
                continue;
            p.value += delta;
            // The owner stores the moved value; the graph keeps its own.
            std::int16_t adjustment = 0;
            // The returned value is dropped on purpose of the shared delta: taking it over could
            // change the spacing within the group.
            callValue(t, c, p.value, adjustment);
        }
    }
}

// Settles the value a point gets, through the owner's callback or the default rule. `adjustment`
// goes in as a step to add and, under the default rule, comes out as the change from the stored
// value. Callers that need that change must call before they overwrite the point.
float CGraphEngine::callValue(int trace, int point, float proposed, std::int16_t& adjustment) {
    if (callback_)
        return callback_->GraphValueChanged(static_cast<std::int16_t>(trace),
                                            static_cast<std::int16_t>(point), proposed, adjustment);
    // The sum is formed in 64 bits so that it cannot overflow before it is clamped.
    const std::int64_t wanted = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(graphTrunc(proposed)) + adjustment, kDefaultLow, kDefaultHigh);
    const float stored = atColumn(trace, point).value;
    // A stored 100 and a proposed 103 with no step give 103 and an adjustment of 3; OnMouseMove
    // reads 0 as nothing to pass on to the group.
    adjustment = static_cast<std::int16_t>(wanted - graphTrunc(stored + 0.5f));
    return static_cast<float>(wanted);
}

bool CGraphEngine::OnMouseDown(int modifiers, int x, int y) {
    if (!editable_) {
        hitColumn_ = -1;
        return false;
    }
    int trace = -1;
    int column = -1;
    if (!HitTest(x, y, trace, column)) {
        hitColumn_ = -1;
        return false;
    }
    const GraphScale& s = scale_;
    const int dy = s.plotBottom - y;
    pointerValue_ =
        static_cast<float>(dy) / s.verticalScale + static_cast<float>(s.verticalMinimum);
    currentTrace_ = trace;
    hitColumn_ = column;

    const bool selected = atColumn(trace, column).selected != 0;
    // A plain click on a point already selected keeps the selection, so that a group can be
    // dragged by one of its points.
    if (noModifier(modifiers) && !selected)
        ClearSelection();
    if (!selected) {
        SelectPoint(trace, column, true);
    } else if ((modifiers & kGraphCtrl) && !(modifiers & kGraphShift)) {
        SelectPoint(trace, column, false);
        hitColumn_ = -1; // a deselecting click starts no drag
    }
    int low = 0;
    int high = -1;
    // Must follow the selection changes above, since SelectPoint leaves the summaries stale and
    // extendSelection relies on them.
    recountSelection(hitColumn_, low, high);
    if (modifiers & kGraphShift)
        extendSelection(hitColumn_, low, high);

    // Becomes -1 after a deselecting click; MoveCurrentPoint then looks for a start at the edge of
    // the selection.
    currentPoint_ = hitColumn_;
    if (hitColumn_ >= 0) {
        const float value = atColumn(currentTrace_, currentPoint_).value;
        // Pixels between the pointer and the point, added back on each move so that the point does
        // not jump. At 2 pixels per unit and minimum 0, value 50 stands at 100; a click at dy = 97
        // stores 3, and (97 + 3) / 2 is 50 again.
        dragOffset_ = graphTrunc((value - static_cast<float>(s.verticalMinimum)) * s.verticalScale -
                                 static_cast<float>(dy));
    }
    // Uses `column`, because hitColumn_ may have just been set to -1.
    SetCallOut(currentTrace_, column);
    return true;
}

// Without a drag, moves the callout to the point under the pointer and returns whether it changed.
// With one, moves the grabbed point, and the group with it, towards the pointer.
bool CGraphEngine::OnMouseMove(bool dragging, int x, int y) {
    if (!dragging) {
        const int oldTrace = callOutTrace_;
        const int oldPoint = callOutPoint_;
        int trace = -1;
        int column = -1;
        if (HitTest(x, y, trace, column))
            SetCallOut(trace, column);
        else
            callOutTrace_ = callOutPoint_ = -1;
        return callOutTrace_ != oldTrace || callOutPoint_ != oldPoint;
    }
    if (hitColumn_ < 0 || !validTrace(currentTrace_))
        return false;
    if (!editable_) {
        hitColumn_ = -1;
        return false;
    }
    const GraphScale& s = scale_;
    float target = static_cast<float>(s.plotBottom - y + dragOffset_) / s.verticalScale +
                   static_cast<float>(s.verticalMinimum);
    target = std::clamp(target, kTargetLow, kTargetHigh);
    GraphPoint& point = atColumn(currentTrace_, hitColumn_);
    const float old = point.value;
    float delta = target - old;
    // The group limit is applied before callValue, so the owner is asked only for a move the rest
    // of the group can follow.
    if (multipleSelection_)
        delta = clampGroupDelta(delta);
    std::int16_t adjustment = 0;
    point.value = callValue(currentTrace_, hitColumn_, old + delta, adjustment);
    // The others follow the accepted change, not the requested one: if 50 is dragged to 53.6 and
    // 53 is accepted, they move by 3.
    delta = point.value - old;
    if (multipleSelection_ && adjustment != 0)
        moveOthers(hitColumn_, delta);
    SetCallOut(currentTrace_, hitColumn_);
    return true;
}

bool CGraphEngine::OnMouseUp() {
    if (!editable_) {
        hitColumn_ = -1;
        return false;
    }
    if (hitColumn_ < 0)
        return true;
    hitColumn_ = -1;
    // The moves of a drag do not call UpdateTraceRange themselves; the traces with selected points
    // catch up here.
    for (int t = 0; t < traceCount_; ++t)
        if (traces_[t].hasSelection)
            UpdateTraceRange(t);
    return true;
}

// Changes the current point by `step` and takes the selected group along. The step travels as the
// adjustment, with the old value as the proposal, so callValue decides what one step amounts to.
void CGraphEngine::stepCurrentValue(int step) {
    if (!validTrace(currentTrace_) || !validPoint(currentPoint_))
        return;
    GraphPoint& point = atColumn(currentTrace_, currentPoint_);
    const float old = point.value;
    std::int16_t adjustment = static_cast<std::int16_t>(step);
    float delta = callValue(currentTrace_, currentPoint_, old, adjustment) - old;
    const float clamped = multipleSelection_ ? clampGroupDelta(delta) : delta;
    if (clamped == delta) {
        point.value = old + delta;
    } else {
        // The first call already gave the owner a value the group cannot follow, so a second one
        // replaces it. With 10 current, 2 also selected and a step of -5, the first call yields 5,
        // the group allows -2, and the second call settles on 8.
        std::int16_t none = 0;
        point.value = callValue(currentTrace_, currentPoint_, old + clamped, none);
        delta = point.value - old;
    }
    if (multipleSelection_ && delta != 0.0f) {
        moveOthers(currentPoint_, delta);
        for (int t = 0; t < traceCount_; ++t)
            UpdateTraceRange(t);
    } else {
        UpdateTraceRange(currentTrace_);
    }
}

// Returns -1 when editing is off, 0 for a key it does not handle or a graph without points, and 1
// otherwise.
int CGraphEngine::OnKey(int key, int step, int modifiers) {
    if (!editable_) {
        hitColumn_ = -1;
        return -1;
    }
    if (key < kGraphKeySpace || key > kGraphKeyDown || pointCount_ == 0)
        return 0;
    // Replaces the caller's step by one long enough to reach either end from any column;
    // MoveCurrentPoint clamps the overshoot.
    if (key == kGraphKeyHome || key == kGraphKeyEnd)
        step = pointCount_ - 1;
    switch (key) {
    case kGraphKeySpace:
        if (validTrace(currentTrace_) && validPoint(currentPoint_) && multipleSelection_)
            SelectPoint(currentTrace_, currentPoint_,
                        !atColumn(currentTrace_, currentPoint_).selected);
        return 1;
    case kGraphKeyPageUp:
    case kGraphKeyPageDown: {
        const int move = key == kGraphKeyPageUp ? step : -step;
        // A move of 0 would keep the loop below on the same trace forever if that trace is hidden.
        if (move != 0) {
            for (int t = currentTrace_ + move; t >= 0 && t < traceCount_; t += move) {
                if (traces_[t].visible) {
                    currentTrace_ = t;
                    break;
                }
            }
        }
        currentTrace_ = std::clamp<int>(currentTrace_, 0, traceCount_ - 1);
        // A step of 0 keeps the column and selects it in the new trace.
        MoveCurrentPoint(0, modifiers);
        return 1;
    }
    case kGraphKeyUp:
    case kGraphKeyDown: {
        int change = key == kGraphKeyUp ? step : -step;
        if (modifiers & kGraphShift)
            change *= 5;
        stepCurrentValue(change);
        break;
    }
    case kGraphKeyRight:
    case kGraphKeyEnd:
        MoveCurrentPoint(step, modifiers);
        break;
    default: // Left, Home
        MoveCurrentPoint(-step, modifiers);
        break;
    }
    if (validTrace(currentTrace_) && validPoint(currentPoint_) && traces_[currentTrace_].visible)
        SetCallOut(currentTrace_, currentPoint_);
    return 1;
}

// Moves the current point by `step` columns, stopping at the ends, and selects it. Without a valid
// current trace it takes the first visible one, and does nothing if there is none.
void CGraphEngine::MoveCurrentPoint(int step, int modifiers) {
    if (pointCount_ == 0)
        return;
    if (!validTrace(currentTrace_)) {
        int first = -1;
        for (int t = 0; t < traceCount_ && first < 0; ++t)
            if (traces_[t].visible)
                first = t;
        if (first < 0)
            return;
        currentTrace_ = first;
    }
    const int last = pointCount_ - 1;
    auto selected = [&](int c) { return atColumn(currentTrace_, c).selected != 0; };
    int start = currentPoint_;
    if (!validPoint(start)) {
        // Without a current point, start at the edge of the selection the step moves away from.
        if (step < 0) {
            // With columns 3 to 5 selected, a step of -1 starts at 3 and lands on 2. If no edge is
            // found, starting one past the end makes it land on the last column.
            start = pointCount_;
            for (int c = 1; c <= last; ++c) {
                if (selected(c) && !selected(c - 1)) {
                    start = c;
                    break;
                }
            }
            if (start == last)
                start = 0;
        } else {
            start = -1;
            for (int c = last - 1; c >= 0; --c) {
                if (selected(c) && !selected(c + 1)) {
                    start = c;
                    break;
                }
            }
            if (start == 0)
                start = last;
        }
    }
    // Has to come after the search above, which reads the old selection.
    if (modifiers == 0)
        ClearSelection();
    const int column = std::clamp(start + step, 0, last);
    if (!multipleSelection_ || column != currentPoint_)
        currentPoint_ = column;
    else
        currentPoint_ = std::clamp(currentPoint_ + (step > 0) - (step < 0), 0, last);
    SelectPoint(currentTrace_, currentPoint_, true);
    int low = 0;
    int high = -1;
    // Shift then fills the gap: from a selected column 2, a step of 3 selects 5, and 3 and 4 are
    // added.
    recountSelection(currentPoint_, low, high);
    if (modifiers & kGraphShift)
        extendSelection(currentPoint_, low, high);
}
