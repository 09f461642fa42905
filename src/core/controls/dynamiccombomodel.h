#pragma once

#include "controls/controlservices.h"

#include <string>

class ControlPage;

// A combo box of a settings page without its window: it reports a changed selection to its
// page, which keeps the option state and does all the work.
class DynamicComboModel {
public:
    explicit DynamicComboModel(ControlPage* page = nullptr);

    // The user chose entry `selection` (shown as `choice`): with an index among the page's
    // combo boxes and a selection of 0 or more, the page's OnOptionComboChanged, one change
    // through the seam.
    void OnSelectionChanged(int selection, const std::string& choice = {});

    ControlPage* page() const { return page_; }

    // The seams; the constructor takes the page's.
    ControlServices services;
    std::string logicalName; // a master combo's is the page's instance name
    std::string label;
    int index = -1; // among its page's combo boxes; -1 until set
    int globalInfluence = 0;
    bool master = false; // the page's master combo

private:
    ControlPage* page_;
};
