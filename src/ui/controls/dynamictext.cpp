#include "controls/dynamictext.h"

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
    showing_ = true;
    setPlainText(QString::fromStdString(model_.text())
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    showing_ = false;
    setReadOnly(!model_.bound());
}

void CDynamicText::userChanged() {
    if (showing_)
        return;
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
