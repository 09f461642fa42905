/*
 * Draws one dashboard item, either as a gauge with the name above a white value box or as a
 * coloured line holding both. setValueText stores a new text and asks for a repaint, and
 * paintEvent draws it according to kind_. The enabled state selects between the item's colours and
 * grey; a new display starts disabled until its owner enables it. The size hint depends on the
 * name and the fonts, not on the value, so incoming values do not disturb the layout.
 */
#include "live/dashboarddisplay.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

const QColor DisabledBackground(0x96, 0x96, 0x96);
const QColor DisabledText(0x96, 0x96, 0x96);
// Room a gauge keeps for its value.
const QString WidestGaugeValue = QStringLiteral("88888");

} // namespace

DashboardDisplay::DashboardDisplay(Kind kind, const QString& displayName, const QColor& colour,
                                   QWidget* parent)
    : QWidget(parent), help_(this), kind_(kind), name_(displayName), colour_(colour) {
    valueFont_ = font();
    valueFont_.setPointSize(ValueFontPoints);
    labelFont_ = font();
    labelFont_.setPointSize(LabelFontPoints);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnabled(false);
}

QString DashboardDisplay::shownText() const {
    if (kind_ == Kind::Gauge)
        return value_;
    // Both texts go into one arg call, which replaces the markers in a single pass; a "%2" inside
    // a name is therefore left alone.
    return QStringLiteral(" %1: %2").arg(name_.left(81), value_.left(50));
}

bool DashboardDisplay::setValueText(const QString& text) {
    if (text == value_)
        return false; // nothing new to show: no repaint
    value_ = text;
    update();
    return true;
}

QSize DashboardDisplay::sizeHint() const {
    // The dashboard's layout asks every display many times while it is built.
    if (!sizeHint_.isValid())
        sizeHint_ = measuredSize();
    return sizeHint_;
}

QSize DashboardDisplay::measuredSize() const {
    if (kind_ == Kind::Gauge) {
        const QFontMetrics value(valueFont_);
        const QFontMetrics label(labelFont_);
        // The widest need wins: a name of 90 pixels and a sample value of 50 ask for 98 and 66, so
        // the gauge is 98 wide unless GaugeWidth is more.
        const int width = std::max({GaugeWidth, value.horizontalAdvance(WidestGaugeValue) + 16,
                                    label.horizontalAdvance(name_) + 8});
        const int height = std::max(GaugeHeight, std::max(GaugeLabelHeight, label.height() + 4) +
                                                     value.height() + 10);
        return {width, height};
    }
    const QFontMetrics label(labelFont_);
    // Measured with a sample number in place of the value, so the width stays the same whatever
    // arrives.
    const int width =
        std::max(LineWidth, label.horizontalAdvance(QStringLiteral(" %1: 00000.0").arg(name_)) + 8);
    return {width, std::max(LineHeight, label.height() + 2)};
}

void DashboardDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (kind_ == Kind::Gauge)
        paintGauge(painter);
    else
        paintLine(painter);
}

void DashboardDisplay::paintGauge(QPainter& painter) {
    const QFontMetrics label(labelFont_);
    // Must match the label height in measuredSize, or the box loses the room reserved there for
    // the value.
    const int labelHeight = std::max(GaugeLabelHeight, label.height() + 4);
    painter.setFont(labelFont_);
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : DisabledText);
    painter.drawText(QRect(0, 0, width(), labelHeight), Qt::AlignCenter, name_);

    // The value box: white, sunken, the value centred in the item's colour.
    const QRect box(GaugeInset, labelHeight, width() - 2 * GaugeInset, height() - labelHeight);
    painter.fillRect(box, Qt::white);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    // Set after initFrom, which fills in the rectangle of the whole widget.
    frame.rect = box;
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    painter.setFont(fittingValueFont(box.width() - 2 * GaugeInset));
    painter.setPen(isEnabled() ? colour_ : DisabledText);
    painter.drawText(box, Qt::AlignCenter, value_);
}

QFont DashboardDisplay::fittingValueFont(int width) const {
    // A value wider than the box (a long enumerated text) is shown smaller, not cut.
    QFont font = valueFont_;
    const int advance = QFontMetrics(font).horizontalAdvance(value_);
    // The test for a positive advance prevents a division by zero when the value is empty and the
    // width negative.
    if (advance > width && advance > 0) {
        // Scales in proportion: 20 points for a text of 150 pixels in a room of 100 become 13.3,
        // but not less than MinValueFontPoints.
        const qreal points = font.pointSizeF() * width / advance;
        font.setPointSizeF(std::max<qreal>(MinValueFontPoints, points));
    }
    return font;
}

void DashboardDisplay::paintLine(QPainter& painter) {
    painter.fillRect(rect(), isEnabled() ? colour_ : DisabledBackground);
    painter.setFont(labelFont_);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void DashboardDisplay::changeEvent(QEvent* event) {
    // The colours depend on the enabled state, so the display is repainted even though its text is
    // the same.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
