#pragma once

#include "base/notifier.h"

#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

// The core's messages as Qt message boxes owned by the main window, its status texts in the
// status bar's message pane and the progress of long operations in a progress bar beside it.
// Before a window is attached the boxes have no owner and the last status text is kept.
class QtNotifier : public Notifier {
public:
    // The caption of boxes that bring none of their own.
    static constexpr const char* ApplicationTitle = "Norvane Torquill";

    // `owner` parents the boxes; `pane` shows the status text, `bar` the progress.
    void attach(QWidget* owner, QLabel* pane, QProgressBar* bar);

    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok) override;
    void status(const std::string& text) override;
    void progress(double fraction) override;

    QString statusText() const { return status_; }

private:
    QPointer<QWidget> owner_;
    QPointer<QLabel> pane_;
    QPointer<QProgressBar> bar_;
    QString status_;
};
