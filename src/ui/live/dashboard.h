#pragma once

#include "live/datalogcommands.h"

#include <QString>
#include <QWidget>

#include <vector>

class CGDXDoc;
class DashboardDisplay;
class QGridLayout;
class QHBoxLayout;

// The dashboard bar: the data items the user chose to watch ("Dashboard Data Items", default
// DefMonState: 1 gauge, 2 line), kept up to date by the live engine, which delivers every item's
// text to this receiver. Starting it loads the live engine's data items (starting its live data
// work), stopping it unloads them. Its caption tells whether the controller communicates.
class CDashboard : public QWidget, public DashboardControl {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Dashboard";
    static constexpr const char* NoCommunicationCaption =
        "Dashboard - No Communication with Controller";
    static constexpr const char* ConnectedCaption = "Dashboard - Connected";
    static constexpr int MaxDisplays = 50;
    static constexpr int LinesPerColumn = 5;

    explicit CDashboard(CGDXDoc& doc, QWidget* parent = nullptr);
    ~CDashboard() override;

    // Creates the displays and loads the live engine's data items. False without [DataItems].
    bool StartDashboard() override;
    // Unloads the live engine's data items and removes the displays.
    void StopDashboard() override;
    // The live engine's receiver: (slot, text, value).
    void DashboardReceiver(int slot, const char* text, const float* value);
    void SetConnectedLook(int state);

    bool active() const { return active_; }
    const QString& caption() const { return caption_; }
    int displayCount() const { return displayCount_; }
    // The display of a dashboard slot, or null.
    DashboardDisplay* display(int slot) const;

signals:
    void captionChanged(const QString& caption);

private:
    void setCaption(const char* caption);
    void addDisplay(int state, const QString& name, const QColor& colour, const QString& help,
                    const QString& statusText, const QString& toolTip);
    void clearDisplays();

    CGDXDoc& doc_;
    QHBoxLayout* gauges_ = nullptr;
    QGridLayout* lines_ = nullptr;
    std::vector<DashboardDisplay*> slots_; // by dashboard slot; null where an item has none
    int displayCount_ = 0;
    int lineCount_ = 0;
    bool active_ = false;
    int connectedLook_ = 0;
    QString caption_ = QString::fromLatin1(Caption);
};
