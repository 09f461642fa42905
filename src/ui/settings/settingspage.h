#pragma once

#include "controls/controlpage.h"
#include "document/definitionchoice.h"
#include "settings/sectioninstances.h"
#include "settings/settingsscale.h"
#include "settings/sheetpages.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class CDynamicButton;
class CDynamicComboBox;
class CDynamicEdit;
class CDynamicPropertySheet;
class CDynamicText;
class CGDXDoc;
class QButtonGroup;
struct OptionBlock;

// One page of a settings sheet: the option controls of its definition section, built anew
// from the definition and the calibration whenever the page is shown. A section with several
// instances gets a master combo to choose one (with the instance's picture and description);
// the Transmission Type page ("[ApplicationID]") lists the product directory's definitions in
// its master combo, and choosing one loads it. Combo boxes, check boxes and radio groups
// have numbered states read from and written to the calibration; every change the user makes
// reaches the page through its controls' change seam as one step.
class CSettingsPage : public QWidget, public ControlPage {
    Q_OBJECT
public:
    CSettingsPage(CDynamicPropertySheet& sheet, SettingsPageSpec spec, CGDXDoc* doc,
                  QWidget* parent = nullptr);
    ~CSettingsPage() override;

    // --- ControlPage ------------------------------------------------------------------------
    const std::string& sectionHeader() const override { return spec_.sectionHeader; }
    const std::string& instanceName() const override { return instanceName_; }
    DynamicEditModel* FindEditByLogicalName(std::string_view name) override;
    void OnOptionComboChanged(int comboIndex) override;
    void OnOptionButtonChanged(int buttonIndex, bool checked) override;
    void AfterOptionChange(int flags) override;
    void RequestRebuildPages() override;
    void RequestRebuildOptionControls() override;
    ControlServices services() const override;

    // --- the sheet's calls --------------------------------------------------------------------
    const SettingsPageSpec& spec() const { return spec_; }
    QString title() const { return QString::fromStdString(spec_.title); }
    bool isPlaceholder() const { return spec_.placeholder(); }
    bool isTransmissionTypePage() const { return spec_.transmissionType(); }
    // The page is shown: its instance (or the definition list) is collected again and its
    // option controls are built anew. False for a placeholder page, which cannot be shown.
    bool OnSetActive();
    // The page is no longer shown: its option controls go.
    void OnKillActive();
    void ClearOptionControls();
    void BuildOptionControls();

    // --- what the page shows --------------------------------------------------------------
    CDynamicComboBox* masterCombo() const;
    int masterComboIndex() const { return masterIndex_; }
    const std::vector<CDynamicComboBox*>& combos() const { return combos_; }
    const std::vector<CDynamicButton*>& buttons() const { return buttons_; }
    const std::vector<CDynamicEdit*>& edits() const { return edits_; }
    const std::vector<CDynamicText*>& texts() const { return texts_; }
    QLabel* descriptionArea() const { return description_; }
    QLabel* pictureArea() const { return picture_; }
    // The definitions the Transmission Type page lists.
    const std::vector<DefinitionChoice>& definitionChoices() const { return choices_; }
    const SettingsLayout& layout() const { return layout_; }
    // Every control widget the page shows (labels, areas and group boxes included).
    QList<QWidget*> controlWidgets() const;
    // The control of the option `logicalName` (a radio group: its checked item); an empty
    // name: the master combo. Null when the page does not show it.
    QWidget* FindControl(const std::string& logicalName) const;

private:
    struct RadioGroup {
        QButtonGroup* group = nullptr;
        std::string logicalName;
        int checkedItem = -1;
    };
    struct FocusMark {
        std::string logicalName;
        int stateIndex = -1;
        bool master = false;
        bool valid = false;
    };

    const SettingsScale& scale() const;
    bool makeInstanceCurrent();
    // The definition list, the entry of the loaded definition (loading one that agrees by
    // transmission type only) and the master combo.
    void showDefinitionList();
    // The instances of the section, the chosen one, and the master combo when there are two
    // or more.
    void showInstances();
    // (Re)creates the master combo with its label, description and picture areas, from the
    // current section's details. `entries` with their selection.
    void buildMasterArea(const std::string& label, const std::vector<std::string>& entries,
                         int selected, int globalInfluence, bool focus);
    void removeMasterArea();
    void chooseDefinition(int entry);
    void chooseInstance(int entry);

    void createOption(const OptionBlock& block);
    void createComboBox(const OptionBlock& block);
    void createCheckBox(const OptionBlock& block);
    void createPushButton(const OptionBlock& block);
    void createRadioGroup(const OptionBlock& block);
    void createEditBox(const OptionBlock& block);
    void createTextBox(const OptionBlock& block);
    QLabel* createLabel(const std::string& text, const SettingsRect& rect);
    // Widens labels and buttons whose text does not fit, as far as the controls beside them
    // allow, and sizes the page to hold every control.
    void fitControls();
    void updatePageSize();
    FocusMark focusMark() const;
    void restoreFocus(const FocusMark& mark);
    RadioGroup* radioGroupOf(const CDynamicButton* button);
    void retire(QWidget* control, QWidget* label = nullptr);

    CDynamicPropertySheet& sheet_;
    SettingsPageSpec spec_;
    CGDXDoc* doc_;
    std::string instanceName_;
    SettingsLayout layout_;
    int masterIndex_ = -1;
    InstanceChoice instances_;
    std::vector<DefinitionChoice> choices_;
    std::vector<CDynamicComboBox*> combos_; // the master combo first, when there is one
    std::vector<CDynamicButton*> buttons_;
    std::vector<CDynamicEdit*> edits_;
    std::vector<CDynamicText*> texts_;
    std::vector<RadioGroup> radioGroups_;
    QPointer<QLabel> description_;
    QPointer<QLabel> picture_;
    QObject* retiredFilter_;
    bool loadingDefinition_ = false;
    // False when every instance of the section was left out by its conditions: the page
    // then shows nothing.
    bool sectionFound_ = true;
};
