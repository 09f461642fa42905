/*
 * Shows a model's text in a multi-line box and writes the user's edits back. Bind loads the text
 * from the model, and textChanged leads to userChanged, which stores it. The flag showing_
 * separates the two directions.
 */
#include "controls/dynamictext.h"

#include <QResizeEvent>
#include <QTextCursor>

CDynamicText::CDynamicText(ControlPage* page, QWidget* parent)
    : QPlainTextEdit(parent), help_(this), model_(page) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &CDynamicText::userChanged);
}

CDynamicText::~CDynamicText() {
    delete label_.data();
}

void CDynamicText::Bind(CGDXDoc& doc) {
    model_.Bind(doc);
    // setPlainText emits textChanged just as typing does; without the flag, merely showing the
    // text would store it again.
    showing_ = true;
    setPlainText(QString::fromStdString(model_.text())
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    showing_ = false;
    setReadOnly(!model_.bound());
}

void CDynamicText::userChanged() {
    if (showing_)
        return;
    // Reverses the conversion in Bind: "a\nb" in the box is stored as "a\r\nb".
    model_.OnTextChanged(
        toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString());
}

void CDynamicText::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        setTextCursor(cursor);
    }
}

void CDynamicText::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // A box about one line high has no room for scroll bars: its text scrolls with the cursor.
    const bool oneLine = event->size().height() < 3 * fontMetrics().lineSpacing();
    setVerticalScrollBarPolicy(oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}
