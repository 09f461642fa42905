// The small dialogs of the main window and the data viewer, offscreen: the table selection,
// the transmission type choice, the About box, the filter options and the log save options.

#include "base/inifile.h"
#include "document/gdxdoc.h"
#include "shell/aboutdlg.h"
#include "shell/tableselectdlg.h"
#include "shell/transtypechoicedlg.h"
#include "viewer/filterdialog.h"
#include "viewer/logsaveoptiondlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

// Each test drives dialogs built on the stack through their accessor widgets and then reads the
// outcome back. exec() is not called, so no nested event loop has to be ended.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row runs the function of the same name without _data once; the values must be streamed
    // in the order and types of the addColumn calls.
    void tableSelectionShowsTheControllersTables_data() {
        QTest::addColumn<int>("countWord");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("shown");
        const QString write = QStringLiteral("Select Table to Write Calibration to:");
        const QString read = QStringLiteral("Select Table to Read Calibration from:");
        QTest::newRow("two, write")
            << 2 << false << write << QStringList{"Table 1", "Table 2", "All Tables"};
        QTest::newRow("two, read") << 2 << true << read << QStringList{"Table 1", "Table 2"};
        QTest::newRow("three, write")
            << 3 << false << write << QStringList{"Table 1", "Table 2", "Table 3", "All Tables"};
        // The word carries more than the count: 4 sits in the low bits, and the top bit 0x8000
        // makes the first caption name the master configuration.
        QTest::newRow("four with master, read")
            << 0x8004 << true << read
            << QStringList{"Table1 - Master Configuration", "Table 2", "Table 3", "Table 4"};
        // A count of 5 falls back to two table buttons and, although this is a write, no "All
        // Tables".
        QTest::newRow("five is no count: two buttons")
            << 5 << false << write << QStringList{"Table 1", "Table 2"};
    }
    void tableSelectionShowsTheControllersTables() {
        QFETCH(int, countWord);
        QFETCH(bool, reading);
        QFETCH(QString, caption);
        QFETCH(QStringList, shown);
        CTableSelectDlg dialog(static_cast<std::uint16_t>(countWord), reading);
        QCOMPARE(dialog.windowTitle(), caption);
        QStringList visible;
        // The bound is inclusive as there is one button more than MaxNvmTables. isHidden() is
        // asked, not isVisible(): the dialog is never shown, so isVisible() would be false for all
        // buttons, while isHidden() tells which were hidden explicitly.
        for (int i = 0; i <= MaxNvmTables; ++i)
            if (!dialog.tableButton(i)->isHidden())
                visible << dialog.tableButton(i)->text();
        QCOMPARE(visible, shown);
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    }

    void tableButtonsAndCancelGiveTheChoice() {
        CTableSelectDlg dialog(0x8004, false);
        dialog.show();
        dialog.tableButton(2)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), 2);
        CTableSelectDlg all(4, false);
        all.show();
        all.tableButton(TableChoiceAll)->click();
        QCOMPARE(all.choice(), TableChoiceAll);
        // Return chooses the first table; the caption fits the window.
        CTableSelectDlg keyed(4, false);
        keyed.show();
        QVERIFY(QTest::qWaitForWindowActive(&keyed));
        QTest::keyClick(&keyed, Qt::Key_Return);
        QCOMPARE(keyed.result(), int(QDialog::Accepted));
        QCOMPARE(keyed.choice(), 0);
        // A layout does not take the window title into account, so the width is checked against
        // the text's advance plus the room for the title bar buttons.
        QVERIFY(keyed.width() >= keyed.fontMetrics().horizontalAdvance(keyed.windowTitle()) +
                                     CTableSelectDlg::TitleBarButtonsWidth);
        CTableSelectDlg cancelled(4, false);
        cancelled.show();
        cancelled.cancelButton()->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QCOMPARE(cancelled.choice(), TableChoiceCancel);
    }

    void transmissionChoiceMapsTheListToTheTexts() {
        // Empty texts are not listed; the index returned counts them.
        CTransTypeChoiceDlg dialog({"4L60E", "", "4L65E", "4L70E"});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Current Transmission Type"));
        QCOMPARE(dialog.list()->count(), 3);
        QCOMPARE(dialog.selectedIndex(), 0);
        dialog.list()->setCurrentIndex(1);
        // List row 1 is "4L65E", which stands at 2 in the texts because the empty one at 1 keeps
        // its number. Rows 0, 1, 2 thus give 0, 2, 3.
        QCOMPARE(dialog.selectedIndex(), 2);
        dialog.list()->setCurrentIndex(2);
        QCOMPARE(dialog.selectedIndex(), 3);
    }

    void aboutBoxShowsTheVersionAndStoresTheStartupChoice() {
        SilentNotifier notifier;
        // The accepted choice ends up in this object, as the lookups below show, so it is declared
        // before the document and the dialogs and outlives them.
        IniFile settings;
        CGDXDoc doc(notifier, settings, TORQUILL_APP_DIR);
        QCOMPARE(QString::fromStdString(CAboutDlg::VersionText('B')),
                 QStringLiteral("Torquill, Version 5.13B"));
        QCOMPARE(QString::fromStdString(CAboutDlg::VersionText(0)),
                 QStringLiteral("Torquill, Version 5.13"));
        CAboutDlg unchanged(doc);
        QVERIFY(unchanged.showAtStartup()->isChecked());
        unchanged.accept();
        // Accepting without a change writes no key, so the fallback "absent" comes back.
        QCOMPARE(settings.getString("AboutBox", "ShowAtStartup", "absent"), std::string("absent"));
        CAboutDlg cleared(doc);
        cleared.showAtStartup()->setChecked(false);
        cleared.accept();
        // The fallback is 1, so the 0 can only come from the stored value.
        QCOMPARE(settings.getInt("AboutBox", "ShowAtStartup", 1), 0);
    }

    void filterDialogOpensWithDefaultsAndKeepsItsRanges() {
        CFilterDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Data Filter Options"));
        LogFilter::Options o = dialog.options();
        QVERIFY(!o.upshifts && !o.downshifts && !o.tcc && !o.faults);
        QCOMPARE(o.minGear, 1);
        QCOMPARE(o.maxGear, 10);
        QCOMPARE(o.minTps, 0);
        QCOMPARE(o.maxTps, 100);
        // Values outside the ranges cannot be entered.
        dialog.minimumGear()->setValue(-3);
        // QSpinBox::setValue() clamps: -3 becomes -2, 11 becomes 10 and 101 becomes 100, while 50
        // is kept.
        dialog.maximumGear()->setValue(11);
        dialog.maximumTps()->setValue(101);
        dialog.minimumTps()->setValue(50);
        dialog.upshifts()->setChecked(true);
        dialog.tcc()->setChecked(true);
        o = dialog.options();
        QCOMPARE(o.minGear, -2);
        QCOMPARE(o.maxGear, 10);
        QCOMPARE(o.maxTps, 100);
        QCOMPARE(o.minTps, 50);
        QVERIFY(o.upshifts && o.tcc && !o.downshifts && !o.faults);
        QVERIFY(dialog.okButton()->isEnabled());

        // A range upside down cannot be accepted; the dialog says which one.
        struct Case {
            int minGear, maxGear, minTps, maxTps;
            const char* problem;
        };
        // Only a minimum above its maximum is refused, as in 4 to 3 or 60 to 59; equal ends such
        // as 2 to 2 leave a range of one value and pass.
        const Case cases[] = {
            {4, 3, 0, 100, CFilterDialog::GearRangeText},
            {2, 2, 0, 100, ""},
            {-2, -1, 60, 59, CFilterDialog::TpsRangeText},
            {1, 10, 30, 30, ""},
        };
        for (const Case& c : cases) {
            // A range may be upside down for a moment between these calls; only the state after
            // the last one is compared.
            dialog.minimumGear()->setValue(c.minGear);
            dialog.maximumGear()->setValue(c.maxGear);
            dialog.minimumTps()->setValue(c.minTps);
            dialog.maximumTps()->setValue(c.maxTps);
            QCOMPARE(dialog.rangeProblem(), QString::fromLatin1(c.problem));
            QCOMPARE(dialog.okButton()->isEnabled(), *c.problem == '\0');
        }
    }

    void logSaveOptionsGiveWhatAndHow() {
        CLogSaveOptionDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Log File Save Options"));
        dialog.show();
        dialog.filteredDataButton()->setChecked(true);
        dialog.csvButton()->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.what(), int(CLogSaveOptionDlg::FilteredData));
        QCOMPARE(dialog.how(), int(CLogSaveOptionDlg::AsCsv));
        CLogSaveOptionDlg cancelled;
        cancelled.show();
        cancelled.reject();
        // After a rejection what() still gives an ordinary value, so a caller has to look at how()
        // for Cancelled first.
        QCOMPARE(cancelled.what(), int(CLogSaveOptionDlg::EntireLog));
        QCOMPARE(cancelled.how(), int(CLogSaveOptionDlg::Cancelled));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the .moc file has to be included after it, or
// its meta-object code is missing at link time.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
