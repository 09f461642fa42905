/*
 * Builds and runs the controls of one settings page from the "UserOption" blocks of its definition
 * section. Activation first sets up the master combo, a choice of definitions on the transmission
 * type page and of section instances elsewhere, and then clears and builds the option controls. A
 * user's change arrives by control index, is written through the document and ends in
 * AfterOptionChange, which rebuilds or refreshes as the option's influence flags ask. Definition
 * reads share one reader position, so makeInstanceCurrent has to select the page's section before
 * its blocks are read. Controls are replaced, not updated, so pointers to them do not outlast a
 * rebuild.
 */
#include "settings/settingspage.h"

#include "controls/dynamicbutton.h"
#include "controls/dynamiccombobox.h"
#include "controls/dynamicedit.h"
#include "controls/dynamicstatic.h"
#include "controls/dynamictext.h"
#include "document/gdxdoc.h"
#include "settings/dynamicpropertysheet.h"
#include "settings/optionblocks.h"
#include "settings/typechoice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

using namespace SettingsGeometry;

namespace {

constexpr int FitGap = 5;           // design pixels kept free before the next control
constexpr int LabelTextPadding = 4; // room a label needs besides its text

// Cuts the text to at most ShownTextLength chars of the std::string before the conversion; a
// shorter or empty text is taken whole.
QString shown(const std::string& text) {
    return QString::fromStdString(text.substr(0, ShownTextLength));
}

// Eats the focus-out of a control that goes: what it shows is about to be built anew from the
// calibration (after an undo it is no longer the calibration's), so it commits nothing.
class RetiredFocusFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps the event from the control's own focus-out handling. Every other event
    // passes on, among them the deferred delete that ends the control.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        return event->type() == QEvent::FocusOut;
    }
};

// The closed field of a combo box whose rectangle includes its drop-down list.
SettingsRect comboField(const SettingsRect& rect) {
    // The bottom is LabelHeight below the top, however far down the list part of the rectangle
    // reaches.
    return {rect.left, rect.top, rect.right, rect.top + LabelHeight};
}

} // namespace

// Makes no controls; they come with activation. The sheet is kept as a reference and must outlive
// the page's use, and its scale must be ready by now because updatePageSize asks for it.
CSettingsPage::CSettingsPage(CDynamicPropertySheet& sheet, SettingsPageSpec spec, CGDXDoc* doc,
                             QWidget* parent)
    : QWidget(parent), sheet_(sheet), spec_(std::move(spec)), doc_(doc),
      retiredFilter_(new RetiredFocusFilter(this)) {
    // Tab and clicks pass the page by, but setFocus still works on it, and ClearOptionControls
    // uses that to park the focus here.
    setFocusPolicy(Qt::NoFocus);
    updatePageSize();
}

// Hides a control and its label now and deletes them once the current event is over: the
// control may be the one whose event asked for the rebuild.
void CSettingsPage::retire(QWidget* control, QWidget* label) {
    // The filter has to be in place before hide(): hiding a focused control makes Qt move the
    // focus on, and the control would handle the focus-out.
    control->installEventFilter(retiredFilter_);
    if (label != nullptr)
        label->hide();
    control->hide();
    // The control lists still hold the pointer at this point, so each caller also takes the
    // control out of its list.
    control->deleteLater();
}

CSettingsPage::~CSettingsPage() {
    // The first definition chosen after a new calibration was parsed with its "Def" values;
    // once its page closes, later choices keep the calibration's values.
    if (doc_ != nullptr && isTransmissionTypePage()) {
        const ApplicationIdentity& id = doc_->identity();
        // Without a definition that has both a name and a transmission type nothing has been
        // chosen yet, so the mark stays as it is.
        if (!id.logicalName.empty() &&
            id.transmissionType != ApplicationIdentity::NoTransmissionType)
            doc_->identification().freshCalibration = 0;
    }
}

// --- ControlPage --------------------------------------------------------------------------------

DynamicEditModel* CSettingsPage::FindEditByLogicalName(std::string_view name) {
    // Searches the edit boxes built so far on this page, and the first match wins. The pointer is
    // into the edit box's own model, so it must not be kept across ClearOptionControls.
    for (CDynamicEdit* edit : edits_)
        if (edit->model().logicalName == name)
            return &edit->model();
    return nullptr;
}

ControlServices CSettingsPage::services() const {
    return sheet_.services();
}

const SettingsScale& CSettingsPage::scale() const {
    return sheet_.scale();
}

// Puts the definition's reader on the section with this page's header and the chosen instance
// name. It is called again after each step that may have moved the reader, and gives false without
// a document.
bool CSettingsPage::makeInstanceCurrent() {
    return doc_ != nullptr && MakeInstanceCurrent(*doc_, spec_.sectionHeader, instanceName_);
}

// Takes the position in combos_, which the combo's model carries as its index. The master combo
// switches definition or instance; any other combo stores its selected row as the option's state,
// so choosing the third text stores 2.
void CSettingsPage::OnOptionComboChanged(int comboIndex) {
    if (doc_ == nullptr || comboIndex < 0 || comboIndex >= static_cast<int>(combos_.size()))
        return;
    CDynamicComboBox* combo = combos_[static_cast<std::size_t>(comboIndex)];
    // Read before the choice is acted on, because choosing an instance or definition replaces the
    // controls, while the influence to follow is that of the combo the user changed.
    const int influence = combo->model().globalInfluence;
    const int selection = combo->currentIndex();
    if (comboIndex == masterIndex_) {
        if (isTransmissionTypePage())
            chooseDefinition(selection);
        else
            chooseInstance(selection);
    } else {
        const std::string name = combo->model().logicalName;
        std::int32_t state = selection;
        doc_->ExchangeOptionInt(spec_.sectionHeader, name, state, OptionSet);
        // The lookup below starts from the reader's section, so the reader goes back to this page
        // first. ApplyOptionState gets no name: it works on the block that FindBlockByLogicalName
        // has just found, and is left out when there is none.
        makeInstanceCurrent();
        if (doc_->definition().FindBlockByLogicalName("UserOption", name))
            ApplyOptionState(*doc_, selection);
    }
    // AfterOptionChange rebuilds at most this page's controls. Replacing the pages goes through
    // RequestRebuildPages, which the sheet carries out after the control's event, so that flag is
    // masked out here.
    AfterOptionChange(influence & ~GlobalInfluence::RebuildPages);
}

// A check box stores 1 or 0 and a radio item its position in the group. Push buttons and group
// frames have no state to store and leave early.
void CSettingsPage::OnOptionButtonChanged(int buttonIndex, bool checked) {
    if (doc_ == nullptr || buttonIndex < 0 || buttonIndex >= static_cast<int>(buttons_.size()))
        return;
    CDynamicButton* button = buttons_[static_cast<std::size_t>(buttonIndex)];
    const int influence = button->model().globalInfluence;
    const std::string name = button->model().logicalName;
    int state = 0;
    if (button->kind() == CheckBox) {
        state = checked ? 1 : 0;
    } else if (button->kind() == RadioItem) {
        // One click in an exclusive group changes two items. Going from item 0 to item 2, the
        // unchecking of 0 returns below, and the checking of 2 sets checkedItem and stores 2. A
        // repeated notice for item 2 then finds checkedItem already 2 and stores nothing.
        RadioGroup* group = radioGroupOf(button);
        const int item = button->model().stateIndex;
        // Only an item that has just been checked changes the state.
        if (!checked || (group != nullptr && group->checkedItem == item))
            return;
        if (group != nullptr)
            group->checkedItem = item;
        state = item;
    } else {
        return;
    }
    std::int32_t value = state;
    doc_->ExchangeOptionInt(spec_.sectionHeader, name, value, OptionSet);
    makeInstanceCurrent();
    if (doc_->definition().FindBlockByLogicalName("UserOption", name))
        ApplyOptionState(*doc_, state);
    AfterOptionChange(influence & ~GlobalInfluence::RebuildPages);
}

// Carries out an option's influence flags: first the page's own controls, then the views.
// FullRebuild takes precedence over RefreshViews, so the views are refreshed at most once here.
void CSettingsPage::AfterOptionChange(int flags) {
    if (doc_ == nullptr)
        return;
    if ((flags & GlobalInfluence::RebuildControls) != 0) {
        // Taken before the controls go, since ClearOptionControls moves the focus to the page. The
        // mark holds a name and item number, not a pointer, so it can find the newly built
        // control.
        const FocusMark mark = focusMark();
        ClearOptionControls();
        BuildOptionControls();
        restoreFocus(mark);
    }
    if ((flags & GlobalInfluence::FullRebuild) != 0)
        doc_->RefreshViews(true);
    else if ((flags & GlobalInfluence::RefreshViews) != 0)
        doc_->RefreshViews(false);
    // Building controls and refreshing views may leave the reader in another section.
    makeInstanceCurrent();
    update();
}

void CSettingsPage::RequestRebuildPages() {
    sheet_.requestRebuildPages();
}

void CSettingsPage::RequestRebuildOptionControls() {
    // After the event of the control that asks, which the rebuild deletes.
    QTimer::singleShot(0, this, [this] { sheet_.rebuildOptionControls(*this); });
}

// --- activation ---------------------------------------------------------------------------------

bool CSettingsPage::OnSetActive() {
    // A placeholder refuses to be shown. A page without a document may be shown, but gets no
    // controls.
    if (isPlaceholder())
        return false;
    if (doc_ == nullptr)
        return true;
    // The master area comes first: it settles instanceName_ and, on instance pages, sectionFound_,
    // both of which BuildOptionControls relies on, and it takes its place in the layout before the
    // options.
    if (isTransmissionTypePage())
        showDefinitionList();
    else
        showInstances();
    ClearOptionControls();
    BuildOptionControls();
    return true;
}

// Leaves the page without controls while it is not shown. instanceName_ is kept, and showInstances
// hands it to CollectInstances at the next activation.
void CSettingsPage::OnKillActive() {
    ClearOptionControls();
    removeMasterArea();
    // ClearOptionControls reset the layout with the master combo still in it; now that the combo
    // is gone too, the layout starts from nothing.
    layout_.Reset(false);
}

// Lists the definitions of the product directory and finds the one that fits the document, loading
// it if need be, before the master combo is built from the list.
void CSettingsPage::showDefinitionList() {
    choices_ = ListDefinitionFiles(doc_->productDirectory());
    // Cut before matching, so that match.entry, the combo's rows and the index chooseDefinition
    // receives all refer to the same list.
    if (choices_.size() > static_cast<std::size_t>(MaxListedDefinitions))
        choices_.resize(static_cast<std::size_t>(MaxListedDefinitions));
    TypeMatch match = MatchTransmissionType(choices_, *doc_);
    // The rebuild inside this block shows this page again and so enters this method a second time.
    // loadingDefinition_ makes that inner run skip the load; without it, a match that still asked
    // for loading would recurse.
    if (match.entry >= 0 && match.load && !loadingDefinition_) {
        // A calibration of this transmission type made with another definition: the listed
        // one takes over (once; the rebuild shows this page again).
        loadingDefinition_ = true;
        const DefinitionChoice choice = choices_[static_cast<std::size_t>(match.entry)];
        if (LoadChosenDefinition(*doc_, choice)) {
            instanceName_ = choice.logicalName;
            sheet_.RebuildPages();
        }
        loadingDefinition_ = false;
        // The inner run has filled choices_ again and the load has changed the document, so the
        // earlier match no longer holds.
        match = MatchTransmissionType(choices_, *doc_);
    }
    // An entry that still needs loading is not the definition in use: the name stays empty and the
    // combo below gets -1, which shows no selection.
    instanceName_ = match.entry >= 0 && !match.load
                        ? choices_[static_cast<std::size_t>(match.entry)].logicalName
                        : std::string();
    const std::string label = TransmissionTypeLabel(*doc_, spec_.title);
    std::vector<std::string> entries;
    for (const DefinitionChoice& choice : choices_)
        entries.push_back(choice.transmissionType);
    // buildMasterArea reads the help text, description and picture from the section the reader is
    // on.
    makeInstanceCurrent();
    buildMasterArea(label, entries, match.load ? -1 : match.entry, GlobalInfluence::FullRebuild,
                    false);
}

// Finds the instances of the page's section that can be offered, and shows a master combo if the
// result calls for one.
void CSettingsPage::showInstances() {
    instances_ = CollectInstances(*doc_, spec_.sectionHeader, spec_.title, instanceName_);
    // Without an offered instance the section last found stays current: the first one with
    // the header when it has no names, none when conditions left every instance out.
    sectionFound_ = !instances_.offered.empty() || !doc_->definition().readerPosition().sectionLost;
    if (!instances_.masterCombo()) {
        removeMasterArea();
        // With an old name left here, makeInstanceCurrent would go on looking for an instance that
        // is no longer offered.
        if (instances_.offered.empty())
            instanceName_.clear();
        return;
    }
    // Row i of the combo is instances_.offered[i]; chooseInstance turns the row back into an
    // instance by this order.
    std::vector<std::string> entries;
    for (const SectionInstance& instance : instances_.offered)
        entries.push_back(instance.displayName);
    makeInstanceCurrent();
    buildMasterArea(instances_.comboTitle, entries, instances_.selected,
                    instances_.globalInfluence.value_or(0), false);
}

void CSettingsPage::chooseDefinition(int entry) {
    if (entry < 0 || entry >= static_cast<int>(choices_.size()))
        return;
    const DefinitionChoice choice = choices_[static_cast<std::size_t>(entry)];
    // On failure instanceName_ and the option controls stay as they were; just the combo's
    // selection is put back.
    if (!LoadChosenDefinition(*doc_, choice)) {
        // The file went away since it was listed: show the loaded definition again.
        if (CDynamicComboBox* master = masterCombo())
            master->setCurrentIndex(MatchTransmissionType(choices_, *doc_).entry);
        return;
    }
    instanceName_ = choice.logicalName;
    // These controls still show the previous definition. They are retired before the rebuild moves
    // the focus, so an edit box with unfinished text commits nothing to the new definition.
    ClearOptionControls();
    // Page 0 is shown again by the rebuild: the list, the details and the controls of the
    // new definition.
    sheet_.RebuildPages();
}

// Records the chosen instance in the document, then builds the master area and the options anew. A
// row outside the offered instances, such as -1, changes nothing.
void CSettingsPage::chooseInstance(int entry) {
    if (entry < 0 || entry >= static_cast<int>(instances_.offered.size()))
        return;
    instanceName_ = instances_.offered[static_cast<std::size_t>(entry)].logicalName;
    ChooseInstance(*doc_, spec_.sectionHeader, instanceName_);
    doc_->RefreshViews(false);
    doc_->SetModifiedFlag(true);
    // The instances are not collected again here, so the selection is carried over by hand.
    instances_.selected = entry;
    std::vector<std::string> entries;
    for (const SectionInstance& instance : instances_.offered)
        entries.push_back(instance.displayName);
    // The view refresh may have moved the reader, and buildMasterArea reads the new instance's
    // details from it. The combo is replaced along with its description and picture, so the last
    // argument gives the new one the focus.
    makeInstanceCurrent();
    buildMasterArea(instances_.comboTitle, entries, entry, instances_.globalInfluence.value_or(0),
                    true);
    ClearOptionControls();
    BuildOptionControls();
}

// --- the master combo ---------------------------------------------------------------------------

CDynamicComboBox* CSettingsPage::masterCombo() const {
    return masterIndex_ >= 0 ? combos_[static_cast<std::size_t>(masterIndex_)] : nullptr;
}

// Does nothing without a master combo. Otherwise it takes the combo from the list, hides its
// description and picture, which retire does not handle, and retires the combo with its label.
void CSettingsPage::removeMasterArea() {
    CDynamicComboBox* master = masterCombo();
    if (master == nullptr)
        return;
    combos_.erase(combos_.begin() + masterIndex_);
    masterIndex_ = -1;
    for (QWidget* owned : {master->descriptionArea(), master->pictureArea()})
        if (owned != nullptr)
            owned->hide();
    retire(master, master->label());
    description_ = nullptr;
    picture_ = nullptr;
    // The option combos have moved down one place: the one at index 1 is now at 0.
    // OnOptionComboChanged looks combos up by this number, so it has to follow.
    for (std::size_t i = 0; i < combos_.size(); ++i)
        combos_[i]->model().index = static_cast<int>(i);
}

// Replaces the master combo together with its label, description and picture. The reader must be
// on the instance's section when this is called, because ReadInstanceDetails gets nothing but the
// document.
void CSettingsPage::buildMasterArea(const std::string& label,
                                    const std::vector<std::string>& entries, int selected,
                                    int globalInfluence, bool focus) {
    removeMasterArea();
    layout_.Reset(false);
    const SettingsLayout::MasterArea area = layout_.PlaceMasterCombo();
    const InstanceDetails details = ReadInstanceDetails(*doc_);

    auto* combo = new CDynamicComboBox(this, this);
    combo->setObjectName(QStringLiteral("MasterCombo"));
    combo->model().logicalName = instanceName_;
    combo->model().master = true;
    combo->model().label = label;
    combo->model().globalInfluence = globalInfluence;
    combo->setLabel(createLabel(label, area.label));
    for (const std::string& entry : entries)
        combo->addItem(QString::fromStdString(entry));
    // Qt selects the first row when items are added to an empty combo box, so -1 has to be set
    // explicitly to show no choice.
    combo->setCurrentIndex(selected);
    combo->setGeometry(scale().map(comboField(area.combo)));
    // The instance's own help text goes before the page's.
    combo->help().setHelpText(QString::fromStdString(details.helpText.value_or(spec_.helpText)));
    // Lets the drop-down list be wider than the closed field, so that long entries can be read.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0));

    description_ = new QLabel(QString::fromStdString(details.description), this);
    // Shows the definition's text literally, even where it looks like markup.
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description_->setGeometry(scale().map(area.description));
    description_->show();
    combo->setDescriptionArea(description_);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Picture"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setGeometry(scale().map(area.picture));
    QPixmap pixmap;
    // With no path, or a file that cannot be loaded, the label is kept but hidden. controlWidgets
    // leaves hidden widgets out, so it does not count towards the page size.
    if (details.picturePath && pixmap.load(QString::fromStdString(*details.picturePath))) {
        picture_->setPixmap(pixmap);
        picture_->show();
    } else {
        picture_->hide();
    }
    combo->setPictureArea(picture_);

    // The master goes to the front because ClearOptionControls keeps exactly the first entry when
    // it shortens the list. Option combos already there move up, 0 and 1 becoming 1 and 2, and are
    // renumbered below.
    combos_.insert(combos_.begin(), combo);
    masterIndex_ = 0;
    for (std::size_t i = 0; i < combos_.size(); ++i)
        combos_[i]->model().index = static_cast<int>(i);
    combo->show();
    if (focus)
        combo->setFocus(Qt::OtherFocusReason);
    updatePageSize();
}

// --- option controls ----------------------------------------------------------------------------

void CSettingsPage::ClearOptionControls() {
    // All edit boxes get the filter before the focus moves. The setFocus below sends a focus-out
    // to the box being edited, which would otherwise commit its text.
    for (CDynamicEdit* edit : edits_)
        edit->installEventFilter(retiredFilter_);
    // Nothing of the page keeps the focus while its controls go, so that it does not wander
    // through them.
    QWidget* focus = QApplication::focusWidget();
    // Focus on the master combo or outside this page is left alone.
    if (focus != nullptr && focus != this && isAncestorOf(focus) && focus != masterCombo())
        setFocus(Qt::OtherFocusReason);
    for (CDynamicEdit* edit : edits_)
        retire(edit, edit->label());
    for (CDynamicText* text : texts_)
        retire(text, text->label());
    for (CDynamicButton* button : buttons_)
        retire(button);
    for (std::size_t i = 0; i < combos_.size(); ++i)
        if (static_cast<int>(i) != masterIndex_)
            retire(combos_[i], combos_[i]->label());
    // A QButtonGroup is no widget and does not own its buttons, so it is deleted separately from
    // them.
    for (RadioGroup& group : radioGroups_)
        group.group->deleteLater();
    edits_.clear();
    texts_.clear();
    buttons_.clear();
    radioGroups_.clear();
    // Keeps the master combo at index 0, if there is one, and drops the retired option combos.
    combos_.resize(masterIndex_ >= 0 ? 1 : 0);
    // With a master combo the layout goes on from the room it takes.
    layout_.Reset(masterIndex_ >= 0);
}

// Walks the section's "UserOption" blocks in order and appends a control for each one its
// conditions allow. The lists must have been emptied by ClearOptionControls, or the controls would
// be there twice.
void CSettingsPage::BuildOptionControls() {
    if (doc_ == nullptr || !sectionFound_ || !makeInstanceCurrent())
        return;
    DefinitionText& definition = doc_->definition();
    std::string header;
    for (bool more = definition.FindBlock("UserOption", header); more;
         more = definition.FindBlock("UserOption", header, true)) {
        // Building a control may read other sections (a view refresh); the walk goes on
        // from this block.
        const DefinitionText::ReaderPosition position = definition.readerPosition();
        const OptionBlock block = ReadOptionBlock(definition, header);
        if (ConditionsAllow(*doc_, BlockScope)) {
            // Space is added inside the condition, so an option that is left out leaves no gap.
            layout_.AddSpace(block.xPosition, block.ySpace);
            createOption(block);
        }
        definition.setReaderPosition(position);
    }
    fitControls();
}

void CSettingsPage::createOption(const OptionBlock& block) {
    switch (block.kind) {
    case OptionKind::ComboBox:
        createComboBox(block);
        break;
    case OptionKind::CheckBox:
        createCheckBox(block);
        break;
    case OptionKind::PushButton:
        createPushButton(block);
        break;
    case OptionKind::RadioButton:
        createRadioGroup(block);
        break;
    case OptionKind::EditBox:
        createEditBox(block);
        break;
    case OptionKind::TextBox:
        createTextBox(block);
        break;
    // Such a block gets no control, though its space has already been added.
    case OptionKind::Other:
        break;
    }
}

// The caller hands the label to its control with setLabel; ClearOptionControls reaches it again
// through label().
QLabel* CSettingsPage::createLabel(const std::string& text, const SettingsRect& rect) {
    auto* label = new CDynamicStatic(shown(text), this);
    label->setGeometry(scale().map(rect));
    label->show();
    return label;
}

void CSettingsPage::createComboBox(const OptionBlock& block) {
    const SettingsLayout::Labelled rects = layout_.PlaceComboBox(block.xPosition);
    auto* combo = new CDynamicComboBox(this, this);
    combo->model().logicalName = block.logicalName;
    combo->model().label = block.displayName;
    combo->model().index = static_cast<int>(combos_.size());
    std::int32_t influence = 0;
    // Read while the reader is still on this option's block. An option without the entry gets 0,
    // no influence.
    doc_->definition().ReadEntryInt("GlobalInfluence", influence, BlockScope, 0);
    combo->model().globalInfluence = influence;
    combo->setLabel(createLabel(block.displayName, rects.label));
    for (const std::string& text : block.listTexts)
        combo->addItem(QString::fromStdString(text));
    int state = DetermineOptionState(*doc_, spec_.sectionHeader, block.logicalName);
    // With three texts, states 0 to 2 are rows; -1 or 3 falls back to row 0, and that 0 is also
    // the state applied below.
    if (state < 0 || state >= combo->count())
        state = 0;
    combo->setCurrentIndex(state);
    // Applied on building, not just on a change, so that showing the page is enough for the
    // option's state to take effect.
    ApplyOptionState(*doc_, state);
    combo->help().setHelpText(QString::fromStdString(block.helpText));
    combo->setGeometry(scale().map(comboField(rects.control)));
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0));
    combos_.push_back(combo);
    combo->show();
}

void CSettingsPage::createCheckBox(const OptionBlock& block) {
    const SettingsRect rect = layout_.PlaceCheckBox(block.xPosition);
    auto* box = new CDynamicButton(shown(block.displayName), CheckBox, this, this);
    box->model().logicalName = block.logicalName;
    box->model().index = static_cast<int>(buttons_.size());
    buttons_.push_back(box);
    box->Bind(CheckBox, doc_);
    int state = DetermineOptionState(*doc_, spec_.sectionHeader, block.logicalName);
    // Any other number, such as 2 or -1, shows the box unchecked and is applied as 0.
    if (state != 0 && state != 1)
        state = 0;
    box->setChecked(state == 1);
    ApplyOptionState(*doc_, state);
    box->help().setHelpText(QString::fromStdString(block.helpText));
    box->setGeometry(scale().map(rect));
    box->show();
}

void CSettingsPage::createPushButton(const OptionBlock& block) {
    const SettingsRect rect = layout_.PlacePushButton(block.xPosition);
    auto* button = new CDynamicButton(shown(block.displayName), PushButton, this, this);
    button->model().logicalName = block.logicalName;
    button->model().index = static_cast<int>(buttons_.size());
    buttons_.push_back(button);
    // Its target must be an edit box created before it.
    button->Bind(PushButton, doc_);
    button->help().setHelpText(QString::fromStdString(block.helpText));
    button->setGeometry(scale().map(rect));
    button->show();
}

// Makes one button per item text and a frame around them, all under the same logical name;
// stateIndex tells the items apart.
void CSettingsPage::createRadioGroup(const OptionBlock& block) {
    const int state = DetermineOptionState(*doc_, spec_.sectionHeader, block.logicalName);
    const int items = static_cast<int>(block.itemTexts.size());
    const SettingsLayout::RadioGroup rects = layout_.PlaceRadioGroup(block.xPosition, items);
    RadioGroup group;
    group.group = new QButtonGroup(this);
    group.group->setExclusive(true);
    group.logicalName = block.logicalName;
    // A negative state selects item 0.
    const int wanted = std::max(state, 0);
    std::vector<CDynamicButton*> created;
    for (int i = 0; i < items; ++i) {
        auto* item = new CDynamicButton(QString::fromStdString(block.itemTexts[std::size_t(i)]),
                                        RadioItem, this, this);
        item->model().logicalName = block.logicalName;
        item->model().stateIndex = i;
        item->model().index = static_cast<int>(buttons_.size());
        buttons_.push_back(item);
        item->Bind(RadioItem, doc_);
        group.group->addButton(item, i);
        if (i == wanted) {
            item->setChecked(true);
            group.checkedItem = i;
        }
        item->help().setHelpText(QString::fromStdString(block.helpText));
        item->setGeometry(scale().map(rects.items[std::size_t(i)]));
        item->show();
        created.push_back(item);
    }
    // Reached when the state is beyond the items: with three items and state 5 the loop checks
    // none, so the first one is checked.
    if (group.checkedItem < 0 && !created.empty()) {
        created.front()->setChecked(true);
        group.checkedItem = 0;
    }
    auto* box = new CDynamicButton(shown(block.displayName), GroupBox, this, this);
    box->model().logicalName = block.logicalName;
    box->model().index = static_cast<int>(buttons_.size());
    buttons_.push_back(box);
    box->Bind(GroupBox, doc_);
    box->help().setHelpText(QString::fromStdString(block.helpText));
    box->setGeometry(scale().map(rects.group));
    box->show();
    // The frame is created after its items and would lie on top of them, taking their clicks, if
    // it were not moved to the back.
    box->lower();
    // Stored by value, so checkedItem must be final by now. Until this line radioGroupOf finds no
    // group for the new items.
    radioGroups_.push_back(group);
    ApplyOptionState(*doc_, state); // the state as determined, also one without item
}

void CSettingsPage::createEditBox(const OptionBlock& block) {
    const SettingsLayout::Labelled rects = layout_.PlaceEditBox(block.xPosition);
    auto* edit = new CDynamicEdit(this, this);
    edit->model().logicalName = block.logicalName;
    edit->model().label = block.displayName;
    edit->model().index = static_cast<int>(edits_.size());
    edit->setLabel(createLabel(block.displayName, rects.label));
    edit->help().setHelpText(QString::fromStdString(block.helpText));
    edit->setGeometry(scale().map(rects.control));
    // Listed before Bind, so FindEditByLogicalName can already find this box while it is being
    // bound.
    edits_.push_back(edit);
    edit->Bind(*doc_);
    // With the cursor at the front, a text wider than the box shows its beginning.
    edit->setCursorPosition(0);
    edit->show();
}

void CSettingsPage::createTextBox(const OptionBlock& block) {
    const SettingsLayout::Labelled rects = layout_.PlaceTextBox(block.xPosition);
    auto* text = new CDynamicText(this, this);
    text->model().logicalName = block.logicalName;
    text->model().label = block.displayName;
    text->model().index = static_cast<int>(texts_.size());
    text->setLabel(createLabel(block.displayName, rects.label));
    text->help().setHelpText(QString::fromStdString(block.helpText));
    text->setGeometry(scale().map(rects.control));
    texts_.push_back(text);
    text->Bind(*doc_);
    text->show();
}

// Gives null for a button outside any group. The pointer is into radioGroups_ and is lost when
// that list changes.
CSettingsPage::RadioGroup* CSettingsPage::radioGroupOf(const CDynamicButton* button) {
    for (RadioGroup& group : radioGroups_)
        if (group.group->buttons().contains(const_cast<CDynamicButton*>(button)))
            return &group;
    return nullptr;
}

// --- what the page shows ------------------------------------------------------------------------

QList<QWidget*> CSettingsPage::controlWidgets() const {
    QList<QWidget*> widgets;
    const auto add = [&widgets](QWidget* w) {
        // isHidden() rather than isVisible(): controls on a page that is not yet on screen are not
        // visible, but must count for fitting and page size.
        if (w != nullptr && !w->isHidden())
            widgets << w;
    };
    for (CDynamicComboBox* combo : combos_) {
        add(combo);
        add(combo->label());
        add(combo->descriptionArea());
        add(combo->pictureArea());
    }
    for (CDynamicButton* button : buttons_)
        add(button);
    for (CDynamicEdit* edit : edits_) {
        add(edit);
        add(edit->label());
    }
    for (CDynamicText* text : texts_) {
        add(text);
        add(text->label());
    }
    return widgets;
}

QWidget* CSettingsPage::FindControl(const std::string& logicalName) const {
    // An empty name stands for the master combo. Below, the master is skipped, because its model
    // carries an instance name, which could equal an option's.
    if (logicalName.empty())
        return masterCombo();
    for (std::size_t i = 0; i < combos_.size(); ++i)
        if (static_cast<int>(i) != masterIndex_ && combos_[i]->model().logicalName == logicalName)
            return combos_[i];
    for (CDynamicEdit* edit : edits_)
        if (edit->model().logicalName == logicalName)
            return edit;
    for (CDynamicText* text : texts_)
        if (text->model().logicalName == logicalName)
            return text;
    CDynamicButton* firstItem = nullptr;
    for (CDynamicButton* button : buttons_) {
        if (button->model().logicalName != logicalName || button->kind() == GroupBox)
            continue;
        // Check boxes and push buttons are returned at once, radio items when checked. With items
        // 0 to 2 and 1 checked this gives item 1; with none checked the loop ends and the first
        // item is returned.
        if (button->kind() != RadioItem || button->isChecked())
            return button;
        if (firstItem == nullptr)
            firstItem = button;
    }
    return firstItem;
}

// Describes the focused control so that it can be found after a rebuild. The mark stays invalid
// when the focus is on none of this page's controls, and restoreFocus then does nothing.
CSettingsPage::FocusMark CSettingsPage::focusMark() const {
    const QWidget* focus = QApplication::focusWidget();
    FocusMark mark;
    if (focus == nullptr)
        return mark;
    if (focus == masterCombo()) {
        mark.master = mark.valid = true;
        return mark;
    }
    for (CDynamicButton* button : buttons_)
        if (button == focus) {
            mark = {button->model().logicalName, button->model().stateIndex, false, true};
            return mark;
        }
    for (QWidget* w : controlWidgets()) {
        if (w != focus)
            continue;
        if (auto* edit = qobject_cast<CDynamicEdit*>(w))
            mark = {edit->model().logicalName, -1, false, true};
        else if (auto* text = qobject_cast<CDynamicText*>(w))
            mark = {text->model().logicalName, -1, false, true};
        else if (auto* combo = qobject_cast<CDynamicComboBox*>(w))
            mark = {combo->model().logicalName, -1, false, true};
    }
    return mark;
}

void CSettingsPage::restoreFocus(const FocusMark& mark) {
    if (!mark.valid)
        return;
    QWidget* target = mark.master ? masterCombo() : nullptr;
    // A radio item is looked up by its number as well, so the focus returns to the very item that
    // had it, checked or not. If the option has gone, no target is found and the focus stays where
    // it is.
    if (!mark.master && mark.stateIndex >= 0) {
        for (CDynamicButton* button : buttons_)
            if (button->model().logicalName == mark.logicalName &&
                button->model().stateIndex == mark.stateIndex)
                target = button;
    } else if (!mark.master) {
        target = FindControl(mark.logicalName);
    }
    if (target != nullptr)
        target->setFocus(Qt::OtherFocusReason);
}

// --- fitting ------------------------------------------------------------------------------------

void CSettingsPage::fitControls() {
    // Widens labels and buttons whose text needs more room than the layout gave them, up to the
    // next control on the same height. Just widths change, while the limits come from left edges
    // and group frames, so the order of the widgets does not matter.
    const QList<QWidget*> widgets = controlWidgets();
    const int pageRight = scale().mapX(FullWidthEnd);
    const int gap = scale().mapX(FitGap);
    for (QWidget* w : widgets) {
        int needed = 0;
        int limit = pageRight;
        if (auto* label = qobject_cast<CDynamicStatic*>(w)) {
            needed = label->fontMetrics().horizontalAdvance(label->text()) + LabelTextPadding;
        } else if (auto* button = qobject_cast<CDynamicButton*>(w);
                   button != nullptr && button->kind() != GroupBox) {
            needed = button->sizeHint().width();
        } else {
            continue;
        }
        if (needed <= w->width())
            continue;
        const QRect r = w->geometry();
        for (QWidget* other : widgets) {
            const QRect o = other->geometry();
            // Controls entirely above or below do not limit the width.
            if (other == w || o.top() > r.bottom() || o.bottom() < r.top())
                continue;
            auto* box = qobject_cast<CDynamicButton*>(other);
            if (box != nullptr && box->kind() == GroupBox && o.contains(r)) {
                limit = std::min(limit, o.right() - gap); // inside its group's frame
                continue;
            }
            if (o.left() > r.left())
                limit = std::min(limit, o.left() - gap);
        }
        // A label at left 10, 80 wide and needing 120, with a neighbour at 110 and a gap of 5, has
        // its limit at 105 and grows to 95. With the neighbour at 85 there would be room for 70,
        // so the label keeps its 80.
        const int width = std::min(needed, limit - r.left());
        if (width > w->width())
            w->resize(width, w->height());
    }
    updatePageSize();
}

// Starts from the design size each time, so the minimum shrinks again when controls have gone.
// With a design size of 400 by 300, margins of 10 and a control whose right edge is 420 and bottom
// 200, the result is 430 by 300.
void CSettingsPage::updatePageSize() {
    QSize size = scale().pageSize();
    const int margin = scale().mapX(10);
    for (QWidget* w : controlWidgets())
        size = size.expandedTo(
            QSize(w->geometry().right() + margin, w->geometry().bottom() + scale().mapY(10)));
    setMinimumSize(size);
}
