#include "controls/dynamiccombobox.h"

CDynamicComboBox::CDynamicComboBox(ControlPage* page, QWidget* parent)
    : QComboBox(parent), help_(this), model_(page) {
    // Only the user's choices: selections the page makes while building are not reported.
    connect(this, &QComboBox::activated, this, [this](int selection) {
        model_.OnSelectionChanged(selection, itemText(selection).toStdString());
    });
}

CDynamicComboBox::~CDynamicComboBox() {
    delete label_.data();
    delete description_.data();
    delete picture_.data();
}
