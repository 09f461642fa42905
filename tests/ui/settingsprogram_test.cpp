// The settings sheets in the whole program on the built-in virtual controller: a new user's
// road from File New through the Initial Setup wizard (or System Settings) to live values and
// a data log, undo and redo of settings changes with the view and the modified mark following,
// the View menu entries, and a screenshot of every System Settings page of each product, checked
// for clipped and overlapping controls. Screenshots go to <build>/test-output/ui/.

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "simulatedprogram.h"

#include "comm/xcu_monitor.h"
#include "controls/dynamicbutton.h"
#include "controls/dynamiccombobox.h"
#include "controls/dynamicedit.h"
#include "controls/dynamicstatic.h"
#include "controls/dynamictext.h"
#include "help/helpdialog.h"
#include "live/dashboard.h"
#include "live/dashboarddisplay.h"
#include "log/logformat.h"
#include "modalwatch.h"
#include "settings/dynamicpropertysheet.h"
#include "settings/settingspage.h"
#include "settings/settingssheets.h"
#include "settings/settingstexts.h"
#include "shell/historywindow.h"
#include "tuning/dynamicdialogbar.h"
#include "tuning/gdxview.h"
#include "viewer/datadisplay.h"
#include "viewer/dataviewermodel.h"

#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int ConnectMs = 5000;

void choose(CDynamicComboBox* combo, const QString& entry) {
    const int index = combo->findText(entry);
    combo->setCurrentIndex(index);
    combo->activated(index);
}

QString describe(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return QStringLiteral("label \"%1\"").arg(label->text().left(40));
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return QStringLiteral("button \"%1\"").arg(button->text());
    return QString::fromLatin1(w->metaObject()->className());
}

// What is wrong with the layout of the page shown: controls too small for their text, and
// controls overlapping each other (a group box and the items it frames aside).
QStringList layoutProblems(const CSettingsPage& page) {
    QStringList problems;
    const QList<QWidget*> widgets = page.controlWidgets();
    for (QWidget* w : widgets) {
        const QFontMetrics metrics = w->fontMetrics();
        bool clipped = false;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->wordWrap())
                clipped = label->heightForWidth(label->width()) > label->height();
            else if (label->pixmap().isNull())
                clipped = metrics.horizontalAdvance(label->text()) > label->width() ||
                          metrics.height() > label->height();
        } else if (const auto* button = qobject_cast<const CDynamicButton*>(w)) {
            if (button->kind() != GroupBox)
                clipped = button->sizeHint().width() > button->width() ||
                          button->sizeHint().height() > button->height();
        } else if (qobject_cast<const QComboBox*>(w) != nullptr ||
                   qobject_cast<const QLineEdit*>(w) != nullptr) {
            clipped = w->sizeHint().height() > w->height() ||
                      (qobject_cast<const QComboBox*>(w) != nullptr &&
                       w->sizeHint().width() > w->width());
        }
        if (clipped)
            problems << QStringLiteral("%1 clipped: %2x%3")
                            .arg(describe(w))
                            .arg(w->width())
                            .arg(w->height());
    }
    for (int i = 0; i < widgets.size(); ++i)
        for (int j = i + 1; j < widgets.size(); ++j) {
            const QRect a = widgets[i]->geometry();
            const QRect b = widgets[j]->geometry();
            if (!a.intersects(b))
                continue;
            const auto frames = [](const QWidget* group, const QRect& outer, const QRect& inner) {
                const auto* box = qobject_cast<const CDynamicButton*>(group);
                return box != nullptr && box->kind() == GroupBox && outer.contains(inner);
            };
            if (frames(widgets[i], a, b) || frames(widgets[j], b, a))
                continue;
            problems
                << QStringLiteral("%1 overlaps %2").arg(describe(widgets[i]), describe(widgets[j]));
        }
    return problems;
}

} // namespace

class SettingsProgramTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QDir::setCurrent(dir_.path()); // live data logs
    }
    void cleanup() {
        QVERIFY2(watch_.unexpected.isEmpty(), qPrintable(watch_.unexpected.join('\n')));
        watch_.unexpected.clear();
        watch_.seen.clear();
    }

    void newUserChoosesTheSimulatorAndRecordsALog();
    void fileNewOffersToCloseSystemSettingsWhichChoosesTheTypeToo();
    void editOptionAndTypeChangesUndoAndRedo();
    void wizardTakesUndoKeysAndCancelUndoesIt();
    void identificationOfNewFirmwareShowsEveryPage();
    void everyPageOfEveryProductLaidOutAndPictured_data();
    void everyPageOfEveryProductLaidOutAndPictured();

private:
    QTemporaryDir dir_;
    ModalWatch watch_;
};

void SettingsProgramTest::newUserChoosesTheSimulatorAndRecordsALog() {
    SimulatedProgram p(dir_.filePath(QStringLiteral("Torquill.INI")));
    CMainFrame& frame = *p.frame;
    CGDXDoc& doc = *p.doc;
    // The View menu's entries; Advanced Settings has nothing behind it.
    const MainFrameCommands& c = frame.commands();
    QVERIFY(c.viewMenu->actions().contains(c.setupWizard));
    QCOMPARE(c.systemSettings->text(), QStringLiteral("&Configure System Settings"));
    QCOMPARE(c.advancedSettings->text(), QStringLiteral("Configure &Advanced Settings"));
    QVERIFY(!c.advancedSettings->isEnabled());
    QCOMPARE(c.setupWizard->statusTip(), QStringLiteral("Show the initial setup wizard"));

    // File New: the generic calibration, then the wizard; the user picks the simulator and
    // steps through to Finish.
    QStringList titles;
    watch_.script([&titles](QWidget* w) {
        auto* wizard = qobject_cast<CDynamicPropertySheet*>(w);
        if (wizard == nullptr) {
            w->close();
            return;
        }
        titles << wizard->windowTitle() << QString::number(wizard->pageCount());
        choose(wizard->page(0)->masterCombo(), QStringLiteral("Transmission Simulator"));
        titles << QString::number(wizard->pageCount());
        while (wizard->nextButton()->isVisible())
            wizard->nextButton()->click();
        titles << wizard->activePage()->title();
        wizard->finishButton()->click();
    });
    frame.OnFileNew();
    QCOMPARE(titles, (QStringList{"Initial Setup", "1", "3", "Vehicle"}));
    QCOMPARE(doc.identity().definitionFileName, std::string("TransSim.def"));
    // The first choice after File New takes the definition's default values.
    QCOMPARE(doc.ResolveInteger("RevLimit").get(), 6000u);
    QCOMPARE(doc.identification().freshCalibration, std::uint16_t(0)); // the wizard closed
    QVERIFY(frame.isWindowModified());

    // The dashboard shows live values again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            DashboardDisplay* first = frame.dashboard()->display(0);
            return first != nullptr && first->isEnabled() &&
                   first->valueText() != QLatin1String(DashboardDisplay::InitialText);
        },
        2 * ConnectMs));
    // F5 records a log, F9 stops it, and it opens in the viewer.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QVERIFY(QTest::qWaitFor([&] { return c.startDataLog->isEnabled(); }, ConnectMs));
    QTest::keyClick(&frame, Qt::Key_F5);
    const QString log = QString::fromStdString(doc.sampler()->log_file_path());
    QVERIFY(!log.isEmpty());
    constexpr qint64 Records = 30;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return QFileInfo(log).size() >=
                   qint64(LogFormat::DataOffset + LogFormat::RecordSize * Records);
        },
        10000));
    QVERIFY(QTest::qWaitFor([&] { return c.stopDataLog->isEnabled(); }, ConnectMs));
    QTest::keyClick(&frame, Qt::Key_F9);
    QVERIFY(doc.sampler()->log_file_path().empty());
    if (frame.dataViewer() == nullptr)
        frame.OnViewDataViewPanel();
    QVERIFY(frame.dataViewer()->OpenLogFile(log.toStdString()));
    QVERIFY(frame.dataViewer()->model().recordCount() >= Records);
    doc.SetModifiedFlag(false);
}

// A controller answering with another firmware, noticed while the dashboard is hidden: the
// definition is loaded again, the calibration marked modified, System Settings opens by itself
// and shows every page once (so that every option writes its state), and sampling resumes.
void SettingsProgramTest::identificationOfNewFirmwareShowsEveryPage() {
    SimulatedProgram p(dir_.filePath(QStringLiteral("Torquill.INI")));
    CMainFrame& frame = *p.frame;
    CGDXDoc& doc = *p.doc;
    SettingsSheets& sheets = frame.settingsSheets();
    QVERIFY(QTest::qWaitFor([&] { return frame.dashboard()->active(); }, ConnectMs));
    frame.OnViewDashboard(); // the live engine idles and identifies the controller now and then
    QVERIFY(!sheets.settingsSheetOpen());
    doc.SetModifiedFlag(false);

    const auto newFirmware = [&] {
        watch_.click(QStringLiteral("OK")); // "Controller or Software Revision Change"
        doc.identification().FirmwareVersionMinor = 0xFFFF;
        QVERIFY(QTest::qWaitFor([&] { return watch_.seen.size() == 1; }, ConnectMs));
        QVERIFY(watch_.seen.front().startsWith(QStringLiteral("Controller or Software Revision")));
        watch_.seen.clear();
        QVERIFY(QTest::qWaitFor([&] { return doc.monitor()->sampling_gate_open(); }, ConnectMs));
    };
    newFirmware();
    QVERIFY(frame.isWindowModified());
    QVERIFY(sheets.settingsSheetOpen());
    CDynamicPropertySheet* sheet = sheets.settingsSheet();
    QCOMPARE(sheet->windowTitle(), QStringLiteral("System Settings"));
    QCOMPARE(sheet->activeIndex(), 0);

    // The sheet open on another page: it is rebuilt and every page shown, ending on the first.
    QVERIFY(sheet->pageCount() >= 3);
    QVERIFY(sheet->SetActivePage(2));
    QSignalSpy shown(sheet->tabs(), &QTabWidget::currentChanged);
    newFirmware();
    QSet<int> visited;
    for (const QList<QVariant>& change : shown)
        visited << change.at(0).toInt();
    for (int i = 0; i < sheet->pageCount(); ++i)
        QVERIFY2(visited.contains(i) || sheet->page(i)->isPlaceholder(),
                 qPrintable(QString::number(i)));
    QCOMPARE(sheet->activeIndex(), 0);
    QCOMPARE(sheets.settingsSheet(), sheet);
}

void SettingsProgramTest::fileNewOffersToCloseSystemSettingsWhichChoosesTheTypeToo() {
    SimulatedProgram p(dir_.filePath(QStringLiteral("Torquill.INI")));
    CMainFrame& frame = *p.frame;
    CGDXDoc& doc = *p.doc;
    // A new calibration whose wizard the user cancels: no transmission type, no live data.
    watch_.click(QStringLiteral("Cancel"));
    frame.OnFileNew();
    QCOMPARE(doc.identity().transmissionType, std::string("None"));
    QCOMPARE(frame.dashboard()->displayCount(), 0);

    frame.commands().systemSettings->trigger();
    CDynamicPropertySheet* sheet = frame.settingsSheets().settingsSheet();
    QVERIFY(sheet != nullptr && sheet->isVisible());
    QCOMPARE(sheet->pageCount(), 3);
    // Opening it again or the wizard does nothing while it is open.
    frame.OpenSystemSettings();
    frame.RunSetupWizard();
    QCOMPARE(frame.settingsSheets().settingsSheet(), sheet);
    // File New offers to close the sheet; No keeps it.
    watch_.click(QStringLiteral("&No"));
    frame.OnFileNew();
    QCOMPARE(watch_.seen.last(),
             QStringLiteral("New | ") + QString::fromLatin1(SettingsText::CloseSheetFirst));
    QCOMPARE(frame.settingsSheets().settingsSheet(), sheet);

    choose(sheet->page(0)->masterCombo(), QStringLiteral("Transmission Simulator"));
    QCOMPARE(sheet->pageCount(), 7);
    QVERIFY(frame.dashboard()->displayCount() > 0);
    QVERIFY(!frame.graphControls()->rows().empty());
    QVERIFY(QTest::qWaitFor(
        [&] {
            DashboardDisplay* first = frame.dashboard()->display(0);
            return first != nullptr && first->isEnabled() &&
                   first->valueText() != QLatin1String(DashboardDisplay::InitialText);
        },
        2 * ConnectMs));
    // Yes closes it and starts a new calibration with the wizard.
    doc.SetModifiedFlag(false);
    watch_.click(QStringLiteral("&Yes"));
    bool wizardRan = false;
    watch_.script([&](QWidget* w) {
        wizardRan = qobject_cast<CDynamicPropertySheet*>(w) != nullptr;
        w->close();
    });
    frame.OnFileNew();
    QVERIFY(wizardRan);
    QCOMPARE(frame.settingsSheets().settingsSheet(), nullptr);
    doc.SetModifiedFlag(false);
}

void SettingsProgramTest::editOptionAndTypeChangesUndoAndRedo() {
    SimulatedProgram p(dir_.filePath(QStringLiteral("Torquill.INI")), "pid4");
    CMainFrame& frame = *p.frame;
    CGDXDoc& doc = *p.doc;
    QCoreApplication::processEvents(); // the start's view refresh, which drops the history
    QCOMPARE(doc.identity().definitionFileName, std::string("4L60E.def"));
    frame.OpenSystemSettings();
    CDynamicPropertySheet* sheet = frame.settingsSheets().settingsSheet();
    QVERIFY(sheet != nullptr);
    // Showing a page brings its options' bits in line; after every page was shown, the
    // calibration saved is the clean state.
    sheet->VisitAllPages();
    QVERIFY(frame.DoSave(dir_.filePath(QStringLiteral("Truck.gdc"))));
    QVERIFY(!frame.isWindowModified());
    const auto axle = [&] { return doc.ResolveFloat("AxleRatio").get(); };
    CGraphEngine& engine = frame.view()->engine();
    const float point = engine.GetColumnValue(0, 5);

    // An edit: typed and committed with Enter; the view's mph values follow the axle ratio.
    QVERIFY(sheet->SetActivePage(1));
    auto* edit = qobject_cast<CDynamicEdit*>(sheet->page(1)->FindControl("AxleRatioEdit"));
    QVERIFY(edit != nullptr);
    const QString before = edit->text();
    edit->setFocus();
    edit->selectAll();
    // A decimal comma is a decimal separator.
    QTest::keyClicks(edit, QStringLiteral("4,56"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(axle(), 4.56f);
    QCOMPARE(edit->text(), QStringLiteral("4.56"));
    QCOMPARE(frame.commands().undo->text(), QStringLiteral("&Undo Change Axle ratio"));
    QVERIFY(frame.isWindowModified());
    QVERIFY(engine.GetColumnValue(0, 5) != point);
    frame.OnEditUndo();
    QVERIFY(qAbs(axle() - before.toFloat()) < 0.001f);
    QCOMPARE(engine.GetColumnValue(0, 5), point);
    QVERIFY(!frame.isWindowModified());
    edit = qobject_cast<CDynamicEdit*>(sheet->page(1)->FindControl("AxleRatioEdit"));
    QCOMPARE(edit->text(), before);
    frame.OnEditRedo();
    QCOMPARE(axle(), 4.56f);
    QCOMPARE(qobject_cast<CDynamicEdit*>(sheet->page(1)->FindControl("AxleRatioEdit"))->text(),
             QStringLiteral("4.56"));
    QVERIFY(frame.isWindowModified());
    // Not a number: refused with the box's name and range, the value stays, no step.
    const int steps = frame.undoHistory().history().count();
    edit = qobject_cast<CDynamicEdit*>(sheet->page(1)->FindControl("AxleRatioEdit"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("3.7x"));
    watch_.click(QStringLiteral("OK"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !watch_.seen.isEmpty(); }));
    QVERIFY2(watch_.seen.last().startsWith(QStringLiteral("Axle ratio | \"3.7x\" is not a number."
                                                          "\n\nAxle ratio takes a number from ")),
             qPrintable(watch_.seen.last()));
    QCOMPARE(axle(), 4.56f);
    QCOMPARE(edit->text(), QStringLiteral("4.56"));
    QCOMPARE(frame.undoHistory().history().count(), steps);
    frame.OnEditUndo();

    // An option: the performance switch shows its curves in the graph controls.
    QVERIFY(sheet->SetActivePage(2));
    auto* perf = qobject_cast<CDynamicButton*>(sheet->page(2)->FindControl("PerfSwitch"));
    QVERIFY(perf != nullptr);
    const bool wasOn = perf->isChecked();
    const std::size_t rows = frame.graphControls()->rows().size();
    perf->click();
    QVERIFY(frame.graphControls()->rows().size() != rows);
    QVERIFY(frame.isWindowModified());
    QCOMPARE(frame.undoHistory().history().undoName(),
             std::string(wasOn ? "Untick Performance schedule switch"
                               : "Tick Performance schedule switch"));
    // Ctrl+Z and Ctrl+Y in the sheet's own window.
    sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    QTest::keyClick(perf, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(frame.graphControls()->rows().size(), rows);
    QCOMPARE(qobject_cast<CDynamicButton*>(sheet->page(2)->FindControl("PerfSwitch"))->isChecked(),
             wasOn);
    QVERIFY(!frame.isWindowModified());
    QTest::keyClick(sheet->page(2)->FindControl("PerfSwitch"), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(qobject_cast<CDynamicButton*>(sheet->page(2)->FindControl("PerfSwitch"))->isChecked(),
             !wasOn);
    QTest::keyClick(sheet->page(2)->FindControl("PerfSwitch"), Qt::Key_Z,
                    Qt::ControlModifier | Qt::ShiftModifier); // redo: nothing left to redo
    QVERIFY(!frame.undoHistory().history().canRedo());

    // The History window lists the steps; a click on the first row goes back to the saved
    // state, one on the last forward again.
    frame.historyWindow()->toggleViewAction()->trigger();
    QVERIFY(frame.historyWindow()->isVisible());
    QListWidget* list = frame.historyWindow()->list();
    // The undone axle ratio step gave way to the switch.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Calibration as opened (saved)"));
    QCOMPARE(list->item(1)->text(),
             QString::fromStdString(frame.undoHistory().history().undoName()));
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(frame.historyWindow()->grab().save(outputPath(QStringLiteral("history-window.png"))));
    const auto clickRow = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
    };
    clickRow(0);
    QVERIFY(!frame.isWindowModified());
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(!frame.undoHistory().history().canUndo());
    clickRow(1);
    QCOMPARE(qobject_cast<CDynamicButton*>(sheet->page(2)->FindControl("PerfSwitch"))->isChecked(),
             !wasOn);
    clickRow(0);
    frame.historyWindow()->hide();

    // The transmission type: another definition, its curves and dashboard; undone and redone.
    QVERIFY(sheet->SetActivePage(0));
    choose(sheet->page(0)->masterCombo(), QStringLiteral("4L80E"));
    QCOMPARE(doc.identity().definitionFileName, std::string("4L80E.def"));
    QCOMPARE(doc.ResolveInteger("TransCode").get(), 0x80u);
    QVERIFY(frame.isWindowModified());
    frame.OnEditUndo();
    QCOMPARE(doc.identity().definitionFileName, std::string("4L60E.def"));
    QCOMPARE(doc.ResolveInteger("TransCode").get(), 0x60u);
    QCOMPARE(sheet->page(0)->masterCombo()->currentText(), QStringLiteral("4L60E"));
    QVERIFY(!frame.isWindowModified());
    frame.OnEditRedo();
    QCOMPARE(doc.identity().definitionFileName, std::string("4L80E.def"));
    QCOMPARE(sheet->page(0)->masterCombo()->currentText(), QStringLiteral("4L80E"));
    QVERIFY(frame.dashboard()->displayCount() > 0);
    doc.SetModifiedFlag(false);
}

// The modal wizard takes Ctrl+Z and Ctrl+Y itself; Cancel undoes what it changed as one step,
// which Redo brings back; Finish leaves one step "Initial Setup".
void SettingsProgramTest::wizardTakesUndoKeysAndCancelUndoesIt() {
    SimulatedProgram p(dir_.filePath(QStringLiteral("Torquill.INI")));
    CMainFrame& frame = *p.frame;
    CGDXDoc& doc = *p.doc;
    QStringList seen;
    const auto inWizard = [&](bool finish) {
        watch_.script([&seen, &frame, finish](QWidget* w) {
            auto* wizard = qobject_cast<CDynamicPropertySheet*>(w);
            if (wizard == nullptr) {
                w->close();
                return;
            }
            QVERIFY(QTest::qWaitForWindowActive(wizard));
            choose(wizard->page(0)->masterCombo(), QStringLiteral("Transmission Simulator"));
            seen << QString::number(wizard->pageCount());
            QWidget* combo = wizard->page(0)->masterCombo();
            QTest::keyClick(combo, Qt::Key_Z, Qt::ControlModifier);
            seen << QString::number(wizard->pageCount());
            QTest::keyClick(wizard->page(0)->masterCombo(), Qt::Key_Y, Qt::ControlModifier);
            seen << QString::number(wizard->pageCount());
            // Help asked for in the wizard opens beside it and its Done button takes a click.
            QVERIFY(frame.ShowHelpFile(QStringLiteral("Help_Simulator.rtf")));
            CHelpDialog* help = frame.helpViewer();
            QCOMPARE(help->parentWidget(), wizard);
            QVERIFY(QTest::qWaitForWindowExposed(help));
            QTest::mouseClick(help->doneButton(), Qt::LeftButton);
            QVERIFY(help->isHidden());
            if (finish)
                wizard->finishButton()->click();
            else
                wizard->cancelButton()->click();
        });
    };
    inWizard(false);
    frame.OnFileNew();
    QCOMPARE(seen, (QStringList{"3", "1", "3"}));
    QCOMPARE(doc.identity().transmissionType, std::string("None"));
    QVERIFY(!frame.isWindowModified());
    CalibrationHistory& history = frame.undoHistory().history();
    QCOMPARE(history.redoName(), std::string("Initial Setup"));
    QCOMPARE(frame.commands().redo->text(), QStringLiteral("&Redo Initial Setup"));
    frame.OnEditRedo();
    QCOMPARE(doc.identity().definitionFileName, std::string("TransSim.def"));
    frame.OnEditUndo();
    QCOMPARE(doc.identity().transmissionType, std::string("None"));

    seen.clear();
    inWizard(true);
    frame.RunSetupWizard();
    QCOMPARE(seen, (QStringList{"3", "1", "3"}));
    QCOMPARE(doc.identity().definitionFileName, std::string("TransSim.def"));
    QCOMPARE(history.count(), 1);
    QCOMPARE(history.undoName(), std::string("Initial Setup"));
    doc.SetModifiedFlag(false);
}

void SettingsProgramTest::everyPageOfEveryProductLaidOutAndPictured_data() {
    QTest::addColumn<QString>("product");
    QTest::newRow("pid205") << "pid205";
    QTest::newRow("pid4") << "pid4";
    QTest::newRow("pid6") << "pid6";
}

void SettingsProgramTest::everyPageOfEveryProductLaidOutAndPictured() {
    QFETCH(QString, product);
    SimulatedProgram p(dir_.filePath(QStringLiteral("Torquill.INI")), product.toStdString());
    CMainFrame& frame = *p.frame;
    // Identified, and whatever the identification rebuilt is done.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return p.doc->monitor()->connected() == 1 && p.doc->monitor()->sampling_gate_open();
        },
        ConnectMs));
    QVERIFY(!p.doc->IsModified());
    frame.OpenSystemSettings();
    CDynamicPropertySheet* sheet = frame.settingsSheets().settingsSheet();
    QVERIFY(sheet != nullptr);
    QVERIFY(sheet->pageCount() >= 7);
    QStringList problems;
    for (int i = 0; i < sheet->pageCount(); ++i) {
        QVERIFY(sheet->SetActivePage(i));
        CSettingsPage* page = sheet->page(i);
        // The whole page in view, as on a screen large enough.
        const QSize missing = page->minimumSize() - sheet->scrollArea(i)->viewport()->size();
        sheet->resize(sheet->size() + missing.expandedTo(QSize(0, 0)));
        QApplication::processEvents();
        for (const QString& problem : layoutProblems(*page))
            problems << QStringLiteral("%1 page %2: %3").arg(product, page->title(), problem);
        const QString name = QStringLiteral("settings-%1-%2.png").arg(product).arg(i);
        QVERIFY(sheet->grab().save(outputPath(name)));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    // Looking at the pages of the controller's calibration changes none of its settings.
    QVERIFY(!p.doc->IsModified());
}

QTEST_MAIN(SettingsProgramTest)
#include "settingsprogram_test.moc"
