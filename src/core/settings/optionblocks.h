#pragma once

#include "definition/definitiontext.h"

#include <string>
#include <string_view>
#include <vector>

class CGDXDoc;

// The "UserOption <kind> { ... }" blocks of a settings page's section: the option controls,
// their placement, and the state model of combo boxes, check boxes and radio groups, whose
// numbered states are assignment lists ("BitValState<n>") over calibration variables.

enum class OptionKind { ComboBox, CheckBox, PushButton, RadioButton, EditBox, TextBox, Other };

// "ComboBox", "CheckBox", ... exactly; anything else is Other (a block that creates nothing).
OptionKind OptionKindFromHeader(std::string_view header);

inline constexpr std::size_t OptionNameLength = 51;
inline constexpr std::size_t OptionDisplayLength = 81;
inline constexpr std::size_t ShownTextLength = 200; // labels and captions show "%.200s"
// List entries and radio items read per option; state entries are searched as far.
inline constexpr int MaxOptionStates = 100;

// What the page reads of the current block itself (the controls read their own keys).
struct OptionBlock {
    OptionKind kind = OptionKind::Other;
    std::string logicalName;
    std::string displayName;
    int xPosition = 0;
    int ySpace = 0;
    std::vector<std::string> listTexts; // ComboBox: "ListTxt0", "ListTxt1", ... to the first gap
    std::vector<std::string> itemTexts; // RadioButton: "TxtState0", ... to the first gap
    std::string helpText;               // as written (backslash-n not yet a line break)
};

// Reads the current block (kind from its header).
OptionBlock ReadOptionBlock(const DefinitionText& definition, std::string_view header);

// Whether the option (scope BlockScope) or the section instance (SectionHeadScope) is offered:
// not when its EnableCondition exists and does not hold, nor when its DisableCondition exists
// and holds. Compared only: nothing is written and nothing marked modified.
bool ConditionsAllow(CGDXDoc& doc, EntryScope scope);
// Whether the assignment list of `key` exists and holds (compared only).
bool AssignmentsHold(CGDXDoc& doc, std::string_view key, EntryScope scope);

// The current block's state: DefState (0 when absent), replaced by the option value stored
// under (owner, logicalName), replaced by the first "BitValState<n>" that holds in the
// calibration (the state found so far first). The calibration's bits win over the stored
// choice, the stored choice over DefState.
int DetermineOptionState(CGDXDoc& doc, std::string_view owner, std::string_view logicalName);
// Writes the current block's "BitValState<state>" list (marking the document modified when a
// value changed). False when the state has no entry.
bool ApplyOptionState(CGDXDoc& doc, int state);
