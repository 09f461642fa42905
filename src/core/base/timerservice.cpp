/*
 * Simulates a periodic timer by counting milliseconds in elapsed_ and running the callback
 * synchronously inside advance or fire.
 */
#include "base/timerservice.h"

#include <algorithm>

void ManualTimerService::start(int periodMs, std::function<void()> callback) {
    callback_ = std::move(callback);
    // A period of 0 would make every step in advance 0 and its loop endless.
    period_ = periodMs > 0 ? periodMs : 1;
    elapsed_ = 0;
    running_ = true;
}

void ManualTimerService::stop() {
    running_ = false;
    elapsed_ = 0;
}

int ManualTimerService::advance(int ms) {
    int ticks = 0;
    while (running_ && ms > 0) {
        // Stops at each period end, so a restart or stop from the callback governs the remaining
        // time.
        const int step = std::min(ms, period_ - elapsed_);
        elapsed_ += step;
        ms -= step;
        if (elapsed_ >= period_) {
            elapsed_ = 0;
            ++ticks;
            auto callback = callback_; // the callback may restart the timer
            if (callback)
                callback();
        }
    }
    return ticks;
}

void ManualTimerService::fire() {
    auto callback = callback_;
    if (running_ && callback)
        callback();
}
