/*
 * Builds a bar of buttons and labels from the rows that GraphControls derives from the document
 * and the view's engine, and records clicks on them as undo steps. BuildGraphControls deletes the
 * old widgets, fetches the rows, widens their rectangles to suit the font and lets createRow make
 * the widgets. rows_, buttons_ and labels_ share one index, which the click handlers also carry,
 * so they have to be cleared and filled together. Legend and link clicks keep the rows, while a
 * control button's click leads to a rebuild.
 */
#include "tuning/dynamicdialogbar.h"

#include "document/gdxdoc.h"
#include "graph/qpaintercanvas.h"
#include "shell/documentundo.h"
#include "tuning/gdxview.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace GraphControlsLayout;

namespace {

// Room a label's text needs besides the text itself.
constexpr int TextPadding = 8;

// A row's label as the dynamic static of its look.
CDynamicStatic* makeLabel(const GraphControlLabel& spec, QWidget* parent) {
    auto* label = new CDynamicStatic(QString::fromStdString(spec.text), parent);
    // Owner drawing first: its labels then need no palette of their own at all.
    switch (spec.look) {
    case LabelLook::Plain:
        label->setAlignment(Qt::AlignCenter);
        break;
    case LabelLook::Filled:
        label->setAlignment(Qt::AlignCenter);
        label->setColours(1, spec.textColour, spec.backColour);
        break;
    case LabelLook::Underlined:
        label->setOwnerDraw(true);
        label->setColours(1, spec.textColour, spec.backColour);
        label->setPaletteTextColour(!spec.textColourGiven);
        label->setUnderline(spec.underlineStyle, spec.underlineWidth);
        break;
    case LabelLook::Text:
        label->setOwnerDraw(true);
        // Passes the label's present background back in, so that only the text colour changes.
        label->setColours(CDynamicStatic::NoUnderlineMode, spec.textColour,
                          label->backgroundColour());
        label->setPaletteTextColour(!spec.textColourGiven);
        break;
    }
    return label;
}

} // namespace

// --- CLegendButton ---------------------------------------------------------------------------

CLegendButton::CLegendButton(GraphControlKind kind, QWidget* parent)
    : CDynamicButton(QString(), static_cast<int>(kind), nullptr, parent) {}

// The button's keyboard focus is shown as a frame on its label. label_ is the row's first label,
// set by createRow, and may be null.
void CLegendButton::focusInEvent(QFocusEvent* event) {
    CDynamicButton::focusInEvent(event);
    if (label_ != nullptr)
        label_->DrawFocusFrame(true);
}

void CLegendButton::focusOutEvent(QFocusEvent* event) {
    CDynamicButton::focusOutEvent(event);
    if (label_ != nullptr)
        label_->DrawFocusFrame(false);
}

// --- CDynamicDialogBar -----------------------------------------------------------------------

CDynamicDialogBar::CDynamicDialogBar(CGDXDoc& doc, CGDXView& view, DocumentUndo& undo,
                                     QWidget* parent)
    : QWidget(parent), doc_(doc), view_(view), undo_(undo) {
    setObjectName(QStringLiteral("GraphControls"));
}

QSize CDynamicDialogBar::sizeHint() const {
    // Both sizes come from the last build; the 200 keeps a bar with few or no rows from asking for
    // next to no height.
    return {width_, std::max(height_, 200)};
}

// Rows without a button hold a null in buttons_, which delete accepts. The widgets are deleted at
// once, so this must not run while one of them is still handling its click.
void CDynamicDialogBar::clearRows() {
    for (CLegendButton* b : buttons_)
        delete b;
    for (auto& row : labels_)
        for (CDynamicStatic* l : row)
            delete l;
    buttons_.clear();
    labels_.clear();
    rows_.clear();
}

// Starts from the design's label width, so the result is never narrower than the design. Labels
// that share a row are taken as halves of it, so the wider one counts twice: with two labels, a
// text of 70 pixels asks for 2 * (70 + 8) = 156.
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

// True also when there are no rows, provided the document's definition has the section. Pointers
// from button() and labels() are no longer valid after this call.
bool CDynamicDialogBar::BuildGraphControls(bool fill) {
    clearRows();
    rows_ = GraphControls::Build(doc_, view_.engine());
    const int right = barWidth();
    // The design's rows are 130 pixels wide; a larger font widens the labels, not the boxes.
    const double stretch = double(right - Left - LabelOffset) / double(Right - Left - LabelOffset);
    // Points up to the start of the labels stay put, which keeps the boxes in place. Points beyond
    // it move in proportion: at a stretch of 1.2, one 50 pixels past the start goes to 60. Edges
    // shared by two labels get the same result, so they still meet.
    const auto x = [&](int designX) {
        const int from = Left + LabelOffset;
        return designX <= from ? designX : from + int(std::lround((designX - from) * stretch));
    };
    // Changed in rows_ itself, because createRow takes the label geometry from there.
    for (GraphControlRow& row : rows_)
        for (GraphControlLabel& label : row.labels)
            label.rect = {x(label.rect.left), label.rect.top, x(label.rect.right),
                          label.rect.bottom};
    width_ = right + Left;
    // Reset here because createRow only ever raises it, to the lowest label edge so far.
    height_ = 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        createRow(i);
    setMinimumSize(width_, height_ + Left);
    updateGeometry();
    emit rebuilt();
    if (fill)
        doc_.FillGraph();
    view_.update();
    update();
    return !rows_.empty() || doc_.definition().FindSection("[GraphicalTuning]");
}

// Expects rows_ to be filled and stretched, and to be called in index order, as it appends to
// buttons_ and labels_.
void CDynamicDialogBar::createRow(int index) {
    const GraphControlRow& row = rows_[static_cast<std::size_t>(index)];
    CLegendButton* button = nullptr;
    if (row.button) {
        button = new CLegendButton(row.kind, this);
        const BarRect& r = *row.button;
        button->setGeometry(r.left, r.top, r.right - r.left + 6, r.bottom - r.top);
        button->setChecked(row.state != 0);
        button->help().setTexts(QString::fromStdString(row.helpText),
                                QString::fromStdString(row.statusText),
                                QString::fromStdString(row.toolTip));
        // Needs at least one label in the row; onClicked takes the name of the undo step from the
        // same one.
        button->setAccessibleName(QString::fromStdString(row.labels.front().text));
        // clicked comes from the user's action and, unlike toggled, not from setChecked, so
        // setting the initial state records nothing.
        connect(button, &QAbstractButton::clicked, this,
                [this, index](bool on) { onClicked(index, on); });
        // A child added to a parent that is already visible stays hidden until it is shown, as
        // happens on a rebuild.
        button->show();
    }
    // Added even when null, so that later rows keep their index.
    buttons_.push_back(button);
    std::vector<CDynamicStatic*> labels;
    for (const GraphControlLabel& spec : row.labels) {
        CDynamicStatic* label = makeLabel(spec, this);
        label->setAssociatedButton(button);
        // Only the first label shows the button's focus, though all labels of the row are
        // associated with the button.
        if (button != nullptr && labels.empty())
            button->setLabel(label);
        label->setGeometry(spec.rect.left, spec.rect.top, spec.rect.right - spec.rect.left,
                           spec.rect.bottom - spec.rect.top);
        label->help().setTexts(QString::fromStdString(row.helpText),
                               QString::fromStdString(row.statusText),
                               QString::fromStdString(row.toolTip));
        label->show();
        labels.push_back(label);
        height_ = std::max(height_, spec.rect.bottom);
    }
    labels_.push_back(std::move(labels));
}

// Null both for an index out of range and for a row without a button.
CLegendButton* CDynamicDialogBar::button(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size())
               ? buttons_[static_cast<std::size_t>(index)]
               : nullptr;
}

std::vector<CDynamicStatic*> CDynamicDialogBar::labels(int index) const {
    return index >= 0 && index < static_cast<int>(labels_.size())
               ? labels_[static_cast<std::size_t>(index)]
               : std::vector<CDynamicStatic*>{};
}

void CDynamicDialogBar::onClicked(int index, bool on) {
    // A copy, so that the row used below does not depend on rows_ staying unchanged while the step
    // is recorded.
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
        // The delayed rebuild has the bar as its context, so it is dropped if the bar is destroyed
        // first.
        undo_.record(name, [&] { GraphControls::ApplyControlButton(doc_, row.logicalName, on); });
        // The clicked box goes with the rows: rebuild once its click has been handled.
        QTimer::singleShot(0, this, [this] { BuildGraphControls(true); });
        break;
    case GraphControlKind::Label:
        break;
    }
    // For a control button this is sent before the delayed rebuild, so receivers still find the
    // old rows and widgets; rebuilt follows later.
    emit edited();
}
