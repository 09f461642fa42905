/*
 * Gives one widget the look and behaviour of several button kinds, chosen at run time by kind_.
 * applyKind turns the kind into check, focus and mouse settings, while sizeHint and paintEvent
 * pick the matching style element. Mouse clicks and Toggle take the same path: the clicked signal,
 * then handleClick, then the model with the new check state. The model holds its own copy of the
 * caption, taken from the button text at construction and again in Bind.
 */
#include "controls/dynamicbutton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

CDynamicButton::CDynamicButton(const QString& caption, int kind, ControlPage* page, QWidget* parent)
    : QAbstractButton(parent), help_(this), model_(page), kind_(kind) {
    setText(caption);
    model_.caption = caption.toStdString();
    applyKind();
    // The lambda calls the virtual handleClick at click time, so a derived class's override runs
    // although the connection is made in this constructor.
    connect(this, &QAbstractButton::clicked, this, [this] { handleClick(); });
}

void CDynamicButton::Bind(int kind, CGDXDoc* doc) {
    kind_ = kind;
    applyKind();
    model_.caption = text().toStdString();
    model_.Bind(kind, doc);
}

bool CDynamicButton::drawnAsCheckBox() const {
    return kind_ == CheckBox || kind_ > GroupBox;
}

void CDynamicButton::applyKind() {
    // Must run after every change of kind_. Push buttons and group boxes hold no check state; the
    // other kinds do.
    setCheckable(kind_ != PushButton && kind_ != GroupBox);
    setAutoExclusive(false);
    const bool group = kind_ == GroupBox;
    setAttribute(Qt::WA_TransparentForMouseEvents, group);
    setFocusPolicy(group ? Qt::NoFocus : Qt::StrongFocus);
    if (group)
        lower();
    updateGeometry();
    update();
}

// click() does nothing on a disabled button; otherwise it toggles a checkable one and emits
// clicked, so handleClick runs as for the mouse.
void CDynamicButton::Toggle() {
    click();
}

void CDynamicButton::handleClick() {
    model_.OnClick(isChecked());
}

bool CDynamicButton::hitButton(const QPoint& pos) const {
    return kind_ != GroupBox && rect().contains(pos);
}

QSize CDynamicButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    const QSize textSize(metrics.horizontalAdvance(text()), metrics.height());
    switch (kind_) {
    case PushButton:
        return style()->sizeFromContents(QStyle::CT_PushButton, &option, textSize, this);
    case RadioItem:
        return style()->sizeFromContents(QStyle::CT_RadioButton, &option, textSize + QSize(4, 0),
                                         this);
    case GroupBox:
        // Room for the caption plus a margin: a 60 by 16 text gives 80 by 48.
        return textSize + QSize(20, 2 * metrics.height());
    default:
        return style()->sizeFromContents(QStyle::CT_CheckBox, &option, textSize + QSize(4, 0),
                                         this);
    }
}

void CDynamicButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (kind_ == GroupBox) {
        QStyleOptionGroupBox option;
        option.initFrom(this);
        option.text = text();
        option.lineWidth = 1;
        option.textAlignment = Qt::AlignLeft;
        option.textColor = palette().color(QPalette::WindowText);
        option.subControls = QStyle::SC_GroupBoxFrame;
        // An empty caption leaves the frame unbroken.
        if (!text().isEmpty())
            option.subControls |= QStyle::SC_GroupBoxLabel;
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        return;
    }
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    if (isDown())
        option.state |= QStyle::State_Sunken;
    if (kind_ == PushButton) {
        if (!isDown())
            option.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        return;
    }
    // Kinds of 4 and up also get here and are drawn as check boxes.
    option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    style()->drawControl(kind_ == RadioItem ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &option,
                         &painter, this);
}
