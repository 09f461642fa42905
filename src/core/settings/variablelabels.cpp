/*
 * Builds a map from variable names to the labels of the option blocks that store into them. The
 * text is gone through twice: first line by line for its section headers, then header by header
 * with the reader for the blocks inside each section. In each labelled block the store formulas
 * give the variable names, and the first label entered for a name stays.
 */
#include "settings/variablelabels.h"

#include "base/scannumber.h"
#include "controls/controltexts.h"
#include "definition/definitiontext.h"

#include <set>
#include <string_view>

namespace {

constexpr const char* StoreKeys[] = {"StoreFormula", "StoreFormula2", "StoreFormula3"};
constexpr std::size_t DisplayNameLength = 80;

// The variable a store formula writes: the name between the first '@' and the '='.
std::string targetName(std::string_view formula) {
    // Without a '=' the whole formula is searched. "F@AxleRatio = x" is cut to "F@AxleRatio ", and
    // the part after the '@' is trimmed to "AxleRatio".
    const std::size_t equals = formula.find('=');
    std::string_view target = formula.substr(0, equals);
    const std::size_t at = target.find('@');
    if (at == std::string_view::npos)
        return {};
    return std::string(scan::trimSpace(target.substr(at + 1)));
}

} // namespace

std::map<std::string, std::string> VariableLabels(const DefinitionText& definition) {
    std::map<std::string, std::string> labels;
    DefinitionText d = definition;
    // Every section header, once, in text order.
    std::set<std::string> headers;
    std::vector<std::string> ordered;
    const std::string& text = d.text();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line =
            scan::trimSpace(std::string_view(text).substr(start, end - start));
        // At least one character must stand between the brackets, so "[]" is no header. The set
        // drops repeats, since the loop below reaches further sections of the same header through
        // FindSection.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']' &&
            headers.insert(std::string(line)).second)
            ordered.emplace_back(line);
        start = end + 1;
    }
    for (const std::string& header : ordered) {
        for (bool section = d.FindSection(header); section; section = d.FindSection(header, true)) {
            std::string blockHeader;
            for (bool block = d.FindBlock("UserOption", blockHeader); block;
                 block = d.FindBlock("UserOption", blockHeader, true)) {
                std::string label;
                d.ReadEntryText("DisplayName", label, DisplayNameLength, BlockScope, "");
                std::string logicalName;
                d.ReadEntry("LogicalName", logicalName, BlockScope, "");
                const std::string name = ControlFieldName(label, logicalName);
                if (label.empty())
                    continue;
                for (const char* key : StoreKeys) {
                    std::string formula;
                    if (!d.ReadEntry(key, formula, BlockScope))
                        continue;
                    const std::string target = targetName(formula);
                    // Names of one or two characters get no label, and emplace leaves a name that
                    // already has one unchanged.
                    if (target.size() >= 3)
                        labels.emplace(target, name);
                }
            }
        }
    }
    return labels;
}
