// The dashboard bar and its item configuration dialog: the dialog's buttons and what OK and
// Cancel store, the layout of gauges and line columns, the cursor marker of the tuning view's
// engine, floating and docking, and the six-speed product's dashboard in a 1100-pixel window.
// Screenshots go to <build>/test-output/ui/.

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "base/inifile.h"
#include "comm/xcu_monitor.h"
#include "controls/controlhelpregistry.h"
#include "controls/dynamiccolorstatebtn.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"
#include "items/dataitems.h"
#include "live/dashboard.h"
#include "live/dashboardconfig.h"
#include "live/dashboarddisplay.h"
#include "live/livelimits.h"
#include "modalwatch.h"
#include "shell/controllerconnection.h"
#include "shell/mainframe.h"
#include "shell/mainframecommands.h"
#include "shell/qtnotifier.h"
#include "shell/qttimerservice.h"
#include "simulatedprogram.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int ConnectMs = 5000;

// [DataItems] with one item per state: 0 none, 1 gauge, 2 line.
std::string dataItems(const std::vector<int>& states) {
    std::string text = "[DataItems]\n";
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string n = std::to_string(i);
        text += "DataItem NumericValue {\nLogicalName Item" + n + "\nDisplayName Item " + n +
                "\nDisplayFormula %.0f = x\nDefMonState " + std::to_string(states[i]) +
                "\nDefDisplayColor 0x804000\nHelpText Help of item " + n +
                "\nStatusBarTxt Status of item " + n + "\nToolTip Tip " + n + "\n}\n";
    }
    return text;
}

// A document without a controller, over a settings file of its own.
struct Document {
    Document()
        : settings(dir.filePath(QStringLiteral("T.INI")).toStdString()),
          doc(notifier, settings, TORQUILL_APP_DIR) {}
    QTemporaryDir dir;
    QtNotifier notifier;
    IniFile settings;
    CGDXDoc doc;
};

using Program = SimulatedProgram;

} // namespace

class DashboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void cleanup() {
        QVERIFY2(watch_.unexpected.isEmpty(), qPrintable(watch_.unexpected.join('\n')));
        watch_.unexpected.clear();
        watch_.seen.clear();
    }

    void configurationPlacesTwentyEightButtonsPerColumn();
    void configurationStoresOnOkOnly();
    void gaugesThenColumnsOfLinesWithRegisteredTexts();
    void lostCommunicationHidesTheCursorMarker();
    void sixSpeedDashboardFloatsDocksAndFits();

private:
    QTemporaryDir dir_;
    ModalWatch watch_;
};

void DashboardTest::configurationPlacesTwentyEightButtonsPerColumn() {
    Document d;
    std::vector<int> states;
    for (int i = 0; i < 30; ++i)
        states.push_back(i % 3);
    QVERIFY(d.doc.definition().LoadDefinitionContent(dataItems(states)));
    CDashBoardConfig config(d.doc);
    QCOMPARE(config.windowTitle(), QStringLiteral("Dashboard Item Configuration"));
    const auto& buttons = config.buttons();
    QCOMPARE(buttons.size(), std::size_t{30});
    QCOMPARE(buttons[0]->geometry(), QRect(10, 10, 150, 17));
    QCOMPARE(buttons[1]->geometry(), QRect(10, 28, 150, 17));
    QCOMPARE(buttons[27]->geometry(), QRect(10, 10 + 27 * 18, 150, 17));
    QCOMPARE(buttons[28]->geometry(), QRect(170, 10, 150, 17));
    QCOMPARE(buttons[29]->geometry(), QRect(170, 28, 150, 17));
    QCOMPARE(buttons[4]->text(), QStringLiteral("Item 4"));
    QCOMPARE(buttons[4]->logicalName, QStringLiteral("Item4"));
    QCOMPARE(buttons[4]->state(), 1);
    // The dialog's own buttons stand clear of the item buttons, inside the dialog.
    const QRect items = buttons[0]->geometry().united(buttons[29]->geometry());
    for (QPushButton* b : {config.okButton(), config.cancelButton()}) {
        QVERIFY(!b->geometry().intersects(items));
        QVERIFY(config.rect().contains(b->geometry()));
    }
    QVERIFY(config.rect().contains(buttons[27]->geometry()));
    // Each button carries the item's texts in the help registry.
    const std::string* tip =
        ControlHelpRegistry::instance().GetControlToolTip(buttons[4]->controlId());
    QVERIFY(tip != nullptr);
    QCOMPARE(QString::fromStdString(*tip), QStringLiteral("Tip 4"));
}

void DashboardTest::configurationStoresOnOkOnly() {
    Document d;
    QVERIFY(d.doc.definition().LoadDefinitionContent(dataItems({0, 1, 2})));
    auto stored = [&](int item) {
        return d.settings.getInt(DashboardItemsSection, "Item" + std::to_string(item), -1);
    };
    {
        CDashBoardConfig config(d.doc);
        config.show();
        QVERIFY(QTest::qWaitForWindowExposed(&config));
        QTest::mouseClick(config.buttons()[0], Qt::LeftButton);
        QTest::mouseClick(config.buttons()[2], Qt::LeftButton);
        QCOMPARE(config.buttons()[0]->state(), 1);
        QCOMPARE(config.buttons()[2]->state(), 0); // 2 goes to 0
        QTest::mouseClick(config.cancelButton(), Qt::LeftButton);
        QCOMPARE(config.result(), int(QDialog::Rejected));
    }
    QCOMPARE(stored(0), -1);
    QCOMPARE(stored(2), -1);
    {
        CDashBoardConfig config(d.doc);
        config.show();
        QVERIFY(QTest::qWaitForWindowExposed(&config));
        QTest::mouseClick(config.buttons()[0], Qt::LeftButton);
        QTest::mouseClick(config.buttons()[2], Qt::LeftButton);
        QTest::mouseClick(config.okButton(), Qt::LeftButton);
        QCOMPARE(config.result(), int(QDialog::Accepted));
    }
    QCOMPARE(stored(0), 1);
    QCOMPARE(stored(1), 1);
    QCOMPARE(stored(2), 0);
    CDashBoardConfig again(d.doc);
    QCOMPARE(again.buttons()[2]->state(), 0);
}

void DashboardTest::gaugesThenColumnsOfLinesWithRegisteredTexts() {
    Document d;
    QVERIFY(d.doc.definition().LoadDefinitionContent(dataItems({1, 2, 1, 2, 2, 0, 1, 2, 2, 2})));
    CDashboard dashboard(d.doc);
    dashboard.resize(900, dashboard.minimumHeight());
    QVERIFY(dashboard.StartDashboard());
    dashboard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
    QCOMPARE(dashboard.displayCount(), 9);

    // Gauges from (8, 8), 5 pixels apart; the lines beside them in a column from the top.
    int x = 8;
    std::vector<DashboardDisplay*> lines;
    for (int slot = 0; slot < 9; ++slot) {
        DashboardDisplay* display = dashboard.display(slot);
        QVERIFY(display != nullptr);
        if (display->kind() == DashboardDisplay::Kind::Gauge) {
            QCOMPARE(display->pos(), QPoint(x, 8));
            QVERIFY(display->width() >= 90 && display->height() >= 70);
            x += display->width() + 5;
        } else {
            lines.push_back(display);
        }
    }
    QCOMPARE(lines.size(), std::size_t{6});
    const int height = lines[0]->height();
    const int width = lines[0]->width();
    QVERIFY(width >= 115 && height >= 16);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(lines[i]->geometry(), QRect(x, 2 + i * (height + 1), width, height));
    // The sixth line starts the next column.
    QCOMPARE(lines[5]->geometry(), QRect(x + width + 1, 2, width, height));

    // A taller bar takes all six lines in one column.
    dashboard.resize(900, 2 + 6 * (height + 1) + CDashboard::Margin);
    QCOMPARE(lines[5]->geometry(), QRect(x, 2 + 5 * (height + 1), width, height));
    // A narrow one asks for the height that holds the lines in the one column that fits.
    dashboard.resize(x + width + 20, dashboard.minimumHeight());
    QVERIFY(dashboard.minimumHeight() >= 2 + 6 * (height + 1));
    QCOMPARE(lines[5]->geometry().left(), x);

    // Each display carries its item's texts in the help registry.
    const ControlHelpRegistry& registry = ControlHelpRegistry::instance();
    const int id = dashboard.display(1)->controlId();
    QCOMPARE(*registry.GetControlToolTip(id), std::string("Tip 1"));
    QCOMPARE(*registry.GetControlStatusText(id), std::string("Status of item 1"));
    QCOMPARE(*registry.GetControlHelpText(id), std::string("Help of item 1"));
    dashboard.StopDashboard();
    QVERIFY(!registry.InUse(id));
}

void DashboardTest::lostCommunicationHidesTheCursorMarker() {
    Document d;
    QVERIFY(d.doc.definition().LoadDefinitionContent(dataItems({1, 2})));
    CDashboard dashboard(d.doc);
    QVERIFY(dashboard.StartDashboard());
    QSignalSpy changed(&dashboard, &CDashboard::cursorMarkerChanged);

    // Without the tuning view's engine the crosshair values go nowhere.
    const float throttle = 4.0f, speed = 1800.0f;
    dashboard.DashboardReceiver(10000, nullptr, &throttle);
    QCOMPARE(changed.count(), 0);

    CGraphEngine engine(100, 10);
    d.doc.SetGraphEngine(&engine);
    dashboard.DashboardReceiver(0, "1200", nullptr);
    dashboard.DashboardReceiver(10000, nullptr, &throttle);
    dashboard.DashboardReceiver(10001, nullptr, &speed);
    float x = 0, y = 0, offset = 0;
    engine.GetCursorMarker(x, y, offset);
    QCOMPARE(x, throttle);
    QCOMPARE(y, speed);
    QCOMPARE(changed.count(), 2);
    // Within the 2 % dead band: no repaint.
    const float almost = 4.05f;
    dashboard.DashboardReceiver(10000, nullptr, &almost);
    QCOMPARE(changed.count(), 2);

    dashboard.DashboardReceiver(-1000, nullptr, nullptr);
    engine.GetCursorMarker(x, y, offset);
    QCOMPARE(x, -1.0f);
    QCOMPARE(y, -1.0f);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(dashboard.caption(), QString::fromLatin1(CDashboard::NoCommunicationCaption));
    QVERIFY(!dashboard.display(0)->isEnabled());
    QCOMPARE(dashboard.display(0)->valueText(), QStringLiteral("1200"));
    // The controller answering again is told at once, before any value comes.
    dashboard.DashboardReceiver(LiveLimits::ConnectionFoundSlot, nullptr, nullptr);
    QCOMPARE(dashboard.caption(), QString::fromLatin1(CDashboard::ConnectedCaption));
    d.doc.SetGraphEngine(nullptr);
}

void DashboardTest::sixSpeedDashboardFloatsDocksAndFits() {
    Program p(dir_.filePath(QStringLiteral("Torquill.INI")), "pid6");
    CMainFrame& frame = *p.frame;
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(QString::fromStdString(p.doc->identity().definitionFileName),
             QStringLiteral("6SpeedRWD.def"));
    QVERIFY(QTest::qWaitFor(
        [&] { return frame.dashboard()->caption() == CDashboard::ConnectedCaption; }, ConnectMs));
    QDockWidget* bar = frame.dashboardBar();
    auto* scroll = qobject_cast<QScrollArea*>(bar->widget());
    QVERIFY(scroll != nullptr);
    const int count = frame.dashboard()->displayCount();
    QVERIFY(count >= 15);

    // Every display inside the bar's width, without a horizontal scroll bar.
    QTest::qWait(200);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    for (DashboardDisplay* display : p.displays()) {
        const QRect inBar(display->mapTo(scroll->viewport(), QPoint()), display->size());
        QVERIFY2(scroll->viewport()->rect().contains(inBar), qPrintable(display->displayName()));
    }
    QVERIFY(bar->grab().save(outputPath(QStringLiteral("dashboard-1100.png"))));
    QVERIFY(frame.grab().save(outputPath(QStringLiteral("mainwindow-1100.png"))));

    // Floating and docking again keep every display and the live data.
    bar->setFloating(true);
    QTest::qWait(100);
    QVERIFY(bar->isFloating() && bar->isVisible());
    QVERIFY(frame.dashboard()->active());
    QCOMPARE(frame.dashboard()->displayCount(), count);
    QVERIFY(QTest::qWaitFor(
        [&] { return frame.dashboard()->caption() == CDashboard::ConnectedCaption; }, ConnectMs));
    QVERIFY(bar->grab().save(outputPath(QStringLiteral("dashboard-floating.png"))));
    bar->setFloating(false);
    QTest::qWait(100);
    QVERIFY(!bar->isFloating());
    QVERIFY(frame.dashboard()->active());
    QCOMPARE(frame.dashboard()->displayCount(), count);
    for (DashboardDisplay* display : p.displays())
        QVERIFY(display->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());

    // Closing the bar stops the dashboard; the View command brings it back.
    bar->close();
    QTest::qWait(100);
    QVERIFY(!frame.dashboard()->active());
    QCOMPARE(p.doc->sampler()->item_count(), 0);
    frame.OnViewDashboard();
    QVERIFY(frame.dashboard()->active());
    QCOMPARE(frame.dashboard()->displayCount(), count);

    // The configuration dialog from the View menu, as the user sees it.
    QAction* configure = frame.commands().viewDashboardConfig;
    QCOMPARE(configure->text(), QStringLiteral("Dash&board Configuration"));
    QVERIFY(frame.commands().viewMenu->actions().contains(configure));
    watch_.script([](QWidget* w) {
        auto* config = qobject_cast<CDashBoardConfig*>(w);
        QVERIFY(config != nullptr);
        QVERIFY(config->buttons().size() > 28u);
        QVERIFY(config->grab().save(outputPath(QStringLiteral("dashboard-configuration.png"))));
        config->reject();
    });
    configure->trigger();
    QCOMPARE(watch_.seen, QStringList{QStringLiteral("Dashboard Item Configuration")});

    // OK shows the new choice at once: an item taken off the dashboard goes.
    const int shown = frame.dashboard()->displayCount();
    watch_.script([](QWidget* w) {
        auto* config = qobject_cast<CDashBoardConfig*>(w);
        QVERIFY(config != nullptr);
        for (CDynamicColorStateBtn* b : config->buttons())
            if (b->state() == 1) {
                while (b->state() != 0)
                    QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        QTest::mouseClick(config->okButton(), Qt::LeftButton);
    });
    configure->trigger();
    QCOMPARE(frame.dashboard()->displayCount(), shown - 1);
}

QTEST_MAIN(DashboardTest)
#include "dashboard_test.moc"
