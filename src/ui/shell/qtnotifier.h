#pragma once

#include "base/notifier.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

class QLabel;
class QProgressBar;
class QWidget;

// The core's messages as Qt message boxes owned by the main window, its status texts in the
// status bar's message pane and the progress of long operations in a progress bar beside it.
// Before a window is attached the boxes have no owner and the last status text is kept.
//
// The pane rests on the controller's connection state. A result or a step of a long
// operation shows over it for ResultLifetimeMs after the last such text; then the pane
// returns to the connection state, so that it never tells of a controller that is gone.
class QtNotifier : public Notifier {
public:
    // The caption of boxes that bring none of their own.
    static constexpr const char* ApplicationTitle = "Norvane Torquill";
    static constexpr int ResultLifetimeMs = 10000;

    QtNotifier();

    // `owner` parents the boxes; `pane` shows the status text, `bar` the progress.
    void attach(QWidget* owner, QLabel* pane, QProgressBar* bar);

    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok) override;
    void status(const std::string& text) override;
    void connectionStatus(const std::string& text, bool announce) override;
    void progress(double fraction) override;

    // The text the pane shows, and the connection state it returns to.
    QString statusText() const { return status_; }
    QString connectionText() const { return connection_; }
    void setResultLifetime(int ms) { resultLifetimeMs_ = ms; }

private:
    void show(const QString& text);

    QPointer<QWidget> owner_;
    QPointer<QLabel> pane_;
    QPointer<QProgressBar> bar_;
    QString status_;
    QString connection_;
    QSet<QString> openBoxes_; // caption and text of the boxes open now
    QTimer expiry_;
    int resultLifetimeMs_ = ResultLifetimeMs;
};
