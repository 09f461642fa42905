/*
 * Turns a widget's font and the style's control heights into two growth factors, then applies them
 * to design coordinates. Measuring happens once, in ForWidget; the map functions just multiply and
 * round. A scale therefore has to be taken anew after the font changes.
 */
#include "settings/settingsscale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace {

// The average character width as dialog units are measured: the width of the alphabet in
// both cases divided by 52.
double averageCharWidth(const QFontMetricsF& metrics) {
    return metrics.horizontalAdvance(
               QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
           52.0;
}

// What the style needs for the controls the layout makes 20 (buttons 25) pixels high.
double controlHeightScale(const QWidget& widget) {
    // Declared before the probes, so it is destroyed after them and never deletes these stack
    // objects as its children. They inherit its font.
    QWidget probeParent;
    probeParent.setFont(widget.font());
    const auto needs = [](const QWidget& control, int design) {
        return static_cast<double>(control.sizeHint().height()) / design;
    };
    const QLineEdit edit(&probeParent);
    QComboBox combo(&probeParent);
    combo.addItem(QStringLiteral("Xy"));
    const QCheckBox check(QStringLiteral("Xy"), &probeParent);
    const QRadioButton radio(QStringLiteral("Xy"), &probeParent);
    const QPushButton push(QStringLiteral("Xy"), &probeParent);
    // The neediest control decides: a hint of 30 for a design height of 20 gives 1.5.
    return std::max(
        {needs(edit, SettingsGeometry::LabelHeight), needs(combo, SettingsGeometry::LabelHeight),
         needs(check, SettingsGeometry::ButtonHeight), needs(radio, SettingsGeometry::ButtonHeight),
         needs(push, SettingsGeometry::ButtonAdvance)});
}

} // namespace

SettingsScale SettingsScale::ForWidget(const QWidget& widget) {
    const QFontMetricsF metrics(widget.font());
    SettingsScale scale;
    scale.x = std::max(1.0, averageCharWidth(metrics) / DesignCharWidth);
    scale.y = std::max({1.0, metrics.height() / DesignCharHeight, controlHeightScale(widget)});
    return scale;
}

int SettingsScale::mapX(int designX) const {
    return static_cast<int>(std::lround(designX * x));
}

int SettingsScale::mapY(int designY) const {
    return static_cast<int>(std::lround(designY * y));
}

QRect SettingsScale::map(const SettingsRect& rect) const {
    const int left = mapX(rect.left);
    const int top = mapY(rect.top);
    // Edges are rounded, not sizes, so neighbours still meet. At x = 1.5, left 5 and right 10
    // become 8 and 15, width 7; rounding the width alone would give 8 and overlap by one.
    return {left, top, mapX(rect.right) - left, mapY(rect.bottom) - top};
}

QSize SettingsScale::pageSize() const {
    return {mapX(SettingsGeometry::PageWidth), mapY(SettingsGeometry::PageHeight)};
}
