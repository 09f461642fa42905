/*
 * Shows messages, status text and progress in Qt widgets. message() opens a modal box and
 * translates between the program's enums and Qt's. The status pane serves two texts: a result from
 * status() stays for a limited time, then the expiry_ timer brings back the connection state kept
 * in connection_. Text set before attach() is remembered and written to the pane there.
 */
#include "shell/qtnotifier.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr int ProgressSteps = 1000;

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    // Reached for None and for a value outside the enum.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// Cancel has no case of its own, so the default answers it too: a RetryCancel box gives Cancel.
MessageResult resultOf(int button, MessageButtons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return MessageResult::Ok;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    case QMessageBox::Retry:
        return MessageResult::Retry;
    case QMessageBox::Abort:
        return MessageResult::Abort;
    case QMessageBox::Ignore:
        return MessageResult::Ignore;
    default:
        // Closed without a button: the box's escape answer.
        return buttons == MessageButtons::Ok      ? MessageResult::Ok
               : buttons == MessageButtons::YesNo ? MessageResult::No
                                                  : MessageResult::Cancel;
    }
}

} // namespace

QtNotifier::QtNotifier() {
    expiry_.setSingleShot(true);
    // connection_ is read when the timer fires, so a state that changed meanwhile is the one
    // shown.
    QObject::connect(&expiry_, &QTimer::timeout, [this] { show(connection_); });
}

void QtNotifier::attach(QWidget* owner, QLabel* pane, QProgressBar* bar) {
    owner_ = owner;
    pane_ = pane;
    bar_ = bar;
    if (pane_)
        pane_->setText(status_);
    if (bar_) {
        bar_->setRange(0, ProgressSteps);
        bar_->hide();
    }
}

MessageResult QtNotifier::message(const std::string& text, const std::string& caption,
                                  MessageIcon icon, MessageButtons buttons) {
    // A box that only informs is not opened again while the same one is still open (a timer,
    // the stream or a rebuild may raise it from inside its own event loop).
    const QString key = QString::fromStdString(caption + '\n' + text);
    // Only boxes with a lone Ok are skipped, as their answer is known; a question needs a real
    // one.
    if (buttons == MessageButtons::Ok && openBoxes_.contains(key))
        return resultOf(QMessageBox::Ok, buttons);
    openBoxes_.insert(key);
    const auto closed = qScopeGuard([this, key] { openBoxes_.remove(key); });
    QMessageBox box(boxIcon(icon),
                    QString::fromStdString(caption.empty() ? ApplicationTitle : caption),
                    QString::fromStdString(text), boxButtons(buttons), owner_.data());
    // Qt would otherwise guess the format and could render text containing tags as rich text.
    box.setTextFormat(Qt::PlainText);
    return resultOf(box.exec(), buttons);
}

void QtNotifier::show(const QString& text) {
    status_ = text;
    if (pane_) {
        pane_->setText(status_);
        // Long operations run on this thread: show the text now, not after they end.
        pane_->repaint();
    }
}

void QtNotifier::status(const std::string& text) {
    show(QString::fromStdString(text));
    // Starting a running timer restarts it, so a newer result gets its full time.
    expiry_.start(resultLifetimeMs_);
}

void QtNotifier::connectionStatus(const std::string& text, bool announce) {
    connection_ = QString::fromStdString(text);
    // Unannounced, the state waits until the text now shown has had its time.
    if (announce || !expiry_.isActive()) {
        // Stopped, the timer no longer holds back the next unannounced state.
        expiry_.stop();
        show(connection_);
    }
}

void QtNotifier::progress(double fraction) {
    if (!bar_)
        return;
    if (fraction < 0.0) {
        bar_->hide();
        return;
    }
    // 0.25 becomes 250 and 1.5 is capped at 1000. The cast truncates, so 0.9996 gives 999 and the
    // bar is full only from 1.0.
    bar_->setValue(static_cast<int>(std::min(fraction, 1.0) * ProgressSteps));
    bar_->show();
    bar_->repaint();
}
