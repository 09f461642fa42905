#include "live/dashboard.h"

#include "document/gdxdoc.h"
#include "graph/qpaintercanvas.h"
#include "items/dataitems.h"
#include "live/dashboarddisplay.h"
#include "live/livelimits.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>

namespace {

constexpr int GaugeState = 1;
constexpr int LineState = 2;
constexpr std::size_t StatusTextLength = 120;
constexpr std::size_t ToolTipLength = 80;
constexpr int DisplayNameLength = 200;

// Help texts write a line break as backslash and n.
QString withLineBreaks(const std::string& text) {
    return QString::fromLatin1(text.c_str()).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

} // namespace

CDashboard::CDashboard(CGDXDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(5);
    gauges_ = new QHBoxLayout;
    gauges_->setSpacing(5);
    lines_ = new QGridLayout;
    lines_->setHorizontalSpacing(1);
    lines_->setVerticalSpacing(1);
    lines_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addLayout(gauges_);
    layout->addLayout(lines_);
    layout->addStretch(1);
    // As high as a gauge or a column of lines, whichever is higher, with or without displays.
    const DashboardDisplay gauge(DashboardDisplay::Kind::Gauge, QString(), QColor());
    const DashboardDisplay line(DashboardDisplay::Kind::Line, QString(), QColor());
    const int lines = LinesPerColumn * line.sizeHint().height() + (LinesPerColumn - 1);
    const QMargins m = layout->contentsMargins();
    setMinimumHeight(std::max(gauge.sizeHint().height(), lines) + m.top() + m.bottom());
}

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
    if (text == caption_)
        return;
    caption_ = text;
    emit captionChanged(caption_);
}

void CDashboard::addDisplay(int state, const QString& name, const QColor& colour,
                            const QString& help, const QString& statusText,
                            const QString& toolTip) {
    DashboardDisplay* display = nullptr;
    if ((state == GaugeState || state == LineState) && displayCount_ < MaxDisplays) {
        const auto kind =
            state == GaugeState ? DashboardDisplay::Kind::Gauge : DashboardDisplay::Kind::Line;
        display = new DashboardDisplay(kind, name, colour, this);
        display->setWhatsThis(help);
        display->setStatusTip(statusText);
        display->setToolTip(toolTip);
        if (kind == DashboardDisplay::Kind::Gauge) {
            gauges_->addWidget(display);
        } else {
            lines_->addWidget(display, lineCount_ % LinesPerColumn, lineCount_ / LinesPerColumn);
            ++lineCount_;
        }
        ++displayCount_;
    }
    slots_.push_back(display);
}

bool CDashboard::StartDashboard() {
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
                   canvasColourToQColor(static_cast<CanvasColour>(colour)), withLineBreaks(help),
                   QString::fromStdString(statusText), QString::fromStdString(toolTip));
        return true;
    });
    if (!found)
        return false;
    if (displayCount_ > 0 && doc_.sampler() != nullptr) {
        doc_.sampler()->load_data_items(&doc_,
                                        [this](int slot, const char* text, const float* value) {
                                            DashboardReceiver(slot, text, value);
                                        });
        connectedLook_ = 1;
        SetConnectedLook(0);
    }
    active_ = true;
    return true;
}

void CDashboard::StopDashboard() {
    active_ = false;
    if (doc_.sampler() != nullptr)
        doc_.sampler()->unload_data_items(LiveLimits::DashboardReceiver);
    clearDisplays();
    setCaption(Caption);
    connectedLook_ = 0;
}

void CDashboard::clearDisplays() {
    for (DashboardDisplay* display : slots_)
        delete display;
    slots_.clear();
    displayCount_ = 0;
    lineCount_ = 0;
}

void CDashboard::DashboardReceiver(int slot, const char* text, const float* /*value*/) {
    if (!active_)
        return;
    if (slot == LiveLimits::CommunicationLostSlot) {
        SetConnectedLook(0);
        return;
    }
    if (slot == LiveLimits::CycleMarkerSlot || text == nullptr)
        return; // crosshair values move the tuning view's marker, which has no view yet
    DashboardDisplay* target = display(slot);
    if (target == nullptr)
        return;
    if (connectedLook_ == 0) {
        setCaption(ConnectedCaption);
        connectedLook_ = 1;
    }
    target->setEnabled(true);
    target->setValueText(QString::fromLatin1(text));
}

void CDashboard::SetConnectedLook(int state) {
    if (connectedLook_ == 1 && state == 0)
        setCaption(NoCommunicationCaption);
    else if (connectedLook_ == 0 && state == 1)
        setCaption(ConnectedCaption);
    connectedLook_ = state;
    for (DashboardDisplay* display : slots_)
        if (display != nullptr)
            display->setEnabled(state == 1);
}
