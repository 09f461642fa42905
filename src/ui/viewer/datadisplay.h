#pragma once

#include "log/logfilter.h"
#include "viewer/dataviewermodel.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CDataViewerModel;
class QCheckBox;
class CGDXDoc;
class LegendEntry;
class QGridLayout;
class QScrollArea;
class QPushButton;
class QLabel;
class QScrollBar;
class QTimer;
class QTreeWidget;
class ViewerGraph;
class WorkRunner;
struct ViewerJob;

// The "Graphical Data Viewer": a window that plots the logged data items over time, from a
// data log file or from the controller's live data, with a legend to show and hide traces and
// the commands Open Log File, View Live Data, Filter and Save Log File. The logic lives in the
// viewer model; this window draws it and routes the user's input to it.
class CDataDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr int LegendRows = 4;

    CDataDisplay(CGDXDoc& doc, QWidget* parent = nullptr);
    ~CDataDisplay() override;

    CDataViewerModel& model() { return *model_; }
    ViewerGraph* graph() const { return graph_; }
    QScrollBar* scrollBar() const { return scrollBar_; }
    const std::vector<LegendEntry*>& legend() const { return legend_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* viewLiveButton() const { return viewLive_; }
    QPushButton* fitButton() const { return fit_; }
    QPushButton* backButton() const { return back_; }
    QCheckBox* clockTimeBox() const { return clock_; }
    // The values at the vertical cursor: time and every shown item.
    QTreeWidget* cursorPanel() const { return cursorPanel_; }
    QLabel* cursorTime() const { return cursorTime_; }
    // "Reading the whole log: n %" while the background pass runs.
    QLabel* passStatus() const { return passStatus_; }
    // The scale of a trace, as its legend's context menu sets it.
    void SetTraceScale(int trace, ViewerScale scale);
    // Fills the cursor panel from the model.
    void updateCursorPanel();

    // Reads the plotted items again and rebuilds the legend.
    void BuildLegend();

    // The commands after their dialogs.
    bool OpenLogFile(const std::string& path);
    // Shows `record` of the log at `path` (opened when another is shown) at the closest zoom,
    // the vertical cursor on it. False when the log cannot be opened.
    bool ShowRecord(const std::string& path, std::uint64_t record);
    void ViewLiveData();
    void ApplyFilter(bool accepted, const LogFilter::Options& options);
    // `what` and `how` as the save options dialog gives them; `target` the chosen name.
    bool SaveLogFile(int what, int how, const std::string& target);
    // The same beside the window, with progress and Cancel (the commands' own way).
    void StartSaveLogFile(int what, int how, const std::string& target, bool timeColumn = false);
    void StartFilter(const LogFilter::Options& options);
    // The long operation under way; null when none runs.
    WorkRunner* runningJob() const { return job_; }

public slots:
    void OnOpenLogFile();
    void OnFilter();
    void OnSaveLogFile();

private:
    void updateControls();
    // Shows the range of every own scale in the legend.
    void updateLegendRanges();
    void showScaleMenu(int trace, const QPoint& globalPos);
    void onScrollAction(int action);
    void clearLegend();
    QString chooseSaveName(int what, int how);
    void runJob(ViewerJob job);

    CGDXDoc& doc_;
    std::unique_ptr<CDataViewerModel> model_;
    ViewerGraph* graph_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QScrollArea* legendArea_ = nullptr;
    QGridLayout* legendLayout_ = nullptr;
    std::vector<LegendEntry*> legend_;
    QPushButton* open_ = nullptr;
    QPushButton* viewLive_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* filter_ = nullptr;
    QPushButton* fit_ = nullptr;
    QPushButton* back_ = nullptr;
    QCheckBox* clock_ = nullptr;
    QLabel* cursorTime_ = nullptr;
    QLabel* passStatus_ = nullptr;
    QTimer* passTimer_ = nullptr;
    void updatePassStatus();
    QTreeWidget* cursorPanel_ = nullptr;
    QTimer* liveCursorTimer_ = nullptr; // live values move under a placed cursor
    WorkRunner* job_ = nullptr;
};
