#pragma once

#include "controls/controlhelp.h"
#include "controls/dynamicbuttonmodel.h"

#include <QAbstractButton>

class CGDXDoc;
class ControlPage;

// A button created from the definition file, drawn by its kind: a push button (0) that runs
// its action, a check box (1), a radio item (2) or a group box (3); kinds 4 and up are the
// graph controls' check buttons (CLegendButton), which derive from this class and override
// handleClick. The page creates it, then binds it while the option's block is current.
//
// Radio items are not exclusive by themselves: the page puts each radio group's items in an
// exclusive QButtonGroup (where a click never unchecks an item). A group box takes no mouse input
// and lies below the items it frames.
class CDynamicButton : public QAbstractButton {
    Q_OBJECT
public:
    CDynamicButton(const QString& caption, int kind, ControlPage* page = nullptr,
                   QWidget* parent = nullptr);

    // Sets the kind and reads the kind's keys from the current block (the model's Bind).
    void Bind(int kind, CGDXDoc* doc);
    int kind() const { return kind_; }

    // What a click on an associated label does: a click on the button.
    virtual void Toggle();

    DynamicButtonModel& model() { return model_; }
    ControlHelpId& help() { return help_; }
    int controlId() const { return help_.id(); }

    QSize sizeHint() const override;

protected:
    // A click, after the check state has toggled: the model's OnClick.
    virtual void handleClick();

    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void applyKind();
    bool drawnAsCheckBox() const;

    ControlHelpId help_;
    DynamicButtonModel model_;
    int kind_;
};
