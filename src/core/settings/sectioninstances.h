#pragma once

#include <optional>
#include <string>
#include <vector>

class CGDXDoc;

// Section instances: a page's section header may occur several times in the definition, each
// occurrence told apart by its LogicalName and offered under its DisplayName. With two or more
// offered instances the page shows a master combo to choose one; the chosen instance is kept
// as the option value "LogicalName" of the page's section header, and its BitValFixed list
// (what identifies it in the calibration) is written when it is chosen.

inline constexpr int MaxSectionInstances = 20;
inline constexpr std::size_t MasterTitleLength = 100;
inline constexpr const char* InstanceOptionName = "LogicalName";

struct SectionInstance {
    std::string logicalName;
    std::string displayName;
};

struct InstanceChoice {
    std::vector<SectionInstance> offered; // in text order, at most MaxSectionInstances
    int selected = -1;                    // index into offered; -1 without instance
    // With a master combo (two or more offered): its label, help text (line breaks made) and
    // GlobalInfluence (none when the instance gives none).
    std::string comboTitle;
    std::string helpText;
    std::optional<int> globalInfluence;

    bool masterCombo() const { return offered.size() >= 2; }
};

// Collects the offered instances of `header` (EnableCondition and DisableCondition of each
// instance's head compared only) and chooses one: the instance whose BitValFixed holds, the one
// named by the stored option value among those, else the one the option value names, else the
// first. The chosen instance becomes current and `instanceName`; its name is stored as option
// value and its BitValFixed written. Without an offered instance nothing is stored or written,
// `instanceName` is left alone and the section last found stays current.
InstanceChoice CollectInstances(CGDXDoc& doc, const std::string& header,
                                const std::string& pageTitle, std::string& instanceName);

// The master combo's label without a MasterComboTitle: "Choose <title>:".
std::string ChooseTitle(const std::string& pageTitle);

// Makes the instance current: the section `header` whose LogicalName is `instanceName`, or the
// first section `header` when the name is empty. False when there is none.
bool MakeInstanceCurrent(CGDXDoc& doc, const std::string& header, const std::string& instanceName);

// The user chose the instance `logicalName`: it becomes current, is stored as option value and
// its BitValFixed list is written.
void ChooseInstance(CGDXDoc& doc, const std::string& header, const std::string& logicalName);
