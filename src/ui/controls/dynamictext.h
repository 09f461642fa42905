#pragma once

#include "controls/controlhelp.h"
#include "controls/dynamictextmodel.h"

#include <QPlainTextEdit>
#include <QPointer>

class CGDXDoc;
class ControlPage;

// A free-text box created from the definition file, bound to a string variable or an option
// value (the model). Multi-line with a vertical scroll bar; Enter inserts a line break, Tab
// moves on. Every change the user makes is stored at once; line breaks are kept as CR LF in
// the calibration. Gaining the focus drops any selection. Owns its label.
class CDynamicText : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CDynamicText(ControlPage* page = nullptr, QWidget* parent = nullptr);
    ~CDynamicText() override;

    // Binds the model while the option's block is current and shows its text; a box whose
    // TargetVar names no string variable is read-only.
    void Bind(CGDXDoc& doc);

    void setLabel(QWidget* label) { label_ = label; }
    QWidget* label() const { return label_; }

    DynamicTextModel& model() { return model_; }
    ControlHelpId& help() { return help_; }
    int controlId() const { return help_.id(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void userChanged();

    ControlHelpId help_;
    DynamicTextModel model_;
    QPointer<QWidget> label_;
    bool showing_ = false;
};
