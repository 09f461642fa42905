#pragma once

#include "shift/shiftanalysis.h"
#include "shift/shiftcurves.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Canvas;
class CGraphEngine;

// The shifts of a log drawn on the tuning view, without its window: a mark per event on the
// curve that governs it, at (throttle, speed at the command), in the curve's colour and only
// while the curve is shown; the details of a mark under the pointer; and, where marks are
// dense, a count and mean offset per column of a curve.
class ShiftMarks {
public:
    struct Mark {
        std::uint64_t record = 0;
        int trace = -1;
        std::string curve; // display name of the governing curve
        double throttle = 0.0;
        double speed = 0.0;
        std::string details; // one line per field, for the hover text
    };
    // Marks closer than this many pixels to the pointer are hit.
    static constexpr int HitRadius = 6;
    // A column of a curve with at least this many marks gets its count and mean offset.
    static constexpr int DenseCount = 4;

    // Takes the events (throttle and speed known, a governing curve) of a log or stream.
    void set(const ShiftCurveSet& curves, const std::vector<ShiftEvent>& shifts,
             const std::vector<LockupEvent>& lockups);
    // Adds one more event (the live stream).
    void add(const ShiftCurveSet& curves, const ShiftEvent& shift);
    void add(const ShiftCurveSet& curves, const LockupEvent& lockup);
    void clear();
    // Keeps the newest `count` marks (a live stream's).
    void keepNewest(std::size_t count);
    bool empty() const { return marks_.empty(); }
    const std::vector<Mark>& marks() const { return marks_; }

    // Draws the marks of shown curves after the engine drew the graph, and the column
    // summaries where marks are dense.
    void draw(Canvas& canvas, const CGraphEngine& engine) const;
    // The hovered mark's details, drawn last (over the cursor marker and the call-out).
    void drawHovered(Canvas& canvas, const CGraphEngine& engine) const;
    // The mark nearest (x, y) within HitRadius among those drawn; -1 none.
    int hit(const CGraphEngine& engine, int x, int y) const;
    // The mark whose details are drawn beside it (the one under the pointer); -1 none. True
    // when that changed.
    bool setHovered(int index);
    int hovered() const { return hovered_; }
    // Where a mark is drawn; false while its curve is hidden.
    bool position(const CGraphEngine& engine, const Mark& mark, int& x, int& y) const;

    // The summary texts of dense columns: "n, mean +o" per curve and column.
    struct ColumnSummary {
        int trace = -1;
        int column = 0;
        int count = 0;
        double meanOffset = 0.0;
    };
    std::vector<ColumnSummary> columnSummaries(const CGraphEngine& engine) const;

private:
    // The fractional column of a throttle value.
    double columnOf(double throttle) const;
    // Keeps `m` (its details without a trailing line break) and its offset for the summaries.
    void place(Mark m, const std::optional<double>& offset);
    struct Offset {
        std::uint64_t record;
        int trace;
        int column;
        double offset;
    };

    void drawDetails(Canvas& canvas, const CGraphEngine& engine, const Mark& mark) const;

    std::vector<Mark> marks_;
    std::vector<Offset> offsets_;
    int hovered_ = -1;
    std::array<double, 10> throttle_{0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
};
