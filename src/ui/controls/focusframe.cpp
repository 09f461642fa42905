/*
 * Overlays a dotted rectangle on a control without touching the control's own painting. show
 * creates the frame on first use and stores it in a property of the control, where of finds it
 * again. An event filter keeps its geometry in step with the control.
 */
#include "controls/focusframe.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr const char* FrameProperty = "torquillFocusFrame";

} // namespace

FocusFrame::FocusFrame(QWidget* control) : QWidget(control->parentWidget()), control_(control) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    control->setProperty(FrameProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // The frame is a child of the control's parent, not of the control, so it has to be deleted
    // explicitly.
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

FocusFrame* FocusFrame::of(const QWidget* control) {
    return qobject_cast<FocusFrame*>(control->property(FrameProperty).value<QObject*>());
}

void FocusFrame::show(QWidget* control, bool shown) {
    if (control == nullptr || control->parentWidget() == nullptr)
        return;
    FocusFrame* frame = of(control);
    // Hiding a frame that was never made creates nothing.
    if (frame == nullptr && shown)
        frame = new FocusFrame(control);
    if (frame == nullptr)
        return;
    frame->setVisible(shown);
    if (shown) {
        frame->follow();
        frame->raise();
    }
}

void FocusFrame::follow() {
    // A control at (10, 10) sized 50 by 20 gets a frame at (9, 9) sized 52 by 22.
    if (control_)
        setGeometry(control_->geometry().adjusted(-1, -1, 1, 1));
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        follow();
    // Returning false lets the control handle the event itself.
    return false;
}

void FocusFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is
    // shrunk to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
