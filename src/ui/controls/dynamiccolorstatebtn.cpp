/*
 * Keeps a small state number and shows it as the label's background colour. A left press asks
 * ColourState for the next state and passes it to setState, which stores it, recolours the label
 * and then emits stateChanged.
 */
#include "controls/dynamiccolorstatebtn.h"

#include "controls/colourstate.h"
#include "controls/focusframe.h"
#include "graph/qpaintercanvas.h"

#include <QMouseEvent>

CDynamicColorStateBtn::CDynamicColorStateBtn(const QString& text, int state, QWidget* parent)
    : QLabel(text, parent), help_(this), state_(state) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    applyColours();
}

void CDynamicColorStateBtn::setState(int state) {
    // Setting the current state again emits nothing, so a slot that writes the same value back
    // cannot start a loop.
    if (state == state_)
        return;
    state_ = state;
    applyColours();
    emit stateChanged(state_);
}

void CDynamicColorStateBtn::applyColours() {
    QPalette p = palette();
    p.setColor(QPalette::Window,
               canvasColourToQColor(static_cast<CanvasColour>(ColourState::Background(state_))));
    const QColor text = canvasColourToQColor(static_cast<CanvasColour>(ColourState::TextColour));
    // The disabled group is set too, otherwise the style's grey would replace the text colour on a
    // disabled label.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, text);
    setPalette(p);
    update();
}

void CDynamicColorStateBtn::DrawFocusFrame(bool shown) {
    FocusFrame::show(this, shown);
}

// The second click of a double-click arrives as a double-click event, which the default
// handling passes on as a press: each click counts.
void CDynamicColorStateBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setState(ColourState::Next(state_));
    QLabel::mousePressEvent(event);
}
