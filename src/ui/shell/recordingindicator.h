#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

class LiveSampler;
class QDockWidget;
class QTimer;

// The status bar's recording indicator: while the sampler writes a data log it shows the file
// name, the time it has been recording and its records, twice a second, and the dashboard's
// caption says it too; otherwise it is hidden and the caption is the dashboard's own.
class RecordingIndicator : public QLabel {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 500;

    RecordingIndicator(LiveSampler* sampler, QDockWidget* dashboard, QWidget* parent = nullptr);

    // The dashboard's own caption changed: shown, with the recording when there is one.
    void setDashboardCaption(const QString& caption);
    // Reads the sampler's state now.
    void refresh();

private:
    LiveSampler* sampler_;
    QPointer<QDockWidget> dashboard_;
    QString caption_;
    QString recording_; // path of the log being recorded; empty when none
    QElapsedTimer since_;
    QTimer* timer_ = nullptr;
};
