// The settings sheets as widgets, offscreen: the System Settings sheet and the Initial Setup
// wizard on the generic definition and on the sample definitions, the Transmission Type page,
// section instances, option states, the layout, the controls' keys and actions on a page,
// finding settings, help, and every change as one undo step.

#include "base/inifile.h"
#include "controls/controlhelp.h"
#include "controls/dynamicbutton.h"
#include "controls/dynamiccombobox.h"
#include "controls/dynamicedit.h"
#include "controls/dynamictext.h"
#include "document/gdxdoc.h"
#include "settings/dynamicpropertysheet.h"
#include "settings/settingspage.h"
#include "settings/settingssheets.h"
#include "settings/settingstexts.h"
#include "shell/documentundo.h"
#include "support/controlfakes.h"
#include "support/recordingnotifier.h"
#include "support/testdefinition.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

QString outputPath(const QString& name) {
    const QString dir = QDir(QStringLiteral(TORQUILL_APP_DIR "/../test-output/ui")).absolutePath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

const char* Variables = R"(Level I8 1:0 Def:7
Flags I8 1:1 Def:0
Teeth I8 1:2 Def:40
Big I8 1:3 Def:200
Gear I8 1:4 Def:0
)";

// The layout example of a page without master combo, the state edge cases, and the controls'
// own keys and actions.
const char* Pages = R"([ApplicationID]
LogicalName Fixture
TransmissionType Fixture Box
ProdName Test
[ConfigurationDialog]
Tab0 ApplicationID
Text0 Transmission
Tab1 Example
Text1 Example
Tab2 States
Text2 States
Tab3 Controls
Text3 Controls
[Example]
LogicalName Example
DisplayName Example
UserOption ComboBox {
LogicalName C
DisplayName Combo:
xPosition 0
ListTxt0 A
ListTxt1 B
}
UserOption EditBox {
LogicalName E
DisplayName Edit:
xPosition 2
StoreFormula I@Teeth = x
MinValue 0
MaxValue 100
}
UserOption CheckBox {
LogicalName K
DisplayName Check
xPosition 0
ySpace 10
}
UserOption RadioButton {
LogicalName R
DisplayName Radio
xPosition 1
TxtState0 One
TxtState1 Two
}
UserOption TextBox {
LogicalName T
DisplayName Notes:
xPosition 4
}
[States]
LogicalName States
DisplayName States
UserOption ComboBox {
LogicalName Firmness
DisplayName Firmness:
DefState 7
ListTxt0 Soft
ListTxt1 Normal
ListTxt2 Firm
ListTxt3 Firmest
BitValState0 @Level I:0
BitValState1 @Level I:3
BitValState2 @Level I:5
BitValState3 @Level I:9
}
UserOption CheckBox {
LogicalName Tap
DisplayName Tap shifting
BitValState0 @Flags M:0x02 I:0x00
BitValState1 @Flags M:0x02 I:0x02
}
UserOption RadioButton {
LogicalName Gear
DisplayName Lowest gear
xPosition 1
TxtState0 2nd
TxtState1 3rd
TxtState2 4th
BitValState5 @Gear I:55
}
[Controls]
LogicalName Controls
DisplayName Controls
UserOption PushButton {
LogicalName Late
DisplayName Late target
TargetLName Step
ActionFormula %.1f = 1
}
UserOption EditBox {
LogicalName Clamp
DisplayName Clamped:
StoreFormula I@Big = x
MinValue 0
MaxValue 100
}
UserOption EditBox {
LogicalName Step
DisplayName Step:
xPosition 2
DisplayFormula %.1f = x
MinValue 0
MaxValue 50
DeltaIncrement 0.5
DefValue 7
}
UserOption PushButton {
LogicalName NoEquals
DisplayName No equals
TargetLName Step
ActionFormula 12
}
UserOption PushButton {
LogicalName Manual
DisplayName Manual
xPosition 2
Execute MANUAL.RTF
}
UserOption PushButton {
LogicalName Tour
DisplayName Tour
Execute Help_Simulator.rtf
}
)";

// The generic calibration of the simulator's product directory (PID205/1 of the sample data),
// or a page fixture, with the seams of a sheet recording.
struct Sheets {
    explicit Sheets(bool fixture = false)
        : settings(dir.filePath(QStringLiteral("T.INI")).toStdString()) {
        settings.writeInt("HardwareProfile", "DeviceType", 205);
        settings.writeInt("HardwareProfile", "FirmwareVersion", 1);
        doc = std::make_unique<CGDXDoc>(notifier, settings, TORQUILL_APP_DIR);
        undo = std::make_unique<DocumentUndo>(*doc);
        sink = std::make_unique<SettingsUndoSink>(*undo);
        if (fixture) {
            doc->definition().LoadDefinitionContent(testDefinition(Variables, {}, Pages));
            doc->ReadApplicationID();
            doc->ParseDeclarations(1);
        }
        doc->SetModifiedFlag(false);
    }
    std::unique_ptr<CDynamicPropertySheet> open(SheetMode mode) {
        auto sheet = std::make_unique<CDynamicPropertySheet>(
            mode,
            SettingsContext{doc.get(), undo.get(), &notifier, {sink.get(), &help, &programs}});
        QObject::connect(undo.get(), &DocumentUndo::changeApplied, sheet.get(),
                         [s = sheet.get()] { s->Refresh(); });
        if (!sheet->BuildPages(doc.get()))
            return nullptr;
        sheet->show();
        return sheet;
    }
    std::uint32_t value(const std::string& name) const {
        for (const VariableEntry& row : doc->variables().rows())
            if (row.name == name)
                return row.value;
        return 0xFFFFFFFF;
    }

    QTemporaryDir dir;
    RecordingNotifier notifier;
    IniFile settings;
    std::unique_ptr<CGDXDoc> doc;
    std::unique_ptr<DocumentUndo> undo;
    std::unique_ptr<SettingsUndoSink> sink;
    RecordingHelpViewer help;
    FakeProgramStarter programs;
};

// The user picks entry `index` of a combo box.
void choose(CDynamicComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

template <class T> T* control(CSettingsPage* page, const char* name) {
    return qobject_cast<T*>(page->FindControl(name));
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void genericCalibrationOffersTheTransmissionTypeAndTwoBlankTabs();
    void wizardWithoutQuickTuneGrowsItsPagesWhenATypeIsChosen();
    void instancesShowTheirPictureAndDescription();
    void examplePageLayout();
    void optionStatesFallBackAndBitsWin();
    void controlsOfAPageTakeTheirKeysAndActions();
    void findShowsTheSettingsPageWithTheControlFocused();
    void helpOnTheSheetAndOnAControl();
};

void SettingsTest::genericCalibrationOffersTheTransmissionTypeAndTwoBlankTabs() {
    Sheets s;
    auto sheet = s.open(SheetMode::SystemSettings);
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("System Settings"));
    QCOMPARE(sheet->pageCount(), 3);
    QTabWidget* tabs = sheet->tabs();
    QCOMPARE(tabs->tabText(0), QStringLiteral("Transmission Type"));
    QCOMPARE(tabs->tabText(1), QString(70, QLatin1Char(' ')));
    QVERIFY(!tabs->isTabEnabled(1) && !tabs->isTabEnabled(2));
    QVERIFY(!sheet->SetActivePage(2));
    QCOMPARE(sheet->activeIndex(), 0);

    CSettingsPage* type = sheet->page(0);
    CDynamicComboBox* list = type->masterCombo();
    QVERIFY(list != nullptr);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("Transmission Simulator"));
    QCOMPARE(list->currentIndex(), -1); // no definition loaded
    QCOMPARE(qobject_cast<QLabel*>(list->label())->text(),
             QStringLiteral("Choose Transmission Type:"));
    QVERIFY(type->pictureArea()->isHidden());

    // Choosing the simulator loads its definition with its "Def" values; page 0 stays, the
    // others are the definition's.
    choose(list, 0);
    QCOMPARE(s.doc->identity().logicalName, std::string("TransSim"));
    QCOMPARE(sheet->pageCount(), 7);
    QCOMPARE(sheet->page(0), type);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Transmission Type"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Vehicle"));
    QVERIFY(tabs->isTabEnabled(1));
    list = type->masterCombo();
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(qobject_cast<QLabel*>(list->label())->text(), QStringLiteral("Transmission model:"));
    QVERIFY(!type->pictureArea()->isHidden());
    QVERIFY(!type->pictureArea()->pixmap().isNull());
    QVERIFY(type->descriptionArea()->text().startsWith(QStringLiteral("Simulated five-speed")));
    auto* comment = control<CDynamicText>(type, "CalComment");
    QVERIFY(comment != nullptr);
    QCOMPARE(comment->toPlainText(),
             QStringLiteral("Demonstration calibration for the Transmission Simulator"));
    QVERIFY(s.doc->IsModified());
    QCOMPARE(s.undo->history().count(), 1);
    QCOMPARE(s.undo->history().undoName(), std::string("Choose Transmission Simulator"));

    // Undone, the sheet is the generic one again; redone, the simulator's.
    s.undo->history().undo();
    QCOMPARE(s.doc->identity().transmissionType, std::string("None"));
    QCOMPARE(sheet->pageCount(), 3);
    QCOMPARE(sheet->page(0)->masterCombo()->currentIndex(), -1);
    QVERIFY(!s.doc->IsModified());
    s.undo->history().redo();
    QCOMPARE(sheet->pageCount(), 7);
    QCOMPARE(sheet->page(0)->masterCombo()->currentIndex(), 0);
    QVERIFY(s.doc->IsModified());

    // A rebuild keeps page 0 with its controls and replaces the others.
    CSettingsPage* vehicle = sheet->page(2);
    sheet->RebuildPages();
    QCOMPARE(sheet->page(0), type);
    QVERIFY(sheet->page(2) != vehicle);
    QCOMPARE(sheet->pageCount(), 7);
}

void SettingsTest::wizardWithoutQuickTuneGrowsItsPagesWhenATypeIsChosen() {
    Sheets s;
    auto wizard = s.open(SheetMode::InitialSetup);
    QVERIFY(wizard != nullptr);
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Initial Setup"));
    QCOMPARE(wizard->pageCount(), 1);
    QVERIFY(wizard->backButton()->isHidden());
    QVERIFY(wizard->nextButton()->isHidden());
    QVERIFY(wizard->finishButton()->isHidden());
    QVERIFY(!wizard->cancelButton()->isHidden());

    choose(wizard->page(0)->masterCombo(), 0);
    QCOMPARE(wizard->pageCount(), 3); // [QuickTuneDialog]: Transmission, Simulation, Vehicle
    QVERIFY(wizard->nextButton()->isVisible() && wizard->nextButton()->isEnabled());
    QVERIFY(!wizard->backButton()->isEnabled());
    QVERIFY(wizard->finishButton()->isHidden());
    wizard->nextButton()->click();
    QCOMPARE(wizard->activeIndex(), 1);
    QVERIFY(wizard->backButton()->isEnabled() && wizard->nextButton()->isEnabled());
    wizard->nextButton()->click();
    QCOMPARE(wizard->activeIndex(), 2);
    QVERIFY(wizard->backButton()->isEnabled());
    QVERIFY(wizard->nextButton()->isHidden());
    QVERIFY(wizard->finishButton()->isVisible());
    wizard->backButton()->click();
    QCOMPARE(wizard->activeIndex(), 1);
    // The whole page in view, as on a screen larger than the offscreen one.
    const QSize missing =
        wizard->page(1)->minimumSize() - wizard->scrollArea(1)->viewport()->size();
    wizard->resize(wizard->size() + missing.expandedTo(QSize(0, 0)));
    QApplication::processEvents();
    QVERIFY(wizard->grab().save(outputPath(QStringLiteral("wizard.png"))));
}

void SettingsTest::instancesShowTheirPictureAndDescription() {
    Sheets s;
    auto sheet = s.open(SheetMode::SystemSettings);
    choose(sheet->page(0)->masterCombo(), 0);
    // SimConfig 0x13 (performance schedule on) offers the track cycle; DriveCycle 0 holds for
    // the city cycle.
    QVERIFY(sheet->SetActivePage(1));
    CSettingsPage* simulation = sheet->page(1);
    CDynamicComboBox* cycle = simulation->masterCombo();
    QVERIFY(cycle != nullptr);
    QCOMPARE(cycle->count(), 4);
    QCOMPARE(cycle->currentIndex(), 0);
    QCOMPARE(simulation->instanceName(), std::string("CityCycle"));
    QCOMPARE(qobject_cast<QLabel*>(cycle->label())->text(), QStringLiteral("Simulated drive:"));
    QVERIFY(!simulation->pictureArea()->isHidden());
    QVERIFY(control<CDynamicEdit>(simulation, "AmbientEdit") != nullptr);
    QVERIFY(control<CDynamicEdit>(simulation, "TrailerEdit") == nullptr);

    // Another cycle: its BitValFixed is written, its own options shown; one undo step.
    const int steps = s.undo->history().count();
    choose(cycle, 2);
    QCOMPARE(s.value("DriveCycle"), 2u);
    QCOMPARE(simulation->instanceName(), std::string("TowingCycle"));
    QVERIFY(control<CDynamicEdit>(simulation, "TrailerEdit") != nullptr);
    QVERIFY(simulation->descriptionArea()->text().startsWith(QStringLiteral("Heavy trailer")));
    QCOMPARE(s.undo->history().count(), steps + 1);
    s.undo->history().undo();
    QCOMPARE(s.value("DriveCycle"), 0u);
    QCOMPARE(sheet->activeIndex(), 1);
    QCOMPARE(sheet->page(1)->masterCombo()->currentIndex(), 0);
    QVERIFY(control<CDynamicEdit>(sheet->page(1), "TrailerEdit") == nullptr);
}

void SettingsTest::examplePageLayout() {
    Sheets s(true);
    auto sheet = s.open(SheetMode::SystemSettings);
    QVERIFY(sheet->SetActivePage(1));
    CSettingsPage* page = sheet->page(1);
    const SettingsScale& scale = sheet->scale();
    QVERIFY(scale.x >= 1.0 && scale.y >= 1.0);
    const auto at = [&](const char* name) { return page->FindControl(name)->geometry(); };
    QCOMPARE(at("C"), scale.map({10, 25, 340, 45}));
    QCOMPARE(at("E"), scale.map({175, 25, 315, 45}));
    QCOMPARE(at("K"), scale.map({10, 75, 340, 95}));
    QCOMPARE(at("R"), scale.map({365, 30, 665, 50})); // the checked item, "One"
    QCOMPARE(page->buttons().back()->geometry(), scale.map({350, 10, 680, 85})); // group box
    QCOMPARE(page->buttons()[2]->geometry(), scale.map({365, 55, 665, 75}));
    // The text box at xPosition 4 spans both columns, 130 high, and moves the right cursor.
    QCOMPARE(at("T"), scale.map({10, 120, 690, 250}));
    QCOMPARE(page->layout().leftY, 100);
    QCOMPARE(page->layout().rightY, 160);
}

void SettingsTest::optionStatesFallBackAndBitsWin() {
    Sheets s(true);
    std::int32_t stored = 1;
    s.doc->ExchangeOptionInt("[States]", "Tap", stored, OptionSet);
    stored = 5;
    s.doc->ExchangeOptionInt("[States]", "Gear", stored, OptionSet);
    auto sheet = s.open(SheetMode::SystemSettings);
    QVERIFY(sheet->SetActivePage(2));
    CSettingsPage* page = sheet->page(2);
    // DefState 7 of four entries, no state holding: entry 0, and its state written.
    QCOMPARE(control<CDynamicComboBox>(page, "Firmness")->currentIndex(), 0);
    QCOMPARE(s.value("Level"), 0u);
    // Stored 1 but only the state-0 bits hold: unchecked; the stored value stays.
    QVERIFY(!control<CDynamicButton>(page, "Tap")->isChecked());
    QCOMPARE(s.value("Flags"), 0u);
    std::string tap;
    QVERIFY(s.doc->ExchangeOptionText("[States]", "Tap", tap, OptionGet));
    QCOMPARE(tap, std::string("1"));
    // Radio state 5: the first item checked, the state-5 entry written.
    auto* gear = control<CDynamicButton>(page, "Gear");
    QCOMPARE(gear->model().stateIndex, 0);
    QVERIFY(gear->isChecked());
    QCOMPARE(s.value("Gear"), 55u);
    // Building wrote the calibration outside the undo history: modified, nothing to undo.
    QVERIFY(s.doc->IsModified());
    QCOMPARE(s.undo->history().count(), 0);

    // A click on the check box: its bits, its option value, one undo step.
    control<CDynamicButton>(page, "Tap")->click();
    QCOMPARE(s.value("Flags"), 2u);
    QCOMPARE(s.undo->history().count(), 1);
    QCOMPARE(s.undo->history().undoName(), std::string("Tick Tap shifting"));
    // A click on the checked radio item changes nothing; another item does.
    gear->click();
    QCOMPARE(s.undo->history().count(), 1);
    page->buttons()[2]->click(); // "3rd"
    QCOMPARE(s.undo->history().count(), 2);
    std::string gearState;
    s.doc->ExchangeOptionText("[States]", "Gear", gearState, OptionGet);
    QCOMPARE(gearState, std::string("1"));
    // Undo puts the earlier state back and the page shows it.
    s.undo->history().undo();
    s.undo->history().undo();
    QCOMPARE(s.value("Flags"), 0u);
    QVERIFY(!control<CDynamicButton>(sheet->page(2), "Tap")->isChecked());
    QCOMPARE(control<CDynamicButton>(sheet->page(2), "Gear")->model().stateIndex, 0);
}

void SettingsTest::controlsOfAPageTakeTheirKeysAndActions() {
    Sheets s(true);
    auto sheet = s.open(SheetMode::SystemSettings);
    QVERIFY(sheet->SetActivePage(3));
    CSettingsPage* page = sheet->page(3);
    // The edit box bound to a value above its MaxValue clamps it when the page is built.
    QCOMPARE(s.value("Big"), 100u);
    QCOMPARE(control<CDynamicEdit>(page, "Clamp")->text(), QStringLiteral("100.00"));

    auto* step = control<CDynamicEdit>(page, "Step");
    QCOMPARE(step->text(), QStringLiteral("7.0"));
    // Shift+Up with a repeat count of 2 and DeltaIncrement 0.5: +5.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier, QString(), false, 2);
    QApplication::sendEvent(step, &up);
    QCOMPARE(step->text(), QStringLiteral("12.0"));
    // Wheel deltas 60 + 60 are one step, -240 two steps down.
    const auto wheel = [step](int delta) {
        QWheelEvent event(QPointF(5, 5), step->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(step, &event);
    };
    wheel(60);
    QCOMPARE(step->text(), QStringLiteral("12.0"));
    wheel(60);
    QCOMPARE(step->text(), QStringLiteral("12.5"));
    wheel(-240);
    QCOMPARE(step->text(), QStringLiteral("11.5"));
    // The steps of one box are one undo step.
    QCOMPARE(s.undo->history().count(), 1);

    // An action formula without "=": the target gets an empty text and keeps its value.
    control<CDynamicButton>(page, "NoEquals")->click();
    QCOMPARE(step->text(), QStringLiteral("11.5"));
    // A target placed after its button is not found.
    control<CDynamicButton>(page, "Late")->click();
    QVERIFY(!s.notifier.messages.empty());
    QCOMPARE(s.notifier.messages.back().text, std::string(DynamicButtonModel::NoTargetText));
    QCOMPARE(s.notifier.messages.back().caption, std::string("Late target"));
    // Execute: ".RTF" in upper case is started as a program, ".rtf" shown as help.
    control<CDynamicButton>(page, "Manual")->click();
    QCOMPARE(s.programs.started.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(s.programs.started[0]).endsWith(QStringLiteral("/MANUAL.RTF")));
    QVERIFY(s.help.shown.empty());
    control<CDynamicButton>(page, "Tour")->click();
    QCOMPARE(s.help.shown.size(), std::size_t(1));
    QVERIFY(
        QString::fromStdString(s.help.shown[0]).endsWith(QStringLiteral("/Help_Simulator.rtf")));
}

void SettingsTest::findShowsTheSettingsPageWithTheControlFocused() {
    Sheets s;
    auto sheet = s.open(SheetMode::SystemSettings);
    choose(sheet->page(0)->masterCombo(), 0);
    sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
    QTest::keyClick(sheet.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(sheet->findField()->isVisible());
    QVERIFY(sheet->findField()->hasFocus());
    QTest::keyClicks(sheet->findField(), QStringLiteral("TEETH"));
    QCOMPARE(sheet->findStatus()->text(), QStringLiteral("2 settings found"));
    QTest::keyClick(sheet->findField(), Qt::Key_Return);
    QCOMPARE(sheet->activeIndex(), 2); // Vehicle
    QCOMPARE(QApplication::focusWidget(), sheet->page(2)->FindControl("OSSTeethEdit"));
    QVERIFY(sheet->findStatus()->text().startsWith(QStringLiteral("1 of 2: Vehicle - ")));
    // F3: the next one (the help text of the Calculate button names the teeth).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), sheet->page(2)->FindControl("CalcSpeedo"));
    // A word of no label or help text.
    sheet->ShowFind();
    QTest::keyClicks(sheet->findField(), QStringLiteral("zebra"));
    QVERIFY(!sheet->FindNext());
    QCOMPARE(sheet->findStatus()->text(), QStringLiteral("No setting found"));
    // Esc closes the find field, not the sheet.
    QTest::keyClick(sheet->findField(), Qt::Key_Escape);
    QVERIFY(sheet->isVisible());
    QVERIFY(!sheet->findField()->isVisible());
}

void SettingsTest::helpOnTheSheetAndOnAControl() {
    Sheets s(true);
    auto sheet = s.open(SheetMode::SystemSettings);
    QTest::keyClick(sheet->page(0), Qt::Key_F1);
    QVERIFY(!s.notifier.messages.empty());
    QCOMPARE(s.notifier.messages.back().text, std::string(SettingsText::SheetHelp));
    QCOMPARE(s.notifier.messages.back().caption, std::string());
    // The Transmission Type list carries the page's help text.
    const std::string* help = ControlHelpFilter::helpTextFor(sheet->page(0)->masterCombo());
    QVERIFY(help != nullptr);
    QCOMPARE(QString::fromStdString(*help),
             QString::fromLatin1(SettingsText::TransmissionTypeHelp));
}

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
