#pragma once

// Answers the modal dialogs and message boxes that commands open, so that a test can go through
// them: each scripted answer handles the next modal widget; any other modal widget is recorded
// and closed, so a test never hangs on an unexpected box.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class ModalWatch : public QObject {
public:
    ModalWatch() {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
    }

    // The next modal widget goes to `answer`.
    void script(std::function<void(QWidget*)> answer) { answers_.push_back(std::move(answer)); }
    // Clicks the button with `text` in the next message box or dialog.
    void click(const QString& text) {
        script([text](QWidget* w) {
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == text) {
                    b->click();
                    return;
                }
            w->close();
        });
    }

    // "caption | text" of every modal widget seen, in order.
    QStringList seen;
    // Of those, the ones no script was waiting for.
    QStringList unexpected;

private:
    static QString describe(QWidget* w) {
        QString text = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w))
            text += QStringLiteral(" | ") + box->text();
        return text;
    }
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w == current_ || !w->isVisible())
            return;
        current_ = w;
        seen << describe(w);
        if (!answers_.empty()) {
            auto answer = std::move(answers_.front());
            answers_.pop_front();
            answer(w);
        } else {
            unexpected << describe(w);
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        }
        current_ = nullptr;
    }

    QTimer timer_;
    std::deque<std::function<void(QWidget*)>> answers_;
    QWidget* current_ = nullptr;
};
