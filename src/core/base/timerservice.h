#pragma once

#include <functional>

// The sampling timer: one periodic callback on the thread that owns the timer. Starting it
// again replaces the previous period and callback.
class TimerService {
public:
    virtual ~TimerService() = default;

    virtual void start(int periodMs, std::function<void()> callback) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // The period of the running timer in ms, 0 when stopped.
    virtual int periodMs() const = 0;
};

// A timer driven by hand: `advance` moves its clock and runs the callback once for every
// period that elapsed. For tests and the command-line front end.
class ManualTimerService : public TimerService {
public:
    void start(int periodMs, std::function<void()> callback) override;
    void stop() override;
    bool running() const override { return running_; }
    int periodMs() const override { return running_ ? period_ : 0; }

    // Moves the clock by `ms`; returns how many ticks ran.
    int advance(int ms);
    // Runs one tick at once, whatever the period.
    void fire();

private:
    std::function<void()> callback_;
    int period_ = 0;
    int elapsed_ = 0;
    bool running_ = false;
};
