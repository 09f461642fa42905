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
        const int step = std::min(ms, period_ - elapsed_);
        elapsed_ += step;
        ms -= step;
        nowMs_ += step;
        if (elapsed_ >= period_) {
            elapsed_ = 0;
            ++ticks;
            auto callback = callback_; // the callback may restart the timer
            if (callback)
                callback();
        }
    }
    nowMs_ += std::max(ms, 0);
    runDueShots();
    return ticks;
}

void ManualTimerService::singleShot(int delayMs, std::function<void()> callback) {
    shots_.push_back({nowMs_ + std::max(delayMs, 0), std::move(callback)});
}

void ManualTimerService::runDueShots() {
    // A callback may add shots (due now ones run in the same call).
    for (;;) {
        const auto due = std::find_if(shots_.begin(), shots_.end(),
                                      [this](const Shot& shot) { return shot.dueMs <= nowMs_; });
        if (due == shots_.end())
            return;
        const std::function<void()> callback = std::move(due->callback);
        shots_.erase(due);
        if (callback)
            callback();
    }
}

void ManualTimerService::fire() {
    auto callback = callback_;
    if (running_ && callback)
        callback();
}
