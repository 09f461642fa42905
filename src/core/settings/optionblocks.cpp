/*
 * Reads the option blocks of a settings page and connects their numbered states with the
 * calibration. The functions work on whatever block or section is current in the document's
 * definition, so the caller has to select it first. Conditions and states are assignment lists:
 * AssignmentsHold() compares one, ApplyOptionState() writes one, and DetermineOptionState() looks
 * for the one that matches.
 */
#include "settings/optionblocks.h"

#include "calibration/assignments.h"
#include "document/gdxdoc.h"

namespace {

// "<prefix>0", "<prefix>1", ... up to the first number without entry.
std::vector<std::string> numberedTexts(const DefinitionText& definition, const char* prefix) {
    std::vector<std::string> texts;
    std::string text;
    // A missing number ends the list even when later ones exist: with entries 0, 1 and 3 only the
    // first two are read.
    for (int n = 0; n < MaxOptionStates; ++n) {
        if (!definition.ReadEntry(prefix + std::to_string(n), text, BlockScope))
            break;
        texts.push_back(text);
    }
    return texts;
}

} // namespace

OptionKind OptionKindFromHeader(std::string_view header) {
    static constexpr std::pair<std::string_view, OptionKind> Kinds[] = {
        {"ComboBox", OptionKind::ComboBox},     {"CheckBox", OptionKind::CheckBox},
        {"PushButton", OptionKind::PushButton}, {"RadioButton", OptionKind::RadioButton},
        {"EditBox", OptionKind::EditBox},       {"TextBox", OptionKind::TextBox},
    };
    for (const auto& [name, kind] : Kinds)
        if (header == name)
            return kind;
    return OptionKind::Other;
}

OptionBlock ReadOptionBlock(const DefinitionText& definition, std::string_view header) {
    OptionBlock block;
    block.kind = OptionKindFromHeader(header);
    definition.ReadEntryText("LogicalName", block.logicalName, OptionNameLength, BlockScope, "");
    definition.ReadEntryText("DisplayName", block.displayName, OptionDisplayLength, BlockScope, "");
    definition.ReadEntryInt("xPosition", block.xPosition, BlockScope, 0);
    definition.ReadEntryInt("ySpace", block.ySpace, BlockScope, 0);
    definition.ReadEntry("HelpText", block.helpText, BlockScope, "");
    // Only these two kinds have numbered texts; for the others both lists stay empty.
    if (block.kind == OptionKind::ComboBox)
        block.listTexts = numberedTexts(definition, "ListTxt");
    else if (block.kind == OptionKind::RadioButton)
        block.itemTexts = numberedTexts(definition, "TxtState");
    return block;
}

bool AssignmentsHold(CGDXDoc& doc, std::string_view key, EntryScope scope) {
    // Passing a match pointer makes ApplyAssignments() compare instead of write. Both the return
    // value and match must be 1, so a missing key counts as not holding.
    int match = 0; // compare only
    return doc.ApplyAssignments(key, scope, nullptr, &match) == 1 && match == 1;
}

bool ConditionsAllow(CGDXDoc& doc, EntryScope scope) {
    const DefinitionText& definition = doc.definition();
    // AssignmentsHold() is false for an absent key as well as for a failing list, so the presence
    // test is needed: without it, an option lacking an EnableCondition would be refused.
    if (definition.FindEntry("EnableCondition", scope) &&
        !AssignmentsHold(doc, "EnableCondition", scope))
        return false;
    return !(definition.FindEntry("DisableCondition", scope) &&
             AssignmentsHold(doc, "DisableCondition", scope));
}

int DetermineOptionState(CGDXDoc& doc, std::string_view owner, std::string_view logicalName) {
    std::int32_t state = 0;
    doc.definition().ReadEntryInt("DefState", state, BlockScope, 0);
    std::int32_t stored = 0;
    // Read into a separate variable so that DefState survives when no value is stored.
    if (doc.ExchangeOptionInt(owner, logicalName, stored, OptionGet) == 1)
        state = stored;
    // Carries the starting state in and the match out. With DefState 1, a stored 2 and only
    // BitValState0 holding, the search starts at 2 and the result is 0; if nothing holds, the
    // stored 2 remains.
    int matching = state;
    if (doc.FindMatchingState("BitValState%d", BlockScope, matching))
        state = matching;
    return state;
}

bool ApplyOptionState(CGDXDoc& doc, int state) {
    // Without a match pointer the list is written, unlike in AssignmentsHold().
    return doc.ApplyAssignments("BitValState" + std::to_string(state), BlockScope, nullptr,
                                nullptr) != AssignmentKeyMissing;
}
