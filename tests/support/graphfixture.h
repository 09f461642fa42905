#pragma once

#include "graph/graphengine.h"
#include "support/recordingcanvas.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

// An engine on a 473 x 267 area at (0, 0), measured with the recording canvas (6 x 10 pixel
// characters). While the visible values span 0 ... 100 the axis runs 0 ... 125, the plot starts
// at x 27 and ends at y 250, a column is 50 pixels wide and a value unit 2 pixels high.
struct GraphFixture {
    static constexpr int kWidth = 473;
    static constexpr int kHeight = 267;
    static constexpr int kPlotLeft = 27;
    static constexpr int kPlotBottom = 250;

    explicit GraphFixture(std::int16_t traces = 4, std::uint16_t points = 10,
                          const void* owner = nullptr)
        : engine(traces, points, owner) {
        engine.SetGeometry(0, 0, kWidth, kHeight);
        engine.MeasureXLabels(canvas);
    }

    // Sets a trace's values by column (the last one repeats to the end), shows the trace and
    // updates its range.
    void fill(int trace, std::initializer_list<float> values) {
        std::int16_t traces = 0;
        std::uint16_t points = 0;
        engine.GetCounts(traces, points);
        int c = 0;
        for (float v : values)
            engine.SetPointValue(trace, c++, v);
        for (; c < points; ++c)
            engine.SetPointValue(trace, c, *(values.end() - 1));
        engine.SetTraceVisible(trace, true);
        engine.UpdateTraceRange(trace);
    }

    // Draws afresh (also recomputes the scale that input uses).
    RecordingCanvas& draw() {
        canvas.ops.clear();
        engine.Draw(canvas);
        return canvas;
    }

    int x(float column) const { return engine.ColumnToX(column); }
    int y(float value) const { return engine.ValueToY(value); }

    RecordingCanvas canvas;
    CGraphEngine engine;
};

// An owner that takes every proposed value (up to `maximum`) and reports the change it applied.
struct RecordingOwner : GraphValueCallback {
    struct Call {
        int trace;
        int point;
        float proposed;
        int adjustment;
    };

    explicit RecordingOwner(const CGraphEngine& e) : engine(e) {}

    float GraphValueChanged(std::int16_t trace, std::int16_t point, float proposed,
                            std::int16_t& adjustment) override {
        calls.push_back({trace, point, proposed, adjustment});
        const float stored = engine.GetColumnValue(trace, point);
        const float wanted = adjustment != 0 ? stored + adjustment : proposed;
        const float taken = std::min(wanted, maximum);
        adjustment = static_cast<std::int16_t>(taken - stored);
        return taken;
    }
    int GraphStoreValue(std::int16_t, std::int16_t) const override { return storeValue; }

    const CGraphEngine& engine;
    float maximum = 1.0e9f;
    int storeValue = 0;
    std::vector<Call> calls;
};

// A fixture whose engine passes every change to a RecordingOwner.
struct OwnedGraphFixture : GraphFixture {
    explicit OwnedGraphFixture(std::int16_t traces = 4) : GraphFixture(traces) {
        engine.SetValueCallback(&owner);
    }
    RecordingOwner owner{engine};
};
