#pragma once

#include "tuning/graphcontrols.h"

#include "controls/dynamicbutton.h"
#include "controls/dynamicstatic.h"

#include <QWidget>

#include <vector>

class CGDXDoc;
class CGDXView;
class DocumentUndo;

// A check button of the graph controls bar (kinds 4, 6 and 7): only the box shows; its
// label beside it is a CDynamicStatic whose clicks toggle it and which shows the focus frame
// while the box has the focus. The bar acts on its clicks.
class CLegendButton : public CDynamicButton {
    Q_OBJECT
public:
    CLegendButton(GraphControlKind kind, QWidget* parent = nullptr);
    GraphControlKind legendKind() const { return static_cast<GraphControlKind>(kind()); }
    void setLabel(CDynamicStatic* label) { label_ = label; }

protected:
    void handleClick() override {}
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CDynamicStatic* label_ = nullptr;
};

// The "Graph Controls" bar beside the tuning view: one row per graph element of the
// definition (legends that show and hide curves, control buttons that switch calibration
// options and with them the set of curves, the link button, labels), rebuilt whenever the
// calibration changes as a whole or a control button is clicked. Every click is one undo step.
class CDynamicDialogBar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Graph Controls";

    CDynamicDialogBar(CGDXDoc& doc, CGDXView& view, DocumentUndo& undo, QWidget* parent = nullptr);

    // Destroys the rows and builds them anew from the definition; with `fill` the graph is
    // filled from the calibration too. False (an empty bar) without "[GraphicalTuning]".
    bool BuildGraphControls(bool fill);

    const std::vector<GraphControlRow>& rows() const { return rows_; }
    // The check box of row `index`, or null for a text row.
    CLegendButton* button(int index) const;
    // The labels of row `index`.
    std::vector<CDynamicStatic*> labels(int index) const;

    QSize sizeHint() const override;

signals:
    // A click changed the calibration or the curves shown.
    void edited();
    // The rows were built anew; the bar's size hint may have changed.
    void rebuilt();

private:
    void clearRows();
    void createRow(int index);
    void onClicked(int index, bool on);
    // How much wider than the design's 130 pixels the rows must be for the font's texts.
    int barWidth() const;

    CGDXDoc& doc_;
    CGDXView& view_;
    DocumentUndo& undo_;
    std::vector<GraphControlRow> rows_;
    std::vector<CLegendButton*> buttons_;
    std::vector<std::vector<CDynamicStatic*>> labels_;
    int width_ = GraphControlsLayout::Right + GraphControlsLayout::Left;
    int height_ = 0;
};
