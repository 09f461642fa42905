#pragma once

#include <functional>

// The receiver of data item texts (the dashboard): (slot, text or null, value or null), called
// on the main thread. Slots 0 and above: a display's new text; -1000: communication lost;
// -2000 with "F" / "T": a streaming cycle begins / is complete; 10000, 10001, 10002 with a
// value: crosshair X, Y, B.
using DataReceiver = std::function<void(int slot, const char* text, const float* value)>;

// The live graphical data viewer as the stream reader feeds it, on the reader thread: one
// SetLiveValue per logged item, then LiveSampleDone, for every delivered sample.
class LiveViewer {
public:
    virtual ~LiveViewer() = default;
    // False for a trace the viewer does not have.
    virtual bool SetLiveValue(int trace, float value, bool missing) = 0;
    virtual void LiveSampleDone() = 0;
    // The stream was lost (main thread): the next sample delivered follows a gap.
    virtual void LiveStreamGap() {}
};

// The fault display as the streaming update refreshes it, on the main thread.
class FaultDisplay {
public:
    virtual ~FaultDisplay() = default;
    virtual void RefreshFaults(bool force) = 0;
};
