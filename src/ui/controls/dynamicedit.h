#pragma once

#include "controls/controlhelp.h"
#include "controls/dynamiceditmodel.h"

#include <QLineEdit>
#include <QPointer>

class CGDXDoc;
class ControlPage;

// A numeric edit box created from the definition file (the model holds its value, formulas
// and targets). Enter and Space commit the typed number (neither is inserted), Up and Down
// step it (x5 with Shift), the wheel steps it per 120 units, leaving the box commits; typing
// itself changes nothing until then. At most 70 characters. Owns its label.
class CDynamicEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CDynamicEdit(ControlPage* page = nullptr, QWidget* parent = nullptr);
    ~CDynamicEdit() override;

    // Binds the model to `doc` while the option's block is current, and shows its value.
    void Bind(CGDXDoc& doc);

    // The label, deleted with the box.
    void setLabel(QWidget* label) { label_ = label; }
    QWidget* label() const { return label_; }

    DynamicEditModel& model() { return model_; }
    ControlHelpId& help() { return help_; }
    int controlId() const { return help_.id(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ControlHelpId help_;
    DynamicEditModel model_;
    QPointer<QWidget> label_;
};
