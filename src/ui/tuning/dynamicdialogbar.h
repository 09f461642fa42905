#pragma once

#include "tuning/graphcontrols.h"

#include <QCheckBox>
#include <QWidget>

#include <vector>

class CGDXDoc;
class CGDXView;
class DocumentUndo;
class QLabel;

// A check box of the graph controls bar (and of the data viewer's legend): only the box shows;
// its label is a separate widget beside it whose clicks toggle it.
class CLegendButton : public QCheckBox {
    Q_OBJECT
public:
    explicit CLegendButton(GraphControlKind kind, QWidget* parent = nullptr);
    GraphControlKind kind() const { return kind_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    GraphControlKind kind_;
};

// A label of a row: the text over a background in its colours, with a legend's underline in
// the background colour.
class LegendLabel : public QWidget {
    Q_OBJECT
public:
    LegendLabel(const GraphControlLabel& label, CLegendButton* button, QWidget* parent = nullptr);
    const GraphControlLabel& spec() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    GraphControlLabel label_;
    CLegendButton* button_;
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
    std::vector<LegendLabel*> labels(int index) const;

    QSize sizeHint() const override;

signals:
    // A click changed the calibration or the curves shown.
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;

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
    std::vector<std::vector<LegendLabel*>> labels_;
    int width_ = GraphControlsLayout::Right + GraphControlsLayout::Left;
    int height_ = 0;
};
