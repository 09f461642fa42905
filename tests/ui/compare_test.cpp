// File > Compare with Calibration... and File > Verify After Write on the program with its
// built-in controller: the differences of two calibrations side by side in display units, the
// filter, nothing to list, a file that cannot be loaded, and the verify setting.
#include "simulatedprogram.h"

#include "calibration/traceattributes.h"
#include "document/calibrationload.h"
#include "shell/comparecalibration.h"
#include "shell/mainframecommands.h"
#include "transfer/calibrationtransfer.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cstdio>
#include <fstream>

namespace {

// The first table of the definition that the tuning view converts to display units.
int convertedTable(CGDXDoc& doc, std::string& name) {
    // The address is checked against MaxTraces before it indexes the traces. The result serves as
    // both table number and trace number, so callers pass it to tables() and to GetTrace() alike.
    // Without a match the result is -1 and name stays as it was.
    for (const VariableEntry& row : doc.variables().rows())
        if (isTableKind(row.kind) && row.address < MaxTraces &&
            doc.traces().at(row.address).mode != TraceModeNone) {
            name = row.name;
            return row.address;
        }
    return -1;
}

// As the curve table shows it (two decimals at most), with the curve's unit.
QString displayText(CGDXDoc& doc, int table, std::int16_t stored) {
    // The conversion takes two steps, stored to native and native to display, because each formula
    // covers only one of them. The native value in between is held in 8 bits.
    const std::uint8_t native = doc.TraceValueToNative(table, stored, StoreToIntFormula, 0, 0.0f);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  static_cast<double>(doc.TraceNativeToValue(table, native, IntToDispFormula)));
    QString number = QString::fromLatin1(text);
    // "%.2f" always leaves a decimal point, which stops this loop before it reaches the integer
    // digits: 40.00 becomes "40." and then "40", not "4", while 2.50 becomes "2.5".
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    const std::string& unit = doc.graphEngine()->GetTrace(table)->unit;
    return unit.empty() ? number : number + QLatin1Char(' ') + QString::fromStdString(unit);
}

} // namespace

// Each test builds its own program on an INI file in its own temporary directory, so neither
// settings nor calibration files carry over from one test to the next.
class CompareTest : public QObject {
    Q_OBJECT

private slots:
    // File a is saved before the edit and file b after it, so the open calibration differs from a
    // in one cell and from b in none. The later steps build on this, and the same window is reused
    // for every comparison.
    void listsTheDifferencesInDisplayUnits() {
        QTemporaryDir dir;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")));
        CGDXDoc& doc = *p.doc;
        std::string tableName;
        const int t = convertedTable(doc, tableName);
        QVERIFY(t >= 0);
        const std::string a = dir.filePath(QStringLiteral("a.gdc")).toStdString();
        const std::string b = dir.filePath(QStringLiteral("b.gdc")).toStdString();
        QVERIFY(SaveCalibrationFile(doc, a));
        const std::int16_t before = doc.tables().cell(t, 3);
        // Only column 3 changes, which the list is expected to name as 30%. With a stored value of
        // 40 before, the document and b hold 52 while a keeps 40.
        doc.tables().setCell(t, 3, static_cast<std::int16_t>(before + 12));
        QVERIFY(SaveCalibrationFile(doc, b));

        CCompareCalibration* window = p.frame->OpenCompareWindow(QString::fromStdString(a));
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QTreeWidget* list = window->list();
        QCOMPARE(list->topLevelItemCount(), 1);
        QTreeWidgetItem* row = list->topLevelItem(0);
        // Named by its curve and column, the variable's name kept for the filter.
        const QString curve = QString::fromStdString(doc.graphEngine()->GetTrace(t)->name);
        QCOMPARE(row->text(0), curve + QStringLiteral(" at 30% (") +
                                   QString::fromStdString(tableName) + QStringLiteral("[3])"));
        // An empty unit would make the endsWith check below pass for whatever text the row shows,
        // so the unit must be known to exist first.
        QVERIFY(!doc.graphEngine()->GetTrace(t)->unit.empty());
        QVERIFY(
            row->text(1).endsWith(QString::fromStdString(doc.graphEngine()->GetTrace(t)->unit)));
        // Column 1 holds the open calibration's value and column 2 the file's, so the raised value
        // comes first.
        QCOMPARE(row->text(1), displayText(doc, t, static_cast<std::int16_t>(before + 12)));
        QCOMPARE(row->text(2), displayText(doc, t, before));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("a.gdc"));
        QCOMPARE(window->summary()->text(), QStringLiteral("1 difference"));
        window->resize(640, 300);
        QVERIFY(window->grab().save(outputPath(QStringLiteral("compare-calibration.png"))));

        // The filter hides what its name does not contain.
        window->filter()->setText(QStringLiteral("nothing like it"));
        // Filtering hides the item rather than removing it, so the same row pointer can be checked
        // again once the filter is cleared.
        QVERIFY(row->isHidden());
        window->filter()->clear();
        QVERIFY(!row->isHidden());

        // Stored values while the tuning view shows stored values.
        doc.setShowDisplayUnits(false);
        // The comparison is run again after the switch and the row is fetched from the list anew.
        // A stored 40 raised by 12 must now read as plain "52", with no unit.
        QVERIFY(window->compareWith(QString::fromStdString(a)));
        QCOMPARE(list->topLevelItem(0)->text(1), QString::number(before + 12));
        doc.setShowDisplayUnits(true);

        // A variable a setting writes shows by the setting's label.
        IntegerRef ambient = doc.ResolveInteger("AmbientTemp");
        QVERIFY(ambient);
        ambient.set(ambient.get() + 1);
        // Compared with b rather than a, because b already contains the changed cell. That leaves
        // the temperature as the only difference.
        QVERIFY(window->compareWith(QString::fromStdString(b)));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0),
                 QStringLiteral("Outside temperature (F) (AmbientTemp)"));
        // Taking the step back makes the document equal to b again, which the check for an empty
        // list below relies on.
        ambient.set(ambient.get() - 1);

        QVERIFY(window->compareWith(QString::fromStdString(b)));
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(window->summary()->text(), QStringLiteral("No differences."));
        window->close();
    }

    void aFileThatCannotBeLoadedLeavesTheCalibrationAlone() {
        QTemporaryDir dir;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")));
        CGDXDoc& doc = *p.doc;
        const std::string mine = dir.filePath(QStringLiteral("mine.gdc")).toStdString();
        // Saving first gives the checks at the end a known path and an unmodified document to hold
        // the failed load against.
        QVERIFY(SaveCalibrationFile(doc, mine));
        const QString junk = dir.filePath(QStringLiteral("junk.gdc"));
        std::ofstream(junk.toStdString()) << "not a calibration";
        // A copy, not a reference: a reference would compare the document's tables with themselves
        // and could not show a change.
        const TableStore tables = doc.tables();

        CCompareCalibration window(doc);
        QVERIFY(!window.compareWith(junk));
        QVERIFY(window.lastError().startsWith(QStringLiteral("The calibration \"") + junk +
                                              QStringLiteral("\" could not be loaded: ")));
        QVERIFY(window.lastError().endsWith(QStringLiteral("The open calibration is unchanged.")));
        QCOMPARE(window.list()->topLevelItemCount(), 0);
        QCOMPARE(doc.GetPathName(), mine);
        QVERIFY(!doc.IsModified());
        QVERIFY(doc.tables() == tables);
    }

    void verifyAfterWriteIsASettingOnByDefault() {
        QTemporaryDir dir;
        SimulatedProgram p(dir.filePath(QStringLiteral("Torquill.INI")));
        QAction* verify = p.frame->commands().verifyAfterWrite;
        QVERIFY(verify->isCheckable());
        QVERIFY(verify->isChecked());
        QVERIFY(p.frame->commands().fileMenu->actions().contains(verify));
        verify->trigger();
        // The default passed here is 1, so a result of 0 proves that the trigger wrote the key; a
        // missing key would read as 1.
        QCOMPARE(p.settings.getInt(CalibrationTransfer::VerifySection,
                                   CalibrationTransfer::VerifyKey, 1),
                 0);
        // The old frame is destroyed before the new one is built; assigning directly would have
        // both alive on the same document for a moment. The unchecked state must then come from
        // outside the frame, and the action is looked up again in the new frame's commands.
        p.frame.reset();
        p.frame = std::make_unique<CMainFrame>(*p.doc, p.notifier);
        QVERIFY(!p.frame->commands().verifyAfterWrite->isChecked());
    }
};

QTEST_MAIN(CompareTest)
#include "compare_test.moc"
