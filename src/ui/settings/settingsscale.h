#pragma once

#include "settings/settingslayout.h"

#include <QRect>
#include <QSize>

class QWidget;

// How the settings pages' design pixels map to the screen. The layout was made for a small
// dialog font (characters about 6 pixels wide on average and 13 high, controls 20 pixels
// high); with a larger font both axes grow by the font's proportion, and the vertical one
// at least as far as the style's edit boxes, combo boxes and buttons need. Never below 1.
struct SettingsScale {
    static constexpr double DesignCharWidth = 6.0;
    static constexpr double DesignCharHeight = 13.0;

    double x = 1.0;
    double y = 1.0;

    // The scale for the font and style of `widget`.
    static SettingsScale ForWidget(const QWidget& widget);

    int mapX(int designX) const;
    int mapY(int designY) const;
    QRect map(const SettingsRect& rect) const;
    // The page template's size.
    QSize pageSize() const;
};
