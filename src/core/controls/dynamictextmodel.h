#pragma once

#include "controls/controlservices.h"

#include <string>

class CGDXDoc;
class ControlPage;

// A free-text box without its window, bound to a string variable (TargetVar) or, without
// one, to the option-values text under its page's section header and its logical name. Every
// change the user makes is written at once, one change through the seam each.
class DynamicTextModel {
public:
    explicit DynamicTextModel(ControlPage* page = nullptr);

    // Reads TargetVar and GlobalInfluence from the definition reader's current block and takes
    // the text from the string variable or the option value. A TargetVar that names no string
    // variable (the resolver shows its message) leaves the box empty and unbound: it takes no
    // edits.
    void Bind(CGDXDoc& doc);
    // The user changed the text to `text`: stored, modified when it differs from the stored
    // text, GlobalInfluence applied.
    void OnTextChanged(const std::string& text);

    const std::string& text() const { return text_; }
    const std::string& targetVar() const { return targetVar_; }
    // False when TargetVar names no string variable.
    bool bound() const { return bound_; }
    int globalInfluence() const { return globalInfluence_; }

    // The seams; Bind takes the page's. Set them after Bind for a box without a page.
    ControlServices services;
    std::string logicalName;
    std::string label;
    int index = -1; // among its page's text boxes

private:
    void store(const std::string& text);
    std::string owner() const;

    ControlPage* page_;
    CGDXDoc* doc_ = nullptr;
    std::string targetVar_;
    std::string text_;
    int globalInfluence_ = 0;
    bool bound_ = false;
};
