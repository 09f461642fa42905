#include "tuning/dynamicdialogbar.h"

#include "document/gdxdoc.h"
#include "graph/qpaintercanvas.h"
#include "shell/documentundo.h"
#include "tuning/gdxview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace GraphControlsLayout;

namespace {

QColor colourOf(std::uint32_t bgr) {
    return canvasColourToQColor(bgr);
}

// Room a label's text needs besides the text itself.
constexpr int TextPadding = 8;

// Whether text in `text` would be hard to read on `ground` (a white legend text on the bar).
bool poorContrast(const QColor& text, const QColor& ground) {
    constexpr int MinimumLightnessGap = 100;
    return std::abs(text.lightness() - ground.lightness()) < MinimumLightnessGap;
}

} // namespace

// --- CLegendButton ---------------------------------------------------------------------------

CLegendButton::CLegendButton(GraphControlKind kind, QWidget* parent)
    : QCheckBox(parent), kind_(kind) {}

void CLegendButton::focusInEvent(QFocusEvent* event) {
    QCheckBox::focusInEvent(event);
    if (parentWidget() != nullptr)
        parentWidget()->update(); // the bar moves its focus frame
}

void CLegendButton::focusOutEvent(QFocusEvent* event) {
    QCheckBox::focusOutEvent(event);
    if (parentWidget() != nullptr)
        parentWidget()->update();
}

// --- LegendLabel -----------------------------------------------------------------------------

LegendLabel::LegendLabel(const GraphControlLabel& label, CLegendButton* button, QWidget* parent)
    : QWidget(parent), label_(label), button_(button) {}

void LegendLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect area = rect().adjusted(2, 0, -2, 0);
    QColor text = colourOf(label_.textColour);
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    switch (label_.look) {
    case LabelLook::Plain:
        text = palette().color(QPalette::WindowText);
        align = Qt::AlignCenter;
        break;
    case LabelLook::Filled:
        painter.fillRect(rect(), colourOf(label_.backColour));
        align = Qt::AlignCenter;
        break;
    case LabelLook::Underlined: {
        // A text colour meant for the curve's colour gets it as its background.
        if (poorContrast(text, palette().color(QPalette::Window)))
            painter.fillRect(rect(), colourOf(label_.backColour));
        // The legend's line below the text, in the curve's colour and width.
        QPen pen(colourOf(label_.backColour));
        pen.setWidth(std::clamp(label_.underlineWidth, 1, 8));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const int y = height() - 1 - pen.width() / 2;
        painter.drawLine(2, y, width() - 5, y);
        area.setBottom(y - pen.width() / 2 - 1);
        break;
    }
    case LabelLook::Text:
        break;
    }
    painter.setPen(text);
    painter.drawText(area, align | Qt::TextSingleLine,
                     fontMetrics().elidedText(QString::fromStdString(label_.text), Qt::ElideRight,
                                              area.width()));
}

void LegendLabel::mousePressEvent(QMouseEvent* event) {
    if (button_ != nullptr && event->button() == Qt::LeftButton) {
        button_->setFocus();
        button_->click();
        return;
    }
    QWidget::mousePressEvent(event);
}

// --- CDynamicDialogBar -----------------------------------------------------------------------

CDynamicDialogBar::CDynamicDialogBar(CGDXDoc& doc, CGDXView& view, DocumentUndo& undo,
                                     QWidget* parent)
    : QWidget(parent), doc_(doc), view_(view), undo_(undo) {
    setObjectName(QStringLiteral("GraphControls"));
}

QSize CDynamicDialogBar::sizeHint() const {
    return {width_, std::max(height_, 200)};
}

void CDynamicDialogBar::clearRows() {
    for (CLegendButton* b : buttons_)
        delete b;
    for (auto& row : labels_)
        for (LegendLabel* l : row)
            delete l;
    buttons_.clear();
    labels_.clear();
    rows_.clear();
}

int CDynamicDialogBar::barWidth() const {
    int wanted = Right - Left - LabelOffset;
    for (const GraphControlRow& row : rows_)
        for (const GraphControlLabel& label : row.labels) {
            const int share = row.labels.size() > 1 ? 2 : 1;
            wanted = std::max(wanted, share * (fontMetrics().horizontalAdvance(
                                                   QString::fromStdString(label.text)) +
                                               TextPadding));
        }
    return Left + LabelOffset + wanted;
}

bool CDynamicDialogBar::BuildGraphControls(bool fill) {
    clearRows();
    rows_ = GraphControls::Build(doc_, view_.engine());
    const int right = barWidth();
    // The design's rows are 130 pixels wide; a larger font widens the labels, not the boxes.
    const double stretch = double(right - Left - LabelOffset) / double(Right - Left - LabelOffset);
    const auto x = [&](int designX) {
        const int from = Left + LabelOffset;
        return designX <= from ? designX : from + int(std::lround((designX - from) * stretch));
    };
    for (GraphControlRow& row : rows_)
        for (GraphControlLabel& label : row.labels)
            label.rect = {x(label.rect.left), label.rect.top, x(label.rect.right),
                          label.rect.bottom};
    width_ = right + Left;
    height_ = 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        createRow(i);
    setMinimumSize(width_, height_ + Left);
    updateGeometry();
    if (fill)
        doc_.FillGraph();
    view_.update();
    update();
    return !rows_.empty() || doc_.definition().FindSection("[GraphicalTuning]");
}

void CDynamicDialogBar::createRow(int index) {
    const GraphControlRow& row = rows_[static_cast<std::size_t>(index)];
    CLegendButton* button = nullptr;
    if (row.button) {
        button = new CLegendButton(row.kind, this);
        const BarRect& r = *row.button;
        button->setGeometry(r.left, r.top, r.right - r.left + 6, r.bottom - r.top);
        button->setChecked(row.state != 0);
        button->setToolTip(QString::fromStdString(row.toolTip));
        button->setStatusTip(QString::fromStdString(row.statusText));
        button->setWhatsThis(QString::fromStdString(row.helpText));
        button->setAccessibleName(QString::fromStdString(row.labels.front().text));
        connect(button, &QCheckBox::clicked, this,
                [this, index](bool on) { onClicked(index, on); });
        connect(button, &QCheckBox::toggled, this, [this] { update(); });
        button->show();
    }
    buttons_.push_back(button);
    std::vector<LegendLabel*> labels;
    for (const GraphControlLabel& spec : row.labels) {
        auto* label = new LegendLabel(spec, button, this);
        label->setGeometry(spec.rect.left, spec.rect.top, spec.rect.right - spec.rect.left,
                           spec.rect.bottom - spec.rect.top);
        label->setToolTip(QString::fromStdString(row.toolTip));
        label->setStatusTip(QString::fromStdString(row.statusText));
        label->show();
        labels.push_back(label);
        height_ = std::max(height_, spec.rect.bottom);
    }
    labels_.push_back(std::move(labels));
}

CLegendButton* CDynamicDialogBar::button(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size())
               ? buttons_[static_cast<std::size_t>(index)]
               : nullptr;
}

std::vector<LegendLabel*> CDynamicDialogBar::labels(int index) const {
    return index >= 0 && index < static_cast<int>(labels_.size())
               ? labels_[static_cast<std::size_t>(index)]
               : std::vector<LegendLabel*>{};
}

void CDynamicDialogBar::onClicked(int index, bool on) {
    const GraphControlRow row = rows_[static_cast<std::size_t>(index)];
    const QString name = QString::fromStdString(row.labels.front().text);
    switch (row.kind) {
    case GraphControlKind::Legend:
        undo_.record(on ? tr("Show %1").arg(name) : tr("Hide %1").arg(name),
                     [&] { GraphControls::SetLegend(doc_, view_.engine(), row, on); });
        view_.update();
        break;
    case GraphControlKind::LinkButton:
        undo_.record(tr("Link Mode"),
                     [&] { GraphControls::SetLinkMode(doc_, view_.engine(), on); });
        view_.update();
        break;
    case GraphControlKind::ControlButton:
        undo_.record(name, [&] { GraphControls::ApplyControlButton(doc_, row.logicalName, on); });
        // The clicked box goes with the rows: rebuild once its click has been handled.
        QTimer::singleShot(0, this, [this] { BuildGraphControls(true); });
        break;
    case GraphControlKind::Label:
        break;
    }
    emit edited();
}

void CDynamicDialogBar::paintEvent(QPaintEvent*) {
    // A focus frame one pixel outside the label of the row whose check box has the focus.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i] == nullptr || !buttons_[i]->hasFocus() || labels_[i].empty())
            continue;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(labels_[i].front()->geometry().adjusted(-1, -1, 0, 0));
    }
}
