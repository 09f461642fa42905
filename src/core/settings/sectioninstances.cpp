/*
 * Picks which of several sections with the same header a settings page shows, and makes that
 * choice effective. CollectInstances() gathers the instances whose conditions allow them, selects
 * one by calibration and stored name, and passes it to ChooseInstance(), which stores the name and
 * writes the instance's fixed bits. The helpers share the definition's current section and move it
 * as they go, so each selects its section before reading from it.
 */
#include "settings/sectioninstances.h"

#include "controls/controltexts.h"
#include "document/gdxdoc.h"
#include "settings/optionblocks.h"

namespace {

// With "Choose " and the colon the title reaches at most 198 characters, within ShownTextLength.
constexpr std::size_t ChooseTitleLength = 190;

std::vector<SectionInstance> offeredInstances(CGDXDoc& doc, const std::string& header) {
    std::vector<SectionInstance> offered;
    DefinitionText& definition = doc.definition();
    SectionInstance next;
    bool continueSearch = false;
    // The limit counts offered instances, not those found. The first search starts afresh and
    // later ones continue from the previous hit, so each section is judged right away, while it is
    // the current one.
    while (
        static_cast<int>(offered.size()) < MaxSectionInstances &&
        definition.FindSectionNames(header, next.logicalName, next.displayName, continueSearch)) {
        continueSearch = true;
        if (ConditionsAllow(doc, SectionHeadScope))
            offered.push_back(next);
    }
    return offered;
}

// The entry to select among two or more offered instances.
int chosenInstance(CGDXDoc& doc, const std::string& header,
                   const std::vector<SectionInstance>& offered, const std::string& stored) {
    // A stored instance whose bits hold wins, then the first one that holds, then the stored one,
    // then entry 0. With A, B and C offered and B and C holding, a stored C gives 2 and a stored A
    // gives 1.
    int firstHolding = -1;
    for (int i = 0; i < static_cast<int>(offered.size()); ++i) {
        const SectionInstance& instance = offered[static_cast<std::size_t>(i)];
        // AssignmentsHold() reads the current section, so the instance has to be selected first.
        // The loop leaves the last one tried selected.
        doc.definition().FindSectionByLogicalName(header, instance.logicalName);
        if (!AssignmentsHold(doc, "BitValFixed", SectionScope))
            continue;
        if (instance.logicalName == stored)
            return i;
        if (firstHolding < 0)
            firstHolding = i;
    }
    if (firstHolding >= 0)
        return firstHolding;
    for (int i = 0; i < static_cast<int>(offered.size()); ++i)
        if (offered[static_cast<std::size_t>(i)].logicalName == stored)
            return i;
    return 0;
}

void readMasterCombo(CGDXDoc& doc, const std::string& header, const std::string& pageTitle,
                     InstanceChoice& choice) {
    DefinitionText& definition = doc.definition();
    // The title comes from the first offered instance, whichever is selected later, so the list
    // must not be empty.
    definition.FindSectionByLogicalName(header, choice.offered.front().logicalName);
    std::string title;
    if (definition.ReadEntryText("MasterComboTitle", title, MasterTitleLength, SectionHeadScope))
        choice.comboTitle = title.substr(0, ShownTextLength);
    else
        choice.comboTitle = ChooseTitle(pageTitle);
}

} // namespace

std::string ChooseTitle(const std::string& pageTitle) {
    return "Choose " + pageTitle.substr(0, ChooseTitleLength) + ":";
}

bool MakeInstanceCurrent(CGDXDoc& doc, const std::string& header, const std::string& instanceName) {
    // An empty name stands for a section addressed by its header alone.
    if (instanceName.empty())
        return doc.definition().FindSection(header);
    return doc.definition().FindSectionByLogicalName(header, instanceName);
}

void ChooseInstance(CGDXDoc& doc, const std::string& header, const std::string& logicalName) {
    // Must come first: BitValFixed below is taken from the section selected here.
    doc.definition().FindSectionByLogicalName(header, logicalName);
    // A copy, because the exchange function takes a modifiable string that it also uses for
    // reading.
    std::string name = logicalName;
    doc.ExchangeOptionText(header, InstanceOptionName, name, OptionSet);
    doc.ApplyAssignments("BitValFixed", SectionScope, nullptr, nullptr);
}

InstanceChoice CollectInstances(CGDXDoc& doc, const std::string& header,
                                const std::string& pageTitle, std::string& instanceName) {
    InstanceChoice choice;
    choice.offered = offeredInstances(doc, header);
    // Nothing is stored or written in this case, and instanceName keeps its old value.
    if (choice.offered.empty())
        return choice;
    if (choice.masterCombo()) {
        readMasterCombo(doc, header, pageTitle, choice);
        std::string stored;
        if (!doc.ExchangeOptionText(header, InstanceOptionName, stored, OptionGet))
            stored.clear();
        choice.selected = chosenInstance(doc, header, choice.offered, stored);
    } else {
        choice.selected = 0;
    }
    instanceName = choice.offered[static_cast<std::size_t>(choice.selected)].logicalName;
    DefinitionText& definition = doc.definition();
    // The searches above have moved the current section, so the selected instance is found again
    // before its help text and influence are read.
    definition.FindSectionByLogicalName(header, instanceName);
    if (choice.masterCombo()) {
        std::string help;
        if (definition.ReadEntry("HelpText", help, SectionHeadScope))
            choice.helpText = HelpTextWithLineBreaks(help);
        std::int32_t influence = 0;
        // The default in choice stays unless the read reports 1.
        if (definition.ReadEntryInt("GlobalInfluence", influence, SectionHeadScope) == 1)
            choice.globalInfluence = influence;
    }
    // Collecting is not a pure query: even a single instance, or one the user never picked, has
    // its name stored and its BitValFixed list applied.
    ChooseInstance(doc, header, instanceName);
    return choice;
}
