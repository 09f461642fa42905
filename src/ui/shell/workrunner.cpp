/*
 * Runs a callable on its own std::thread and follows it from a timer on the user interface thread,
 * which is never blocked while the work goes on. The worker reports through progress_, leaves its
 * answer in result_ and then sets ended_. On each tick poll refreshes the dialog from the
 * counters; once it sees ended_ it joins the thread, reports the outcome and schedules the
 * runner's deletion. Destroying the runner earlier cancels and joins instead.
 */
#include "shell/workrunner.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

namespace {

constexpr int ProgressScale = 1000; // the dialog's range: thousandths of the work

QString count(std::uint64_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

} // namespace

WorkRunner::WorkRunner(QWidget* parent, const QString& unit, Finish finish)
    : QObject(parent), unit_(unit), finish_(std::move(finish)),
      started_(std::chrono::steady_clock::now()) {}

WorkRunner* WorkRunner::start(QWidget* parent, const QString& title, const QString& unit, Work work,
                              Finish finish) {
    auto* runner = new WorkRunner(parent, unit, std::move(finish));
    runner->dialog_ = new QProgressDialog(title, QObject::tr("Cancel"), 0, ProgressScale, parent);
    runner->dialog_->setWindowTitle(title);
    runner->dialog_->setWindowModality(Qt::ApplicationModal);
    runner->dialog_->setMinimumDuration(ShowAfterMs);
    // Left on, these two would reset and hide the dialog as soon as its value reaches the maximum,
    // though the work may still be finishing.
    runner->dialog_->setAutoClose(false);
    runner->dialog_->setAutoReset(false);
    runner->dialog_->setMinimumWidth(360);
    runner->dialog_->setValue(0);
    connect(runner->dialog_, &QProgressDialog::canceled, runner,
            [runner] { runner->progress_.cancel(); });
    runner->timer_ = new QTimer(runner);
    runner->timer_->setInterval(RefreshMs);
    connect(runner->timer_, &QTimer::timeout, runner, &WorkRunner::poll);
    runner->timer_->start();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    runner->thread_ = std::thread([runner, work = std::move(work)] {
        runner->result_ = work(runner->progress_);
        // This release store pairs with the acquire load in poll: once poll reads true it also
        // sees result_, which is not atomic itself.
        runner->ended_.store(true, std::memory_order_release);
    });
    return runner;
}

WorkRunner::~WorkRunner() {
    // Still joinable means poll has not completed the run, so the join and the cursor's restore
    // are done here. Either way each happens once.
    if (thread_.joinable()) {
        progress_.cancel();
        thread_.join();
        QApplication::restoreOverrideCursor();
    }
    delete dialog_;
}

QString WorkRunner::progressText(std::uint64_t done, std::uint64_t total, const QString& unit,
                                 std::chrono::milliseconds elapsed) {
    done = std::min(done, total);
    QString text = QObject::tr("%1 of %2 %3").arg(count(done), count(total), unit);
    // The rate so far gives the time left, once there is a rate to go by.
    if (done > 0 && done < total && elapsed.count() >= 200) {
        // For example, 250 of 1000 units after 2 s give 2 * 750 / 250 = 6 s left.
        const double left = static_cast<double>(elapsed.count()) / 1000.0 *
                            static_cast<double>(total - done) / static_cast<double>(done);
        text += left < 60 ? QObject::tr(", about %1 s left").arg(std::max(1, qRound(left)))
                          : QObject::tr(", about %1 min left").arg(qRound(left / 60));
    }
    return text;
}

void WorkRunner::poll() {
    const std::uint64_t total = progress_.total();
    const std::uint64_t done = progress_.done();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started_);
    if (total > 0)
        dialog_->setValue(static_cast<int>(std::min(done, total) * ProgressScale / total));
    dialog_->setLabelText(progressText(done, total, unit_, elapsed));
    if (!ended_.load(std::memory_order_acquire))
        return;
    // Stopped before finish_ is called: a message box opened there runs its own event loop, in
    // which another poll would join the thread a second time.
    timer_->stop();
    thread_.join();
    QApplication::restoreOverrideCursor();
    dialog_->hide();
    // Work that ended whole before it saw the Cancel is done, not cancelled.
    const bool cancelled = progress_.cancelled() && !result_;
    if (finish_)
        finish_(result_, cancelled);
    emit finished(result_, cancelled);
    deleteLater();
}
