#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// The sampling timer: one periodic callback on the thread that owns the timer. Starting it
// again replaces the previous period and callback. Besides it, one-shot callbacks: each runs
// once, `delayMs` (0: as soon as the current command has ended) later, on the same thread,
// whatever the periodic timer does; none runs after the service is gone.
class TimerService {
public:
    virtual ~TimerService() = default;

    virtual void start(int periodMs, std::function<void()> callback) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // The period of the running timer in ms, 0 when stopped.
    virtual int periodMs() const = 0;
    virtual void singleShot(int delayMs, std::function<void()> callback) = 0;
};

// A timer driven by hand: `advance` moves its clock and runs the callback once for every
// period that elapsed, then the one-shot callbacks that fell due. For tests and the
// command-line front end.
class ManualTimerService : public TimerService {
public:
    void start(int periodMs, std::function<void()> callback) override;
    void stop() override;
    bool running() const override { return running_; }
    int periodMs() const override { return running_ ? period_ : 0; }

    void singleShot(int delayMs, std::function<void()> callback) override;

    // Moves the clock by `ms` (0 runs the one-shot callbacks due now); returns how many periodic
    // ticks ran.
    int advance(int ms);
    std::size_t pendingShots() const { return shots_.size(); }
    // Runs one tick at once, whatever the period.
    void fire();

private:
    std::function<void()> callback_;
    int period_ = 0;
    int elapsed_ = 0;
    bool running_ = false;
    struct Shot {
        long long dueMs;
        std::function<void()> callback;
    };
    long long nowMs_ = 0;
    std::vector<Shot> shots_;
    void runDueShots();
};
