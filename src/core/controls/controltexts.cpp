/*
 * Turns strings from a definition into the parts the controls use, and numbers and labels into the
 * text they show. A store formula such as "I@AmbientTemp=x*10" goes through SplitAtEquals first;
 * its left part then goes to ParseStoreTarget, its right part is the expression to evaluate. Field
 * names in messages and the names of undo steps share nameOf, so both read alike. No function here
 * keeps state between calls.
 */
#include "controls/controltexts.h"

#include "controls/controlservices.h"

#include "base/scannumber.h"
#include "graph/checkedformat.h"

#include <array>

namespace {

constexpr std::size_t LabelNameLength = 81;
constexpr std::size_t LabelValueLength = 50;
// A named label has at most 1 + 81 + 2 + 50 = 134 characters, so this length compares it whole. A
// value without a name is not cut and may differ beyond it unnoticed.
constexpr std::size_t LabelCompareLength = 149;
constexpr std::size_t FormattedLength = 83;

std::string_view rightTrimmed(std::string_view text) {
    while (!text.empty() && scan::isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool SplitAtEquals(std::string_view text, std::string& left, std::string& right) {
    const std::size_t equals = text.find('=');
    // An "=" in first place does not split: "=x" gives false and `right` "=x", while "%.1f = x*2"
    // gives "%.1f" and "x*2".
    if (equals == std::string_view::npos || equals == 0) {
        right = std::string(scan::trimSpace(text));
        return false;
    }
    // `left` is written before `right` is read out of `text`, so `text` must not be a view of the
    // string passed as `left`.
    left = std::string(rightTrimmed(text.substr(0, equals)));
    right = std::string(scan::trimSpace(text.substr(equals + 1)));
    return true;
}

StoreTarget ParseStoreTarget(std::string_view left) {
    StoreTarget target;
    const std::string_view trimmed = scan::trimSpace(left);
    if (trimmed.empty())
        return target;
    switch (trimmed.front()) {
    case 'I':
    case 'i':
        target.type = TargetType::Unsigned;
        break;
    case 'F':
    case 'f':
        target.type = TargetType::Float;
        break;
    case 'S':
    case 's':
        target.type = TargetType::Signed;
        break;
    default:
        break;
    }
    std::string_view name = trimmed;
    // Without an "@" the type letter stays part of the name: "Idle" gives Unsigned and the name
    // "Idle".
    if (const std::size_t at = name.find('@'); at != std::string_view::npos)
        name.remove_prefix(at + 1);
    target.name = std::string(scan::trimSpace(name));
    return target;
}

std::string LabelValueText(std::string_view name, std::string_view value) {
    if (name.empty())
        return std::string(value);
    std::string text = " ";
    text += name.substr(0, LabelNameLength);
    text += ": ";
    text += value.substr(0, LabelValueLength);
    return text;
}

bool SameLabelText(std::string_view shown, std::string_view text) {
    return shown.substr(0, LabelCompareLength) == text.substr(0, LabelCompareLength);
}

std::string HelpTextWithLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound on i + 1 keeps a backslash at the very end of the text as an ordinary
        // character.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CaptionWithoutMnemonics(std::string_view caption) {
    std::string out;
    for (char c : caption)
        if (c != '&')
            out += c;
    return out;
}

bool FormatControlValue(std::string_view format, double value, std::string& text) {
    std::array<char, FormattedLength + 1> buffer{};
    const FormatArg args[] = {FormatArg::Real(value)};
    const bool ok = FormatChecked(buffer.data(), buffer.size(), format, args);
    text = ok ? std::string(buffer.data()) : std::string();
    return ok;
}

namespace {

// A label as a name: without "&", blanks and trailing colons.
std::string nameOf(std::string_view label, std::string_view fallback) {
    std::string name = CaptionWithoutMnemonics(label);
    // Blanks and colons go in any mix, so "&Axle ratio : " becomes "Axle ratio"; a label of
    // nothing else falls through to the fallback.
    while (!name.empty() && (name.back() == ':' || name.back() == ' '))
        name.pop_back();
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    return name.empty() ? std::string(fallback) : name;
}

} // namespace

std::string ControlFieldName(std::string_view label, std::string_view logicalName) {
    return nameOf(label, logicalName);
}

std::string ControlChangeName(const ControlChangeInfo& info) {
    const std::string field = nameOf(info.description, info.logicalName);
    // An empty choice falls back to the field name, which itself falls back to the logical name,
    // so "Choose " is followed by the best name there is.
    const std::string choice = nameOf(info.choice, field);
    switch (info.kind) {
    case ControlChangeKind::EditCommit:
    case ControlChangeKind::EditIncrement:
    case ControlChangeKind::TextChange:
        return "Change " + field;
    case ControlChangeKind::ButtonAction:
        return field;
    case ControlChangeKind::OptionCombo:
        if (info.master || info.choice.empty())
            return "Choose " + choice;
        return "Set " + field + " to " + choice;
    case ControlChangeKind::OptionButton:
        if (!info.choice.empty())
            return "Choose " + choice;
        return (info.checked ? "Tick " : "Untick ") + field;
    }
    return field;
}
