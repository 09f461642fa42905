/*
 * Runs a repeating callback from one member timer, whose single timeout connection looks up the
 * stored callback at each tick.
 */
#include "shell/qttimerservice.h"

QtTimerService::QtTimerService() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A copy: the callback may start the timer again with another one.
        const std::function<void()> callback = callback_;
        // Calling an empty std::function would throw, so a tick without a callback does nothing.
        if (callback)
            callback();
    });
}

void QtTimerService::start(int periodMs, std::function<void()> callback) {
    callback_ = std::move(callback);
    timer_.start(periodMs);
}

void QtTimerService::stop() {
    timer_.stop();
}

void QtTimerService::singleShot(int delayMs, std::function<void()> callback) {
    QTimer::singleShot(delayMs, &timer_, std::move(callback));
}
