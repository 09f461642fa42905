#pragma once

#include "controls/controlhelp.h"

#include <QLabel>
#include <QPointer>

#include <cstdint>

class CDynamicButton;

// The colour to write a definition's text colour `given` in on the window of `palette`: the
// given one, unless the palette is dark and the given colour would vanish on it (the black
// text of a definition made for a light desktop), then the palette's text colour.
QColor readableTextColour(const QColor& given, const QPalette& palette);

// A label created from the definition file: its own text and background colours (colours are
// 0x00BBGGRR as the definition writes them), optionally owner-drawn with an underline in the
// background colour (legend rows), optionally greyed while disabled (dashboard), a name shown
// in front of values, and an associated button that clicks on the label toggle.
class CDynamicStatic : public QLabel {
    Q_OBJECT
public:
    static constexpr std::uint32_t DefaultTextColour = 0xFF0000;
    static constexpr std::uint32_t DefaultBackgroundColour = 0x80FF80;
    static constexpr std::uint32_t DisabledColour = 0x969696;
    static constexpr std::uint32_t DefaultUnderlineStyle = 0x12000; // geometric, mitre joins
    static constexpr int DefaultUnderlineWidth = 5;
    // colourMode: 0 the style's colours; any other value the label's own; this one in
    // addition makes owner drawing draw no underline and the text 3 pixels lower.
    static constexpr int NoUnderlineMode = 0xFFFF;
    static constexpr int OwnerDrawTextLength = 30;

    explicit CDynamicStatic(const QString& text = QString(), QWidget* parent = nullptr);

    int colourMode() const { return colourMode_; }
    void setColourMode(int mode);
    std::uint32_t textColour() const { return textColour_; }
    void setTextColour(std::uint32_t colour);
    // Owner drawing writes the text in the palette's text colour instead of textColour (a
    // legend whose definition gives no TextColor), so it shows under a dark palette too.
    void setPaletteTextColour(bool on);
    std::uint32_t backgroundColour() const { return backgroundColour_; }
    void setBackgroundColour(std::uint32_t colour);
    // The underline of owner drawing: a pen style (line style, end cap, join and type bits)
    // and width.
    void setUnderline(std::uint32_t penStyle, int width);
    bool ownerDraw() const { return ownerDraw_; }
    void setOwnerDraw(bool on);
    // Colour mode, text and background colour together, for one palette change instead of three.
    void setColours(int mode, std::uint32_t text, std::uint32_t background);
    // While disabled the background shows DisabledColour, while enabled `enabledColour`.
    void setGreyWhenDisabled(bool on, std::uint32_t enabledColour);

    // The name shown in front of values (up to 81 characters).
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    // Shows `value`: alone without a name, else " name: value". An unchanged text is left
    // alone (no repaint).
    void SetValueText(const QString& value);

    // Clicks and double-clicks on the label toggle this button.
    void setAssociatedButton(CDynamicButton* button) { button_ = button; }
    CDynamicButton* associatedButton() const { return button_; }

    // Shows or hides a focus rectangle one pixel outside the label, on its parent.
    void DrawFocusFrame(bool shown = true);

    ControlHelpId& help() { return help_; }
    int controlId() const { return help_.id(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyColours();
    void paintOwnerDrawn();
    void toggleButton();

    ControlHelpId help_;
    int colourMode_ = 0;
    std::uint32_t textColour_ = DefaultTextColour;
    std::uint32_t backgroundColour_ = DefaultBackgroundColour;
    std::uint32_t underlineStyle_ = DefaultUnderlineStyle;
    int underlineWidth_ = DefaultUnderlineWidth;
    bool ownerDraw_ = false;
    bool paletteText_ = false;
    bool greyWhenDisabled_ = false;
    std::uint32_t enabledColour_ = DefaultBackgroundColour;
    QString name_;
    QPointer<CDynamicButton> button_;
};
