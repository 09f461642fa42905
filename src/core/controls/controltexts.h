#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts of the definition-driven controls: formulas split at their "=", store targets, the
// label value text, help texts and captions.

// Splits `text` at its first "=" when that stands after the first character: `left` is the
// text before it without trailing blanks, `right` the text after it, trimmed. Otherwise false,
// with `right` the whole text trimmed and `left` unchanged.
bool SplitAtEquals(std::string_view text, std::string& left, std::string& right);

// Type of a store target.
enum class TargetType : int { None = -1, Unsigned = 0, Float = 1, Signed = 3 };

// The target of a store formula, as written left of its "=": a type letter (I or i unsigned,
// F or f float, S or s signed; any other: none), then everything up to and including the first
// "@" is dropped and the rest, trimmed, is the variable name ("I@AmbientTemp").
struct StoreTarget {
    TargetType type = TargetType::None;
    std::string name;
};
StoreTarget ParseStoreTarget(std::string_view left);

// What a label shows for `value`: the value itself without a name, else " name: value" with
// at most 81 characters of the name and 50 of the value.
std::string LabelValueText(std::string_view name, std::string_view value);
// Whether a label's text already is `text` (compared on the first 149 characters).
bool SameLabelText(std::string_view shown, std::string_view text);

// A help text as shown: every backslash-n of the definition turned into a line break.
std::string HelpTextWithLineBreaks(std::string_view text);
// A caption as a message box title: every "&" removed.
std::string CaptionWithoutMnemonics(std::string_view caption);
// A control's name in messages and undo steps: its label without "&", blanks and the colon
// at its end; `logicalName` when that leaves nothing.
std::string ControlFieldName(std::string_view label, std::string_view logicalName);

// The text of `value` in a format read from a definition, at most 83 characters; the format
// is checked against its one real argument. False, with an empty text, when it does not fit.
bool FormatControlValue(std::string_view format, double value, std::string& text);
