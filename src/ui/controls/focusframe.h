#pragma once

#include <QPointer>
#include <QWidget>

// A focus rectangle drawn one pixel outside a control, on the control's parent (the graph
// controls bar marks the row that has the keyboard focus with it). It follows the control's
// geometry while shown and goes with the control.
class FocusFrame : public QWidget {
    Q_OBJECT
public:
    // Shows or hides the frame around `control`.
    static void show(QWidget* control, bool shown);
    // The frame shown around `control`, or null.
    static FocusFrame* of(const QWidget* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusFrame(QWidget* control);
    void follow();

    QPointer<QWidget> control_;
};
