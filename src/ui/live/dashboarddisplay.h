#pragma once

#include "controls/controlhelp.h"

#include <QColor>
#include <QString>
#include <QWidget>

// One data item on the dashboard. A gauge is a value box in a large font with the item's name
// above it, its text in the item's colour on white; a line is one coloured row showing
// " name: value" in white. Both are disabled (greyed) while the controller does not
// communicate. It carries an id of the control help registry, under which the dashboard
// registers the item's help text, status-bar prompt and tool tip.
class DashboardDisplay : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Gauge, Line };

    static constexpr int GaugeWidth = 90;
    static constexpr int GaugeHeight = 70;
    static constexpr int GaugeLabelHeight = 20;
    static constexpr int GaugeInset = 5;
    static constexpr int LineWidth = 115;
    static constexpr int LineHeight = 16;
    static constexpr int ValueFontPoints = 20;
    static constexpr int MinValueFontPoints = 8;
    static constexpr int LabelFontPoints = 8;
    static constexpr const char* InitialText = "--";

    // `colour`: the item's DefDisplayColor.
    DashboardDisplay(Kind kind, const QString& displayName, const QColor& colour,
                     QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    const QString& displayName() const { return name_; }
    // The value as the receiver last gave it.
    const QString& valueText() const { return value_; }
    // What the display shows: the value (gauge) or " name: value" (line).
    QString shownText() const;
    // Sets the value; a line repaints only when its shown text changes. True when it changed.
    bool setValueText(const QString& text);

    // Measured once: the name and fonts do not change.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    ControlHelpId& help() { return help_; }
    int controlId() const { return help_.id(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintGauge(QPainter& painter);
    void paintLine(QPainter& painter);
    QFont fittingValueFont(int width) const;
    QSize measuredSize() const;

    ControlHelpId help_;
    Kind kind_;
    QString name_;
    QColor colour_;
    QString value_ = QString::fromLatin1(InitialText);
    QFont valueFont_;
    QFont labelFont_;
    mutable QSize sizeHint_; // invalid until measured
};
