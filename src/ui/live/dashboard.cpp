/*
 * Keeps gauges and lines in step with the values the live engine delivers. StartDashboard walks
 * the definition's data items, fills slots_ in the engine's slot order, lays the displays out and
 * registers DashboardReceiver with the sampler; the slot number of a call then selects a display,
 * a state message or a crosshair value. connectedLook_ holds the state behind the caption: 0 no
 * communication, 1 connected, 2 values withheld. StopDashboard unloads the receiver before it
 * deletes the displays. The needed height depends on the width, so a resize renews both the layout
 * and the minimum height.
 */
#include "live/dashboard.h"

#include "document/controllermatch.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"
#include "graph/qpaintercanvas.h"
#include "items/dataitems.h"
#include "live/dashboarddisplay.h"
#include "live/livelimits.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int GaugeState = 1;
constexpr int LineState = 2;
constexpr std::size_t StatusTextLength = 120;
constexpr std::size_t ToolTipLength = 80;
constexpr int DisplayNameLength = 200;

} // namespace

CDashboard::CDashboard(CGDXDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    // As high as a gauge or a column of lines, whichever is higher, with or without displays.
    const DashboardDisplay gauge(DashboardDisplay::Kind::Gauge, QString(), QColor());
    const DashboardDisplay line(DashboardDisplay::Kind::Line, QString(), QColor());
    const int lines = LineTop + MinLinesPerColumn * (line.sizeHint().height() + LineGap) - LineGap;
    emptyHeight_ = std::max(GaugeTop + gauge.sizeHint().height(), lines) + Margin;
    setMinimumHeight(emptyHeight_);
}

// The callback given to the sampler holds this object, so it has to be unloaded before the object
// goes. The displays are child widgets and are deleted by QWidget.
CDashboard::~CDashboard() {
    if (active_ && doc_.sampler() != nullptr)
        doc_.sampler()->unload_data_items(LiveLimits::DashboardReceiver);
}

DashboardDisplay* CDashboard::display(int slot) const {
    return slot >= 0 && slot < static_cast<int>(slots_.size())
               ? slots_[static_cast<std::size_t>(slot)]
               : nullptr;
}

void CDashboard::setCaption(const char* caption) {
    const QString text = QString::fromLatin1(caption);
    // Listeners hear of real changes only, however often the same state is reported.
    if (text == caption_)
        return;
    caption_ = text;
    emit captionChanged(caption_);
}

// Adds one entry to slots_ in every case, null when no display is made, so that later indexes
// still match the engine's slots. With 51 watched items, slot 50 is null and its values are
// dropped.
void CDashboard::addDisplay(int state, const QString& name, const QColor& colour,
                            const QString& help, const QString& statusText,
                            const QString& toolTip) {
    DashboardDisplay* display = nullptr;
    if ((state == GaugeState || state == LineState) && displayCount_ < MaxDisplays) {
        const auto kind =
            state == GaugeState ? DashboardDisplay::Kind::Gauge : DashboardDisplay::Kind::Line;
        display = new DashboardDisplay(kind, name, colour, this);
        display->help().setTexts(help, statusText, toolTip);
        // A child created after its parent became visible stays hidden until it is shown
        // explicitly.
        display->show();
        ++displayCount_;
    }
    slots_.push_back(display);
}

bool CDashboard::StartDashboard() {
    // A repeated start builds the displays anew instead of appending to the old ones.
    clearDisplays();
    DefinitionText& definition = doc_.definition();
    const bool found = ForEachDataItemBlock(definition, [&](const DataItemBlock& item) {
        const int state = DashboardStateOf(doc_.settings(), item);
        if (state == 0)
            return true; // the live engine gives it no dashboard slot
        std::int32_t colour = 0;
        definition.ReadEntryInt("DefDisplayColor", colour, BlockScope, 0);
        std::string help, statusText, toolTip;
        definition.ReadEntry("HelpText", help, BlockScope, "");
        definition.ReadEntryText("StatusBarTxt", statusText, StatusTextLength, BlockScope, "");
        definition.ReadEntryText("ToolTip", toolTip, ToolTipLength, BlockScope, "");
        addDisplay(state, QString::fromStdString(item.displayName).left(DisplayNameLength),
                   canvasColourToQColor(static_cast<CanvasColour>(colour)),
                   QString::fromStdString(help), QString::fromStdString(statusText),
                   QString::fromStdString(toolTip));
        return true;
    });
    layoutDisplays();
    updateNeededHeight();
    // active_ is not set on this path, so after a stop FollowBar tries again the next time the bar
    // is shown.
    if (!found) {
        // The generic calibration has no live data: say how to get some.
        setCaption(doc_.identity().transmissionType == ApplicationIdentity::NoTransmissionType
                       ? NoTransmissionTypeCaption
                       : Caption);
        return false;
    }
    if (displayCount_ > 0 && doc_.sampler() != nullptr) {
        doc_.sampler()->load_data_items(&doc_,
                                        [this](int slot, const char* text, const float* value) {
                                            DashboardReceiver(slot, text, value);
                                        });
        // SetConnectedLook changes the caption only on a transition. Pretending to be connected
        // first makes the step to 0 count even on a first start, where connectedLook_ is already
        // 0.
        connectedLook_ = 1;
        SetConnectedLook(0);
        // Only the caption changes here; the displays stay disabled until their first value
        // arrives.
        if (doc_.monitor() != nullptr && doc_.monitor()->connected() == 1) {
            setCaption(ConnectedCaption);
            connectedLook_ = 1;
        }
    }
    // Set last: on a start from the stopped state, the receiver drops calls that come in while the
    // items are still loading.
    active_ = true;
    return true;
}

void CDashboard::StopDashboard() {
    // Cleared first, so that a call arriving during the unload no longer reaches displays about to
    // be deleted.
    active_ = false;
    if (doc_.sampler() != nullptr)
        doc_.sampler()->unload_data_items(LiveLimits::DashboardReceiver);
    clearDisplays();
    updateNeededHeight();
    setCaption(Caption);
    connectedLook_ = 0;
}

void CDashboard::FollowBar(bool barShown) {
    if (!barShown && active_)
        StopDashboard();
    else if (barShown && !active_)
        StartDashboard();
}

void CDashboard::clearDisplays() {
    // Null entries need no test, since deleting null does nothing. A deleted display also leaves
    // the child list of the dashboard.
    for (DashboardDisplay* display : slots_)
        delete display;
    slots_.clear();
    displayCount_ = 0;
}

void CDashboard::showValuesWithheld() {
    // A repeated message changes nothing. The look ends with the next item text, which enables its
    // display and restores the connected caption, or with a change of connection.
    if (connectedLook_ == WithheldLook)
        return;
    connectedLook_ = WithheldLook;
    setCaption(ControllerMatch::DashboardCaption);
    for (DashboardDisplay* d : slots_) {
        if (d == nullptr)
            continue;
        d->setValueText(QStringLiteral("--"));
        d->setEnabled(false);
    }
    hideCursorMarker();
}

// The state slots are tested before the display slots. A crosshair value lies outside slots_ or
// comes without text, and so falls through to moveCursorMarker, which ignores slots it does not
// know.
void CDashboard::DashboardReceiver(int slot, const char* text, const float* value) {
    if (!active_)
        return;
    if (slot == LiveLimits::CommunicationLostSlot) {
        SetConnectedLook(0);
        return;
    }
    if (slot == LiveLimits::ConnectionFoundSlot) {
        // The caption follows at once; each display comes alive with its next value.
        setCaption(ConnectedCaption);
        // Set directly, because SetConnectedLook(1) would enable every display at once, with its
        // old text.
        connectedLook_ = 1;
        return;
    }
    if (slot == LiveLimits::CycleMarkerSlot)
        return;
    if (slot == LiveLimits::ValuesWithheldSlot) {
        showValuesWithheld();
        return;
    }
    if (text != nullptr && slot >= 0 && slot < static_cast<int>(slots_.size())) {
        DashboardDisplay* target = display(slot);
        if (target == nullptr)
            return; // an item beyond the fiftieth display
        // The first text after a loss or a withheld phase restores the connected state, even if no
        // ConnectionFoundSlot message came before it.
        if (connectedLook_ != 1) {
            setCaption(ConnectedCaption);
            connectedLook_ = 1;
        }
        target->setEnabled(true);
        target->setValueText(QString::fromLatin1(text));
        return;
    }
    if (value != nullptr)
        moveCursorMarker(slot, *value);
}

void CDashboard::moveCursorMarker(int slot, float value) {
    CGraphEngine* engine = doc_.graphEngine();
    if (engine == nullptr)
        return;
    // Each call brings one coordinate; the other two are passed as unchanged. A value of 3.5 in
    // CrosshairYSlot therefore moves only y.
    float x = kGraphUnchanged, y = kGraphUnchanged, offset = kGraphUnchanged;
    switch (slot) {
    case LiveLimits::CrosshairXSlot:
        x = value;
        break;
    case LiveLimits::CrosshairYSlot:
        y = value;
        break;
    case LiveLimits::CrosshairBSlot:
        offset = value;
        break;
    default:
        return;
    }
    if (engine->SetCursorMarker(x, y, offset))
        emit cursorMarkerChanged();
}

void CDashboard::hideCursorMarker() {
    CGraphEngine* engine = doc_.graphEngine();
    if (engine != nullptr && engine->SetCursorMarker(-1.0f, -1.0f, kGraphUnchanged))
        emit cursorMarkerChanged();
}

void CDashboard::SetConnectedLook(int state) {
    // The withheld look differs from both 0 and 1, so leaving it in either direction renews the
    // caption. The enabled state is applied to all displays even without a transition.
    if (connectedLook_ != 0 && state == 0)
        setCaption(NoCommunicationCaption);
    else if (connectedLook_ != 1 && state == 1)
        setCaption(ConnectedCaption);
    connectedLook_ = state;
    for (DashboardDisplay* display : slots_)
        if (display != nullptr)
            display->setEnabled(state == 1);
    if (state == 0)
        hideCursorMarker();
}

// --- layout --------------------------------------------------------------------------------------

CDashboard::Geometry CDashboard::geometry() const {
    Geometry g;
    g.lineWidth = DashboardDisplay::LineWidth;
    g.lineHeight = DashboardDisplay::LineHeight;
    for (const DashboardDisplay* display : slots_) {
        if (display == nullptr)
            continue;
        const QSize hint = display->sizeHint();
        if (display->kind() == DashboardDisplay::Kind::Gauge) {
            // Starts at GaugeLeft: two gauges 70 pixels wide give 8 + 75 + 75 = 158, where the
            // first column of lines begins. layoutDisplays advances x by the same steps.
            g.gaugesRight += hint.width() + GaugeGap;
            g.gaugeBottom = std::max(g.gaugeBottom, GaugeTop + hint.height());
        } else {
            // All lines share the widest and highest hint, so the columns stay aligned.
            g.lineWidth = std::max(g.lineWidth, hint.width());
            g.lineHeight = std::max(g.lineHeight, hint.height());
            ++g.lines;
        }
    }
    return g;
}

int CDashboard::linesPerColumn(int height) const {
    const Geometry g = geometry();
    // n lines need only n - 1 gaps, so one gap is added before dividing. For a height of 120 and
    // lines of 17: (120 - 2 - 4 + 1) / 18 = 6 lines.
    return std::max(MinLinesPerColumn,
                    (height - LineTop - Margin + LineGap) / (g.lineHeight + LineGap));
}

int CDashboard::linesFittingWidth(const Geometry& g, int width) const {
    const int columns =
        std::max(1, (width - g.gaugesRight - Margin + LineGap) / (g.lineWidth + LineGap));
    return std::max(MinLinesPerColumn, (g.lines + columns - 1) / columns);
}

int CDashboard::neededHeight(int width) const {
    const Geometry g = geometry();
    int height = std::max(emptyHeight_, g.gaugeBottom + Margin);
    if (g.lines > 0) {
        const int rows = linesFittingWidth(g, width);
        // Has to remain the inverse of linesPerColumn. Six rows of 17 need 2 + 6 * 18 - 1 + 4 =
        // 113, and linesPerColumn(113) gives 6 again; otherwise the layout would use more columns
        // than planned here.
        height = std::max(height, LineTop + rows * (g.lineHeight + LineGap) - LineGap + Margin);
    }
    return height;
}

QSize CDashboard::minimumSizeHint() const {
    const Geometry g = geometry();
    return {g.gaugesRight + (g.lines > 0 ? g.lineWidth : 0) + Margin, emptyHeight_};
}

QSize CDashboard::sizeHint() const {
    const Geometry g = geometry();
    // Prefers short columns: 11 lines make (11 + 4) / 5 = 3 columns.
    const int columns = (g.lines + MinLinesPerColumn - 1) / MinLinesPerColumn;
    const int width = g.gaugesRight + columns * (g.lineWidth + LineGap) + Margin;
    return {width, neededHeight(width)};
}

void CDashboard::layoutDisplays() {
    const Geometry g = geometry();
    // Taken from the actual height, so a bar higher than needed gets longer and fewer columns.
    const int rows = linesPerColumn(height());
    int x = GaugeLeft;
    int line = 0;
    for (DashboardDisplay* display : slots_) {
        if (display == nullptr)
            continue;
        if (display->kind() == DashboardDisplay::Kind::Gauge) {
            const QSize hint = display->sizeHint();
            display->setGeometry(x, GaugeTop, hint.width(), hint.height());
            x += hint.width() + GaugeGap;
        } else {
            display->setGeometry(g.gaugesRight + (line / rows) * (g.lineWidth + LineGap),
                                 LineTop + (line % rows) * (g.lineHeight + LineGap), g.lineWidth,
                                 g.lineHeight);
            ++line;
        }
    }
}

void CDashboard::updateNeededHeight() {
    const int needed = neededHeight(width());
    // The minimum height doubles as the record of the last needed height, so the signal is sent
    // only when it changes.
    if (needed != minimumHeight()) {
        setMinimumHeight(needed);
        emit neededHeightChanged();
    }
    updateGeometry();
}

void CDashboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutDisplays();
    // The needed height depends on the width alone. Ignoring pure height changes also keeps the
    // resize caused by a new minimum height from starting another round.
    if (event->size().width() != event->oldSize().width())
        updateNeededHeight();
}

// --- the bar's scroll area -----------------------------------------------------------------------

CDashboardScrollArea::CDashboardScrollArea(CDashboard* dashboard, QWidget* parent)
    : QScrollArea(parent), dashboard_(dashboard) {
    setFrameShape(QFrame::NoFrame);
    // The dashboard follows the width of the viewport, from which it works out its rows, but never
    // gets lower than its minimum height.
    setWidgetResizable(true);
    // A short window scrolls the lines instead of taking the graph's room.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(dashboard);
    connect(dashboard, &CDashboard::neededHeightChanged, this, [this] { updateGeometry(); });
}

// Room for the horizontal scroll bar, reserved only when the gauges and one column of lines are
// wider than the area.
int CDashboardScrollArea::scrollBarHeight() const {
    const int viewportWidth = width() - 2 * frameWidth();
    return dashboard_->minimumSizeHint().width() > viewportWidth
               ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
               : 0;
}

QSize CDashboardScrollArea::minimumSizeHint() const {
    // One row of gauges (or a column of lines); what the width wraps below it scrolls.
    return {QScrollArea::minimumSizeHint().width(),
            dashboard_->minimumSizeHint().height() + 2 * frameWidth() + scrollBarHeight()};
}

QSize CDashboardScrollArea::sizeHint() const {
    // The height is the minimum set for the dashboard's present width; its own size hint would
    // give the height for its preferred width.
    return {dashboard_->sizeHint().width() + 2 * frameWidth(),
            dashboard_->minimumHeight() + 2 * frameWidth() + scrollBarHeight()};
}

void CDashboardScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A new width can add or remove the horizontal scroll bar and so change the height hints.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}
