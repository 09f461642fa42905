/*
 * Paints a label in one of two ways from the same stored colours. Setters that affect QLabel's own
 * painting finish in applyColours, which gives the label a palette of its own, or takes it away
 * when the colour mode is 0 or the label is owner-drawn. paintEvent then leaves the work to
 * QLabel, which uses that palette, or calls paintOwnerDrawn, which reads the stored colours
 * itself. Presses go on to the associated button, and a change of the enabled state can swap the
 * background colour.
 */
#include "controls/dynamicstatic.h"

#include "controls/controltexts.h"
#include "controls/dynamicbutton.h"
#include "controls/focusframe.h"
#include "graph/qpaintercanvas.h"

#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace {

QColor colourOf(std::uint32_t colour) {
    return canvasColourToQColor(static_cast<CanvasColour>(colour));
}

} // namespace

QColor readableTextColour(const QColor& given, const QPalette& palette) {
    // Lightness runs from 0 to 255. On a window of 50, black text (0) is only 50 away and gives
    // way to the palette's text colour, while white (255) stays. On a light window the given
    // colour stays, however close it is.
    constexpr int MinimumLightnessGap = 60;
    const QColor window = palette.color(QPalette::Window);
    const bool darkWindow = window.lightness() < 128;
    if (darkWindow && std::abs(given.lightness() - window.lightness()) < MinimumLightnessGap)
        return palette.color(QPalette::WindowText);
    return given;
}

CDynamicStatic::CDynamicStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent), help_(this) {
    setTextFormat(Qt::PlainText);
}

void CDynamicStatic::setColourMode(int mode) {
    colourMode_ = mode;
    applyColours();
}

void CDynamicStatic::setTextColour(std::uint32_t colour) {
    textColour_ = colour;
    applyColours();
}

void CDynamicStatic::setPaletteTextColour(bool on) {
    paletteText_ = on;
    update();
}

void CDynamicStatic::setBackgroundColour(std::uint32_t colour) {
    backgroundColour_ = colour;
    applyColours();
}

void CDynamicStatic::setUnderline(std::uint32_t penStyle, int width) {
    underlineStyle_ = penStyle;
    underlineWidth_ = width;
    update();
}

void CDynamicStatic::setOwnerDraw(bool on) {
    ownerDraw_ = on;
    applyColours();
}

void CDynamicStatic::setColours(int mode, std::uint32_t text, std::uint32_t background) {
    colourMode_ = mode;
    textColour_ = text;
    backgroundColour_ = background;
    applyColours();
}

void CDynamicStatic::setGreyWhenDisabled(bool on, std::uint32_t enabledColour) {
    greyWhenDisabled_ = on;
    enabledColour_ = enabledColour;
    if (on)
        backgroundColour_ = isEnabled() ? enabledColour_ : DisabledColour;
    applyColours();
}

void CDynamicStatic::applyColours() {
    // Owner drawing paints its own text on a transparent background.
    const bool own = colourMode_ != 0 && !ownerDraw_;
    setAutoFillBackground(own);
    // A palette is set only when it changes: each one set is passed to the label's children
    // and restyles it (the graph controls set several while a row is built).
    if (!own) {
        // Setting an empty palette clears WA_SetPalette, and the label inherits its colours again.
        if (testAttribute(Qt::WA_SetPalette))
            setPalette(QPalette());
        update();
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, colourOf(backgroundColour_));
    // The disabled group gets the text colour too; otherwise a disabled label would show the
    // palette's own disabled colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, colourOf(textColour_));
    // The attribute test makes the first call set the palette even if the colours equal the
    // inherited ones; otherwise a later change of the parent's palette would replace them.
    if (!testAttribute(Qt::WA_SetPalette) || p != palette())
        setPalette(p);
    update();
}

void CDynamicStatic::SetValueText(const QString& value) {
    const std::string shown = text().toStdString();
    const std::string wanted = LabelValueText(name_.toStdString(), value.toStdString());
    if (SameLabelText(shown, wanted))
        return;
    setText(QString::fromStdString(wanted));
}

void CDynamicStatic::DrawFocusFrame(bool shown) {
    FocusFrame::show(this, shown);
}

void CDynamicStatic::paintEvent(QPaintEvent* event) {
    if (ownerDraw_)
        paintOwnerDrawn();
    else
        QLabel::paintEvent(event);
}

void CDynamicStatic::paintOwnerDrawn() {
    QPainter painter(this);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QRect box = rect();
    // A text colour chosen for the background colour (white on a dark curve colour) would
    // vanish on the window: it gets that background.
    constexpr int MinimumLightnessGap = 100;
    const QColor textColour = colourMode_ != 0 && !paletteText_
                                  ? readableTextColour(colourOf(textColour_), palette())
                                  : palette().color(QPalette::WindowText);
    // This test is stricter than the one in readableTextColour: on a dark window of 50, text of
    // 120 is 70 away, enough to keep its colour but under 100, so the background goes behind it.
    // The underline has the same colour and merges into the fill.
    if (colourMode_ != 0 && colourMode_ != NoUnderlineMode &&
        std::abs(textColour.lightness() - palette().color(QPalette::Window).lightness()) <
            MinimumLightnessGap)
        painter.fillRect(box, colourOf(backgroundColour_));
    if (colourMode_ == NoUnderlineMode) {
        box.translate(0, 3);
    } else {
        CanvasPen pen;
        pen.style = underlineStyle_;
        pen.width = underlineWidth_;
        pen.colour = static_cast<CanvasColour>(backgroundColour_);
        painter.setPen(canvasPenToQPen(pen));
        const int y = box.height() - 5;
        painter.drawLine(2, y, box.width() - 5, y);
    }
    painter.setPen(textColour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text().left(OwnerDrawTextLength));
}

void CDynamicStatic::changeEvent(QEvent* event) {
    // isEnabled() already gives the new state here. backgroundColour_ is overwritten, so while
    // greying is on, a colour from setBackgroundColour lasts only until the next enabled change.
    if (event->type() == QEvent::EnabledChange && greyWhenDisabled_) {
        backgroundColour_ = isEnabled() ? enabledColour_ : DisabledColour;
        applyColours();
        repaint();
    }
    QLabel::changeEvent(event);
}

void CDynamicStatic::toggleButton() {
    // button_ is a QPointer and turns null when the button is deleted, so the label may outlive
    // it.
    if (button_)
        button_->Toggle();
}

// The second click of a double-click arrives as a double-click event, which the default
// handling passes on as a press: each click counts.
void CDynamicStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        toggleButton();
    QLabel::mousePressEvent(event);
}
