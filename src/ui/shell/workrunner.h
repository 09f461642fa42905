#pragma once

#include "base/workprogress.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class QProgressDialog;
class QTimer;
class QWidget;

// Runs a long operation on a worker thread while the user interface goes on (the dashboard
// and live data keep running): an application-modal progress dialog, shown after a moment,
// says how many units are done and about how long is left, and its Cancel asks the work to
// stop. `finish` runs on the user interface thread once the work has ended. The runner belongs
// to `parent`; destroying it cancels the work and waits for it (finish then does not run).
class WorkRunner : public QObject {
    Q_OBJECT
public:
    using Work = std::function<bool(WorkProgress&)>;
    using Finish = std::function<void(bool done, bool cancelled)>;

    static constexpr int ShowAfterMs = 300;
    static constexpr int RefreshMs = 100;

    // Starts the work; the runner deletes itself after `finish`. `unit` names what the work
    // counts ("records", "bytes").
    static WorkRunner* start(QWidget* parent, const QString& title, const QString& unit, Work work,
                             Finish finish);
    ~WorkRunner() override;

    WorkProgress& progress() { return progress_; }
    QProgressDialog* dialog() const { return dialog_; }
    // The dialog's text for `done` of `total` units after `elapsed`.
    static QString progressText(std::uint64_t done, std::uint64_t total, const QString& unit,
                                std::chrono::milliseconds elapsed);

signals:
    void finished(bool done, bool cancelled);

private:
    WorkRunner(QWidget* parent, const QString& unit, Finish finish);
    void poll();

    WorkProgress progress_;
    QString unit_;
    Finish finish_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    bool result_ = false;
    QProgressDialog* dialog_ = nullptr;
    QTimer* timer_ = nullptr;
    std::chrono::steady_clock::time_point started_;
};
