#pragma once

#include "live/datalogcommands.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <vector>

class CGDXDoc;
class DashboardDisplay;

// The dashboard bar: the data items the user chose to watch ("Dashboard Data Items", default
// DefMonState: 1 gauge, 2 line), kept up to date by the live engine, which delivers every item's
// text to this receiver. Starting it loads the live engine's data items (starting its live data
// work), stopping it unloads them. Its caption tells whether the controller communicates.
//
// Layout: gauges in a row from (8, 8), 5 pixels apart; then the lines in columns from the top
// (2), one pixel apart, each column as high as the bar allows (at least five lines). When the
// columns would run past the right edge, the dashboard asks for the height that fits them into
// its width, so the bar grows instead of scrolling.
//
// Crosshair values (slots 10000 to 10002) move the cursor marker of the document's graph
// engine (the tuning view's); cursorMarkerChanged asks for the view's repaint.
class CDashboard : public QWidget, public DashboardControl {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Dashboard";
    static constexpr const char* NoCommunicationCaption =
        "Dashboard - No Communication with Controller";
    static constexpr const char* ConnectedCaption = "Dashboard - Connected";
    static constexpr const char* NoTransmissionTypeCaption =
        "Dashboard - No live data without a transmission type: choose one in View > Configure "
        "System Settings, or use File > Read Calibration from Controller";
    static constexpr int MaxDisplays = 50;
    static constexpr int MinLinesPerColumn = 5;
    static constexpr int GaugeLeft = 8;
    static constexpr int GaugeTop = 8;
    static constexpr int GaugeGap = 5;
    static constexpr int LineTop = 2;
    static constexpr int LineGap = 1;
    static constexpr int Margin = 4;

    explicit CDashboard(CGDXDoc& doc, QWidget* parent = nullptr);
    ~CDashboard() override;

    // Creates the displays and loads the live engine's data items. False without [DataItems].
    bool StartDashboard() override;
    // Unloads the live engine's data items and removes the displays.
    void StopDashboard() override;
    // The live engine's receiver: (slot, text, value).
    void DashboardReceiver(int slot, const char* text, const float* value);
    void SetConnectedLook(int state);
    // Follows the bar: stops when it is hidden (closed) and starts when it is shown while
    // stopped. Floating and docking hide the bar only for a moment; the caller asks once
    // that has settled.
    void FollowBar(bool barShown);

    bool active() const { return active_; }
    const QString& caption() const { return caption_; }
    int displayCount() const { return displayCount_; }
    // The display of a dashboard slot, or null.
    DashboardDisplay* display(int slot) const;

    // The height the displays need in `width`.
    int neededHeight(int width) const;
    // Lines per column at `height`.
    int linesPerColumn(int height) const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void captionChanged(const QString& caption);
    // The graph engine's cursor marker moved or was hidden: the tuning view repaints.
    void cursorMarkerChanged();
    // The height the displays need changed (the bar adapts).
    void neededHeightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        int gaugesRight = GaugeLeft; // where the lines begin
        int gaugeBottom = 0;
        int lineWidth = 0;
        int lineHeight = 0;
        int lines = 0;
    };

    void setCaption(const char* caption);
    // Every display shows "--" and the caption says why (ValuesWithheldSlot).
    void showValuesWithheld();
    static constexpr int WithheldLook = 2;
    void addDisplay(int state, const QString& name, const QColor& colour, const QString& help,
                    const QString& statusText, const QString& toolTip);
    void clearDisplays();
    void moveCursorMarker(int slot, float value);
    void hideCursorMarker();
    Geometry geometry() const;
    int linesFittingWidth(const Geometry& g, int width) const;
    void layoutDisplays();
    void updateNeededHeight();

    CGDXDoc& doc_;
    std::vector<DashboardDisplay*> slots_; // by dashboard slot; null where an item has none
    int displayCount_ = 0;
    bool active_ = false;
    int connectedLook_ = 0;
    int emptyHeight_ = 0;
    QString caption_ = QString::fromLatin1(Caption);
};

// The dashboard inside the bar: scrolls sideways only when even one column of lines beside
// the gauges does not fit, and is as high as the dashboard needs for its width.
class CDashboardScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit CDashboardScrollArea(CDashboard* dashboard, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int scrollBarHeight() const;

    CDashboard* dashboard_;
};
