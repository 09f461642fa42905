#pragma once

#include "controls/controlservices.h"

#include <string>
#include <string_view>

class DynamicEditModel;

// What a definition-driven control needs from the settings page that created it. The page
// keeps its option state (combo boxes, check boxes, radio groups) and carries out the
// rebuilds a control asks for.
class ControlPage {
public:
    virtual ~ControlPage() = default;

    // The section the page shows, brackets included: owner of its option values.
    virtual const std::string& sectionHeader() const = 0;
    // LogicalName of the section instance shown (empty: the first with that header).
    virtual const std::string& instanceName() const = 0;
    // The first edit box created so far on the page whose logical name is `name`, or null.
    virtual DynamicEditModel* FindEditByLogicalName(std::string_view name) = 0;

    // A combo box's selection changed (`comboIndex`: its index among the page's combo boxes).
    virtual void OnOptionComboChanged(int comboIndex) = 0;
    // A check box or radio item was clicked (`buttonIndex`: its index among the page's
    // buttons; `checked`: its check state after the click).
    virtual void OnOptionButtonChanged(int buttonIndex, bool checked) = 0;
    // The refresh after an option change (GlobalInfluence without RebuildPages).
    virtual void AfterOptionChange(int flags) = 0;

    // GlobalInfluence RebuildPages: the sheet's RebuildPages. GlobalInfluence RebuildControls:
    // ClearOptionControls and BuildOptionControls. Both delete the control that asks, so the
    // page carries them out after the current event (queued), never inside the call.
    virtual void RequestRebuildPages() = 0;
    virtual void RequestRebuildOptionControls() = 0;

    // The seams for the page's controls.
    virtual ControlServices services() const { return {}; }
};
