#pragma once

#include "controls/controlhelp.h"
#include "controls/dynamiccombomodel.h"

#include <QComboBox>
#include <QPointer>

class ControlPage;

// A drop-down list created from the definition file: a selection the user makes is reported
// to its page (the model), which keeps the option state. Owns its label and, as a page's
// master combo, the description and picture areas.
class CDynamicComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CDynamicComboBox(ControlPage* page = nullptr, QWidget* parent = nullptr);
    ~CDynamicComboBox() override;

    void setLabel(QWidget* label) { label_ = label; }
    QWidget* label() const { return label_; }
    void setDescriptionArea(QWidget* area) { description_ = area; }
    QWidget* descriptionArea() const { return description_; }
    void setPictureArea(QWidget* area) { picture_ = area; }
    QWidget* pictureArea() const { return picture_; }

    DynamicComboModel& model() { return model_; }
    ControlHelpId& help() { return help_; }
    int controlId() const { return help_.id(); }

private:
    ControlHelpId help_;
    DynamicComboModel model_;
    QPointer<QWidget> label_;
    QPointer<QWidget> description_;
    QPointer<QWidget> picture_;
};
