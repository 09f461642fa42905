#pragma once

#include "graph/canvas.h"
#include "graph/graphlimits.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One value of one trace.
struct GraphPoint {
    float value = 0.0f;        // in the owner's units
    std::uint8_t selected = 0; // part of the selection
    std::uint8_t missing = 0;  // no valid value: not drawn, not connected, not in the range
};

// The span of values a column stands for when it summarises several samples (the data
// viewer zoomed out): drawn as a bar from `low` to `high` beneath the line, so that no
// excursion between the plotted samples disappears.
struct GraphRange {
    float low = 0.0f;
    float high = 0.0f;
    std::uint8_t present = 0;
};

// Descriptor of one trace.
struct GraphTrace {
    float minimum = 0.0f; // smallest non-missing value (UpdateTraceRange)
    float maximum = 0.0f; // largest non-missing value
    float multiplier = 1.0f;
    std::uint32_t penStyle = kPenSolid;
    std::int16_t width = 1;
    std::int16_t link = 0; // next trace of its link chain; its own index: not linked
    CanvasColour colour = 0;
    std::uint8_t visible = 0;
    std::uint8_t hasSelection = 0;
    std::uint8_t hasData = 0;
    // Own scale: the trace spans the plot's height from scaleLow to scaleHigh instead of
    // sharing the axis (which then leaves it out of its range).
    std::uint8_t ownScale = 0;
    float scaleLow = 0.0f;
    float scaleHigh = 1.0f;
    std::string name;          // legend text
    std::string callOutFormat; // printf-style: label, value, label, int, int
    std::string unit;          // of the display values ("km/h"); empty when none is given
};

// Label and gap marker of one column.
struct GraphXLabel {
    std::array<char, kGraphXLabelLength + 1> text{};
    std::uint8_t gapMarker = 0;
    std::string_view view() const { return std::string_view(text.data()); }
};

// Layout values in pixels.
struct GraphLayout {
    std::int16_t leftMargin = 5;
    std::int16_t bottomMargin = 5;
    std::int16_t legendLineWidth = 2; // also the call-out leader width - 1, default trace width
    std::int16_t gridLineWidth = 1;
    std::int16_t markerOutlineWidth = 2;
    std::int16_t labelGapY = 1;
    std::int16_t labelGapX = 2;
    std::int16_t selectionSquare = 6; // half side of a selected point's square
    std::int16_t hitTolerance = 20;
    std::int16_t cursorRadius = 20;
    std::int16_t secondCursorRadius = 15;
    std::int16_t cursorLineWidth = 2;
};

// Style flags.
inline constexpr std::uint32_t kGraphFillLabels = 0x01;
inline constexpr std::uint32_t kGraphVerticalGrid = 0x02; // and gap markers
inline constexpr std::uint32_t kGraphHorizontalGrid = 0x04;
inline constexpr std::uint32_t kGraphHorizontalLabels = 0x08;
inline constexpr std::uint32_t kGraphVerticalLabels = 0x10;
inline constexpr std::uint32_t kGraphCallOuts = 0x20;
inline constexpr std::uint32_t kGraphCursorMarker = 0x40;
inline constexpr std::uint32_t kGraphScaledLabels = 0x80;

struct GraphStyle {
    std::int16_t maximumTicks = 8;
    std::int16_t labelStep = 1;
    std::uint32_t flags = 0x7F;
    CanvasColour textColour = canvasRgb(255, 255, 255);
    CanvasColour labelBackground = canvasRgb(0, 0, 0);
    CanvasColour gridColour = canvasRgb(208, 208, 208);
    CanvasColour backgroundColour = canvasRgb(255, 255, 255);
    CanvasColour selectionColour = canvasRgb(255, 128, 0);
    CanvasColour callOutTextColour = canvasRgb(0, 0, 0);
    CanvasColour callOutBackground = canvasRgb(255, 255, 0);
    CanvasColour legendTextColour = canvasRgb(0, 0, 0);
    CanvasColour legendDisabledColour = canvasRgb(208, 208, 208);
    CanvasColour crossHairColour = canvasRgb(255, 0, 0);
};

// Values derived by every Draw.
struct GraphScale {
    std::int16_t verticalStep = 1;
    std::int32_t verticalMinimum = 0;
    std::int32_t verticalMaximum = 1;
    float horizontalStep = 0.0f; // pixels per column
    float verticalScale = 0.0f;  // pixels per value unit
    int verticalLabelWidth = 0;
    int xLabelWidth = 0;  // widest column label (MeasureXLabels)
    int xLabelHeight = 0; // tallest column label
    std::int16_t plotLeft = 0;
    std::int16_t plotBottom = 0;
    std::int32_t labelDivisor = 1; // vertical labels show value / divisor when scaled
};

// Modifier bits of the input operations.
inline constexpr int kGraphShift = 4;
inline constexpr int kGraphCtrl = 8;

// Keys of OnKey (the platform's virtual key codes).
inline constexpr int kGraphKeySpace = 0x20;
inline constexpr int kGraphKeyPageUp = 0x21;
inline constexpr int kGraphKeyPageDown = 0x22;
inline constexpr int kGraphKeyEnd = 0x23;
inline constexpr int kGraphKeyHome = 0x24;
inline constexpr int kGraphKeyLeft = 0x25;
inline constexpr int kGraphKeyUp = 0x26;
inline constexpr int kGraphKeyRight = 0x27;
inline constexpr int kGraphKeyDown = 0x28;

// Argument of SetEditable and SetLinkMode that only reads the flag.
inline constexpr int kGraphQuery = '?';

// Cursor marker component that a SetCursorMarker call leaves unchanged.
inline constexpr float kGraphUnchanged = -1000.0f;

// The owner's side of editing: every moved or stepped point goes through it.
class GraphValueCallback {
public:
    virtual ~GraphValueCallback() = default;

    // Returns the value the point takes. adjustment in: a step to apply to the stored value
    // (keys), or 0 when `proposed` itself is the target (dragging). adjustment out: the change
    // the owner applied, in its own units (only tested for non-zero).
    virtual float GraphValueChanged(std::int16_t trace, std::int16_t point, float proposed,
                                    std::int16_t& adjustment) = 0;

    // The owner's stored cell behind a point, shown by call-outs of an engine without owner.
    virtual int GraphStoreValue(std::int16_t trace, std::int16_t point) const = 0;
};

// A line chart of a fixed grid of values (traces x points) with scaled axes, point markers,
// call-out and cursor marker, and the editing of points by pointer and keys. Draws on a Canvas;
// owns no window. Not safe for concurrent use.
class CGraphEngine {
public:
    // `owner` set marks the data viewer's engine (call-outs show value / multiplier).
    CGraphEngine(std::int16_t traceCount, std::uint16_t pointCount, const void* owner = nullptr);

    // Called by owners after Draw.
    virtual void DrawCallOut(Canvas& canvas);
    virtual void DrawCursorMarker(Canvas& canvas);
    virtual ~CGraphEngine();

    CGraphEngine(const CGraphEngine&) = delete;
    CGraphEngine& operator=(const CGraphEngine&) = delete;

    void GetCounts(std::int16_t& traceCount, std::uint16_t& pointCount) const;

    // Appearance.
    void SetGeometry(int x, int y, int width, int height, const GraphLayout* layout = nullptr);
    void SetStyle(const GraphStyle& style);
    CanvasColour GetBackgroundColour() const { return style_.backgroundColour; }
    void MeasureXLabels(Canvas& canvas);
    // Counts changes of the column labels' texts: an owner measures them again only when it
    // changed since its last MeasureXLabels (or the font did).
    std::uint64_t labelsRevision() const { return labelsRevision_; }
    void SetXLabel(int point, std::string_view text);
    void SetNumericXLabels(double start, double step);
    void SetXMarker(int point, bool on);
    void SetTraceColour(int trace, CanvasColour colour);
    void SetTraceMultiplier(int trace, float multiplier);
    void SetTracePenStyle(int trace, std::uint32_t style);
    void SetTraceWidth(int trace, int width);
    void SetTraceText(int trace, std::string_view name, std::string_view callOutFormat);
    // The unit of the trace's display values, at most kGraphTraceNameLength characters.
    void SetTraceUnit(int trace, std::string_view unit);
    void SetTraceVisible(int trace, bool visible);
    // `own`: the trace draws from `low` (plot bottom) to `high` (plot top) on a scale of its
    // own; otherwise it shares the axis. A span of zero is widened by one each way.
    void SetTraceScale(int trace, bool own, float low = 0.0f, float high = 1.0f);
    int SetTraceLink(int trace, int next);

    // Values.
    void SetPointValue(int trace, int point, float value);
    void AppendValue(int trace, float value, bool missing);
    // The span of the column AppendValue writes next; ResetPoints clears every span. A span
    // widens the trace's range and is drawn even where the column's own value is missing.
    void AppendRange(int trace, float low, float high);
    bool Advance();
    void ResetPoints();
    void UpdateTraceRange(int trace);

    // Call-out and cursor marker; true when a redraw is needed.
    bool SetCallOut(int trace, int point);
    bool SetCursorMarker(float x, float y, float xOffset);

    // Drawing.
    void Draw(Canvas& canvas);
    bool DrawGapMarkers(Canvas& canvas);
    // Gap markers that never cover data: each run of marked columns is one light band from
    // the middle before its first column to the middle before its last (3 pixels at least)
    // with a dotted line at its left edge; a run of more than 3 columns is a strip 6 pixels
    // high along the top of the plot between two dotted lines. Drawn by Draw between the axes and
    // the traces once SetGapBandsBeneath(true); DrawGapMarkers is then not needed. True when any
    // was drawn.
    bool DrawGapBands(Canvas& canvas);
    void SetGapBandsBeneath(bool on) { gapBandsBeneath_ = on; }

    // Editing and input. Points are addressed by column, as drawn (in a scrolled ring the
    // column maps to storage index (column + ring start) mod point count).
    int SetEditable(int c);
    int SetLinkMode(int c);
    void SetValueCallback(GraphValueCallback* callback) { callback_ = callback; }
    void ClearSelection();
    void SelectPoint(int trace, int point, bool on);
    bool OnMouseDown(int modifiers, int x, int y);
    bool OnMouseMove(bool dragging, int x, int y);
    bool OnMouseUp();
    int OnKey(int key, int step, int modifiers);
    void MoveCurrentPoint(int step, int modifiers);

    // Reading back.
    const GraphTrace* GetTrace(int trace) const;
    const GraphPoint* GetPoint(int trace, int point) const; // by storage index
    const GraphRange* GetRange(int trace, int point) const; // by storage index; null: none
    float GetColumnValue(int trace, int column) const;      // as drawn in the column
    const GraphXLabel* GetXLabel(int point) const;
    const GraphLayout& GetLayout() const { return layout_; }
    const GraphStyle& GetStyle() const { return style_; }
    const GraphScale& GetScale() const { return scale_; }
    int GetDotRadiusExtra() const { return dotRadiusExtra_; }
    void GetCallOut(int& trace, int& point) const;
    void GetCursorMarker(float& x, float& y, float& xOffset) const;
    int GetCurrentTrace() const { return currentTrace_; }
    int GetCurrentPoint() const { return currentPoint_; }
    int GetHitColumn() const { return hitColumn_; }
    float GetPointerValue() const { return pointerValue_; }
    bool HasMultipleSelection() const { return multipleSelection_ != 0; }
    int GetWriteIndex() const { return writeIndex_; }
    std::uint16_t GetValidCount() const { return validCount_; }
    int GetRingStart() const { return ringStart_; }

    // Pixel position of a (fractional) column and of a value with the scale of the last Draw.
    std::int16_t ColumnToX(float column) const;
    std::int16_t ValueToY(float value) const;
    // As ValueToY on the trace's own scale when it has one.
    std::int16_t TraceValueToY(int trace, float value) const;
    // The point under a pointer position (hover and press use it); false when none.
    bool HitTest(int x, int y, int& trace, int& column) const;

private:
    bool validTrace(int trace) const { return trace >= 0 && trace < traceCount_; }
    bool validPoint(int point) const { return point >= 0 && point < pointCount_; }
    int storageIndex(int column) const;
    GraphPoint& at(int trace, int point) { return points_[trace * pointCount_ + point]; }
    const GraphPoint& at(int trace, int point) const {
        return points_[trace * pointCount_ + point];
    }
    GraphPoint& atColumn(int trace, int column) { return at(trace, storageIndex(column)); }
    const GraphPoint& atColumn(int trace, int column) const {
        return at(trace, storageIndex(column));
    }
    int drawnColumns() const;
    // The y of the axis maximum with the scale of the last Draw.
    int plotTop() const;

    void ComputeScale(Canvas& canvas);
    void DrawAxes(Canvas& canvas);
    void DrawTraces(Canvas& canvas);
    void DrawTrace(Canvas& canvas, int trace);
    void DrawTraceRanges(Canvas& canvas, int trace);
    int formatAxisLabel(char* buffer, std::int32_t value) const;

    float callValue(int trace, int point, float proposed, std::int16_t& adjustment);
    void recountSelection(int ownColumn, int& lowColumn, int& highColumn);
    void extendSelection(int ownColumn, int lowColumn, int highColumn);
    void groupRange(float& lo, float& hi) const;
    float clampGroupDelta(float delta) const;
    void moveOthers(int ownColumn, float delta);
    void stepCurrentValue(int step);

    std::int16_t traceCount_ = 0;
    std::uint16_t pointCount_ = 0;
    const void* owner_ = nullptr;
    std::vector<GraphPoint> points_; // trace-major
    std::vector<GraphRange> ranges_; // as points_; empty until the first AppendRange
    std::vector<GraphTrace> traces_;
    std::vector<GraphXLabel> labels_;
    std::uint64_t labelsRevision_ = 0;
    void setLabel(int point, std::string_view text);

    std::int16_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    GraphLayout layout_;
    int dotRadiusExtra_ = 2;
    GraphStyle style_;
    GraphScale scale_;

    int callOutTrace_ = -1, callOutPoint_ = -1;
    float cursorX_ = -1.0f, cursorY_ = -1.0f, cursorOffset_ = -1.0f;

    int writeIndex_ = 0;
    std::uint16_t validCount_ = 0xFFFF; // all columns
    int ringStart_ = 0;

    int hitColumn_ = -1;
    float pointerValue_ = 0.0f;
    int dragOffset_ = 0;
    int currentTrace_ = -1, currentPoint_ = -1;
    std::uint8_t editable_ = 1;
    std::uint8_t linkMode_ = 0;
    std::uint8_t multipleSelection_ = 0;
    bool gapBandsBeneath_ = false;
    GraphValueCallback* callback_ = nullptr;
};
