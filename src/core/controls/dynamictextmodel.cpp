/*
 * Moves a text box's string between the box and its store: a string variable's row when TargetVar
 * is set, an option-values entry otherwise. Bind reads the keys and makes that choice, and must
 * run before OnTextChanged, which wraps store in one change through the seam. The variable is
 * looked up by name on each access, so no row number is kept between calls.
 */
#include "controls/dynamictextmodel.h"

#include "base/scannumber.h"
#include "controls/controlpage.h"
#include "controls/controltexts.h"
#include "controls/globalinfluence.h"
#include "document/gdxdoc.h"

DynamicTextModel::DynamicTextModel(ControlPage* page) : page_(page) {}

std::string DynamicTextModel::owner() const {
    return page_ != nullptr ? page_->sectionHeader() : std::string();
}

void DynamicTextModel::Bind(CGDXDoc& doc) {
    doc_ = &doc;
    if (page_ != nullptr)
        services = page_->services();
    const DefinitionText& definition = doc.definition();
    std::string name;
    definition.ReadEntry("TargetVar", name, BlockScope, "");
    targetVar_ = std::string(scan::trimSpace(name));
    std::int32_t influence = 0;
    definition.ReadEntryInt("GlobalInfluence", influence, BlockScope, 0);
    globalInfluence_ = influence;
    text_.clear();
    if (!targetVar_.empty()) {
        const int row = doc.ResolveString(targetVar_);
        bound_ = row >= 0;
        if (bound_)
            text_ = doc.variables().row(static_cast<std::size_t>(row)).name;
    } else {
        bound_ = true;
        doc.ExchangeOptionText(owner(), logicalName, text_, OptionGet);
    }
}

void DynamicTextModel::OnTextChanged(const std::string& text) {
    // Without a document, or with a TargetVar that did not resolve, there is nowhere to write.
    if (doc_ == nullptr || !bound_)
        return;
    ControlChangeInfo info;
    info.kind = ControlChangeKind::TextChange;
    info.owner = owner();
    info.instance = page_ != nullptr ? page_->instanceName() : std::string();
    info.logicalName = logicalName;
    info.description = CaptionWithoutMnemonics(label);
    info.globalInfluence = globalInfluence_;
    // The text is captured by value, so the change does not depend on the caller's string.
    RunControlChange(services.changes, info, [this, text] { store(text); });
}

void DynamicTextModel::store(const std::string& text) {
    std::string old;
    if (!targetVar_.empty()) {
        const int row = doc_->ResolveString(targetVar_);
        if (row < 0)
            return;
        // The old text is copied before the row is overwritten through this reference; it decides
        // below whether the document is marked modified.
        std::string& stored = doc_->variables().row(static_cast<std::size_t>(row)).name;
        old = stored;
        stored = text;
    } else {
        doc_->ExchangeOptionText(owner(), logicalName, old, OptionGet);
        std::string value = text;
        doc_->ExchangeOptionText(owner(), logicalName, value, OptionSet);
    }
    text_ = text;
    if (old != text)
        doc_->SetModifiedFlag(true);
    ApplyGlobalInfluence(*doc_, page_, globalInfluence_);
}
