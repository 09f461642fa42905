#pragma once

#include "base/timerservice.h"

#include <QTimer>

// The live engine's sampling timer as a QTimer on the user interface thread.
class QtTimerService : public TimerService {
public:
    QtTimerService();

    void start(int periodMs, std::function<void()> callback) override;
    void stop() override;
    bool running() const override { return timer_.isActive(); }
    int periodMs() const override { return timer_.isActive() ? timer_.interval() : 0; }
    // A QTimer single shot in the context of the periodic timer: none runs after this service.
    void singleShot(int delayMs, std::function<void()> callback) override;

private:
    QTimer timer_;
    std::function<void()> callback_;
};
