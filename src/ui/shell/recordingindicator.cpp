/*
 * Polls the sampler from a timer and mirrors its logging state in this label and in the
 * dashboard's title. refresh() does all the work, for the timer as for a changed caption, and
 * compares the log path with the one seen last to notice that a recording began, ended or moved to
 * another file.
 */
#include "shell/recordingindicator.h"

#include "live/livesampler.h"
#include "live/recordingstatus.h"

#include <QDockWidget>
#include <QPalette>
#include <QTimer>

RecordingIndicator::RecordingIndicator(LiveSampler* sampler, QDockWidget* dashboard,
                                       QWidget* parent)
    : QLabel(parent), sampler_(sampler), dashboard_(dashboard) {
    // A palette, not a style sheet: a style sheet costs its own style at start-up.
    QPalette red = palette();
    red.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x00));
    setPalette(red);
    setContentsMargins(6, 0, 6, 0);
    setToolTip(tr("A data log is being recorded (File > Stop Data Log ends it)"));
    hide();
    if (dashboard_ != nullptr)
        caption_ = dashboard_->windowTitle();
    timer_ = new QTimer(this);
    timer_->setInterval(RefreshMs);
    connect(timer_, &QTimer::timeout, this, &RecordingIndicator::refresh);
    timer_->start();
}

void RecordingIndicator::setDashboardCaption(const QString& caption) {
    caption_ = caption;
    refresh();
}

void RecordingIndicator::refresh() {
    const std::string path = sampler_ != nullptr && sampler_->logging_switch() == 1
                                 ? sampler_->log_file_path()
                                 : std::string();
    const QString now = QString::fromStdString(path);
    // The clock restarts only when the path changes, so later refreshes of the same log keep
    // counting from its first sighting. The time shown therefore starts at the refresh that
    // noticed the log.
    if (now != recording_) {
        recording_ = now;
        since_.start();
    }
    QString caption = caption_;
    if (recording_.isEmpty()) {
        hide();
    } else {
        setText(QStringLiteral("\u25CF ") +
                QString::fromStdString(
                    RecordingStatus::text(path, static_cast<double>(since_.elapsed()) / 1000.0,
                                          RecordingStatus::recordsIn(path))));
        show();
        caption =
            QString::fromStdString(RecordingStatus::dashboardCaption(caption_.toStdString(), path));
    }
    // Sets the title only when it differs, so that a tick without a change leaves the dock alone.
    if (dashboard_ != nullptr && dashboard_->windowTitle() != caption)
        dashboard_->setWindowTitle(caption);
}
