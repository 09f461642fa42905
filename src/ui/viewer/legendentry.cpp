#include "viewer/legendentry.h"

#include "controls/dynamicbutton.h"
#include "controls/dynamicstatic.h"
#include "graph/qpaintercanvas.h"
#include "viewer/dataviewermodel.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int LabelLeft = 18; // the name starts right of the check box

} // namespace

LegendEntry::LegendEntry(int trace, const ViewerTrace& item, QWidget* parent)
    : QWidget(parent), trace_(trace),
      name_(QString::fromLatin1(item.item.displayName.c_str()).left(ShownNameLength)),
      colour_(item.colour),
      textColour_(item.textColourGiven ? std::optional(item.textColour) : std::nullopt),
      underline_{item.legendLineStyle, item.legendLineWidth, item.colour} {
    box_ = new QCheckBox(this);
    // A click on the legend leaves the keyboard with the graph: the viewer's keys go on working.
    box_->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    box_->setChecked(item.shown);
    box_->move(0, (Height - box_->sizeHint().height()) / 2);
    connect(box_, &QCheckBox::toggled, this, [this](bool on) { emit toggled(trace_, on); });
    const QString help = QString::fromStdString(item.helpText);
    const QString tip = QString::fromStdString(item.toolTip);
    baseTip_ = tip;
    const QString status = QString::fromStdString(item.statusBarText);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(box_)}) {
        w->setWhatsThis(help);
        w->setToolTip(tip);
        w->setStatusTip(status);
    }
    setFixedSize(Width, Height);
}

void LegendEntry::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect label(LabelLeft, 0, width() - LabelLeft, height());
    // The underline in the trace's colour, then the name above it.
    const int y = label.bottom() - 5;
    painter.setPen(canvasPenToQPen(underline_));
    painter.drawLine(label.left() + 2, y, label.right() - 5, y);
    painter.setPen(textColour_ ? readableTextColour(canvasColourToQColor(*textColour_), palette())
                               : palette().color(QPalette::WindowText));
    if (range_.isEmpty()) {
        painter.drawText(label, Qt::AlignLeft | Qt::AlignTop, name_);
        return;
    }
    // An own scale: its range small at the right, the name shortened to the room left.
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2.0));
    const int rangeWidth = QFontMetrics(small).horizontalAdvance(range_) + 2;
    const QRect nameRect = label.adjusted(0, 0, -rangeWidth, 0);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop,
                     fontMetrics().elidedText(name_, Qt::ElideRight, nameRect.width()));
    painter.setFont(small);
    painter.drawText(label.adjusted(0, 1, -2, 0), Qt::AlignRight | Qt::AlignTop, range_);
}

void LegendEntry::setRange(const QString& range) {
    if (range == range_)
        return;
    range_ = range;
    // The entry widens by the range, so that the name keeps its room.
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2.0));
    setFixedWidth(Width +
                  (range_.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(range_) + 8));
    setToolTip(range_.isEmpty() ? baseTip_ : baseTip_ + tr(" (own scale %1)").arg(range_));
    update();
}

void LegendEntry::contextMenuEvent(QContextMenuEvent* event) {
    emit scaleMenuRequested(trace_, event->globalPos());
    event->accept();
}

void LegendEntry::mousePressEvent(QMouseEvent* event) {
    // A press left of the name that misses the box does nothing; the box handles the clicks that
    // hit it.
    if (event->button() == Qt::LeftButton && event->position().x() >= LabelLeft)
        box_->toggle();
    QWidget::mousePressEvent(event);
}
