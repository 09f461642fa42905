#pragma once

#include <QString>

// Tells a second instance of the program that one is running already: an advisory lock
// (flock) on a file in the user's runtime directory, held for the life of the process and
// released by the system however the process ends. A second instance is warned, not refused.
class InstanceGuard {
public:
    static constexpr const char* RunningText =
        "This application is already running, and a second session will not communicate "
        "properly with the controller.  Try closing this instance, then holding down the "
        "\"ALT\" key and pressing the \"Tab\" key to switch to the original instance.  If this "
        "does not work, try restarting the computer.";
    static constexpr const char* RunningCaption = "Application Already Running!";

    explicit InstanceGuard(const QString& lockPath = defaultLockPath());
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when another running process holds the lock. A file that cannot be opened counts
    // as no other instance.
    bool anotherInstanceRuns() const { return anotherRuns_; }

    static QString defaultLockPath();

private:
    int fd_ = -1;
    bool anotherRuns_ = false;
};
