/*
 * Wraps a combo box selection in a ControlChangeInfo and has the page carry it out through the
 * change seam.
 */
#include "controls/dynamiccombomodel.h"

#include "controls/controlpage.h"
#include "controls/controltexts.h"

DynamicComboModel::DynamicComboModel(ControlPage* page) : page_(page) {
    if (page_ != nullptr)
        services = page_->services();
}

void DynamicComboModel::OnSelectionChanged(int selection, const std::string& choice) {
    // A negative selection means no entry is chosen, and a negative index that the page cannot
    // tell which box asks.
    if (page_ == nullptr || index < 0 || selection < 0)
        return;
    ControlChangeInfo info;
    info.kind = ControlChangeKind::OptionCombo;
    info.owner = page_->sectionHeader();
    info.instance = page_->instanceName();
    info.logicalName = logicalName;
    info.description = CaptionWithoutMnemonics(label);
    info.choice = choice;
    info.master = master;
    info.globalInfluence = globalInfluence;
    // The page gets just the box's index; `choice` serves to name the change.
    RunControlChange(services.changes, info, [this] { page_->OnOptionComboChanged(index); });
}
