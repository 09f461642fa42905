#pragma once

#include <atomic>
#include <cstdint>

// Progress and cancellation of a long operation running beside the user interface: the worker
// counts `done` of `total` units (records, bytes) and polls cancelled(); any thread may read
// the counts and ask for cancellation. A cancelled operation fails as a whole and leaves no
// output behind.
class WorkProgress {
public:
    void start(std::uint64_t total) {
        total_.store(total, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
    }
    void advance(std::uint64_t units = 1) { done_.fetch_add(units, std::memory_order_relaxed); }
    void setDone(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
    std::uint64_t done() const { return done_.load(std::memory_order_relaxed); }
    std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> cancelled_{false};
};

// Polls `progress` (which may be null) every so many units, so that the counters cost nothing
// per record: true when the operation is to stop.
class ProgressTicker {
public:
    static constexpr std::uint64_t Every = 4096;
    explicit ProgressTicker(WorkProgress* progress) : progress_(progress) {}
    bool step() {
        if (progress_ == nullptr || ++pending_ < Every)
            return false;
        return flush();
    }
    // Publishes what is pending; true when cancelled.
    bool flush() {
        if (progress_ == nullptr)
            return false;
        progress_->advance(pending_);
        pending_ = 0;
        return progress_->cancelled();
    }

private:
    WorkProgress* progress_;
    std::uint64_t pending_ = 0;
};
