#pragma once

#include "shift/shiftanalysis.h"
#include "shift/shiftcurves.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

class CGDXDoc;
class CGDXView;

// The shifts of the live stream as they happen, drawn as marks on the tuning view: while a
// streaming controller is connected, the newest record of its live frames is read every
// PollMs and measured by a shift analysis of its own. At that rate a shift holds few samples,
// which its marks say (low confidence). Events are not drawn while the view shows the marks of
// a log (paused).
class LiveShiftFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 40;
    static constexpr std::size_t MaxMarks = 1000;

    LiveShiftFeed(CGDXDoc& doc, CGDXView& view, QObject* parent = nullptr);
    ~LiveShiftFeed() override;

    // The curves or the definition changed: the analysis starts anew.
    void restart();
    // While paused, live events are measured but not drawn.
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    // Reads the live frames once (what the timer does).
    void poll();

private:
    CGDXDoc& doc_;
    CGDXView& view_;
    QTimer timer_;
    ShiftCurveSet curves_;
    std::unique_ptr<ShiftItems> items_;
    std::unique_ptr<ShiftAnalyzer> analyzer_;
    std::uint32_t lastTimestamp_ = 0;
    bool haveRecord_ = false;
    bool paused_ = false;
};
