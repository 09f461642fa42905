/*
 * Connects a one-line edit box to its model in both directions. Typed text goes to the model as it
 * is edited; the model decides what keys, wheel and focus loss do to the value and sends text back
 * through onTextChanged.
 */
#include "controls/dynamicedit.h"

#include <QKeyEvent>
#include <QWheelEvent>

CDynamicEdit::CDynamicEdit(ControlPage* page, QWidget* parent)
    : QLineEdit(parent), help_(this), model_(page) {
    setMaxLength(static_cast<int>(DynamicEditModel::MaxTextLength));
    // setText does not emit textEdited, so text coming from the model is not reported back to it.
    model_.onTextChanged = [this](const std::string& text) {
        setText(QString::fromStdString(text));
    };
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setTextFromView(text.toStdString()); });
}

CDynamicEdit::~CDynamicEdit() {
    // The callback captures this, so it is cleared before the box is taken apart.
    model_.onTextChanged = nullptr;
    delete label_.data();
}

void CDynamicEdit::Bind(CGDXDoc& doc) {
    model_.Bind(doc);
}

void CDynamicEdit::keyPressEvent(QKeyEvent* event) {
    using Key = DynamicEditModel::Key;
    Key key = Key::Other;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = Key::Enter;
        break;
    case Qt::Key_Space:
        key = Key::Space;
        break;
    case Qt::Key_Up:
        key = Key::Up;
        break;
    case Qt::Key_Down:
        key = Key::Down;
        break;
    default:
        // Other keys take the normal editing path and never reach the model's OnKey.
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // count() covers key repeats merged into one event; at least one step is passed on.
    model_.OnKey(key, std::max(1, event->count()), shift);
    // Enter stays with the box (no default button), a blank is not inserted, the arrows have
    // nothing else to do in a one-line box.
    event->accept();
}

void CDynamicEdit::wheelEvent(QWheelEvent* event) {
    model_.OnWheel(event->angleDelta().y());
    event->accept();
}

void CDynamicEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    model_.OnFocusLost();
}
