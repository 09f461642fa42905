// The File menu's support commands against the six-speed virtual controller: the diagnostic
// report opened with the desktop's program, and the e-mail to tech support handed to a
// stand-in xdg-email on the PATH that records its arguments and copies its attachments.

// Before any Qt header: it has a member named like Qt's "emit" keyword.
#include "virtualcontroller.h"

#include "document/calibrationload.h"
#include "modalwatch.h"
#include "report/supportmail.h"
#include "shell/supportcommands.h"
#include "simulatedprogram.h"
#include "support/reporttime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr const char* ReportName = "DiagnosticReport_Dec14,2026_15.40.12";

// A file that cannot be opened reads as empty, so a missing file shows up in the caller's
// comparison.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readText(const QString& path) {
    return QString::fromLatin1(readBytes(path));
}

// The stand-in mail composer: writes each argument on a line of `log`, copies every attached
// file into `copies`, and exits with the code in `exitCode` (a file beside it).
const char* const StandIn = R"(#!/bin/sh
dir=$(dirname "$0")
for a in "$@"; do printf '%s\n' "$a"; done >"$dir/log"
while [ $# -gt 0 ]; do
    if [ "$1" = --attach ]; then cp "$2" "$dir/copies/"; shift; fi
    shift
done
exit $(cat "$dir/exitCode")
)";

} // namespace

// init() and cleanup() run around each slot and each data row, so the program is new every time.
// The test object, and with it dir_ and watch_, lasts for the whole run.
class SupportTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QDir::setCurrent(dir_.path());
        // Reports have the same name in every slot, so an old one, or an old log, could pass for a
        // new one. T.INI and Demo.gdc lie outside these two directories and stay.
        for (const QString& sub : {QStringLiteral("reports"), QStringLiteral("bin")})
            QDir(dir_.filePath(sub)).removeRecursively();
        QDir(dir_.path()).mkpath(QStringLiteral("reports"));
        QDir(dir_.path()).mkpath(QStringLiteral("bin/copies"));
        QDir(dir_.path()).mkpath(QStringLiteral("empty"));
        QFile script(bin(QStringLiteral("xdg-email")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(StandIn);
        // The script must be closed before it is used: that writes out its text, and Linux refuses
        // to execute a file still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setExitCode(0);
        path_ = qgetenv("PATH");
        qputenv("PATH", bin(QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());

        program_ =
            std::make_unique<SimulatedProgram>(dir_.filePath(QStringLiteral("T.INI")), "pid6");
        SupportCommands& support = program_->frame->support();
        support.setReportDirectory(dir_.filePath(QStringLiteral("reports")));
        support.setReportClock(fixedTime);
        opened_.clear();
        // Records the URL instead of opening a desktop program. openerWorks_ is read at each call,
        // so a slot can make the opener fail after init() has run.
        support.setDocumentOpener([this](const QUrl& url) {
            opened_ << url;
            return openerWorks_;
        });
        openerWorks_ = true;
    }
    // The program goes first, while the PATH it ran with is still set. Its pointer may already be
    // null, as the mail slot ends the program itself; reset() then does nothing.
    void cleanup() {
        program_.reset();
        qputenv("PATH", path_);
        QVERIFY2(watch_.unexpected.isEmpty(), qPrintable(watch_.unexpected.join('\n')));
        watch_.unexpected.clear();
    }

    // The ampersands mark the mnemonic letters, so M and G are checked along with the wording.
    void fileMenuOffersBothCommands() {
        const MainFrameCommands& c = program_->frame->commands();
        QCOMPARE(c.sendMail->text(), QStringLiteral("E-&mail Data to Tech Support for Assistance"));
        QCOMPARE(c.sendMail->statusTip(),
                 QStringLiteral("Send this file as an email attachment to Technical Support for "
                                "assistance"));
        QCOMPARE(c.sendMail->toolTip(), QStringLiteral("Email file to Tech Support"));
        QCOMPARE(c.diagnosticReport->text(), QStringLiteral("&Generate Diagnostic Report"));
        QCOMPARE(c.diagnosticReport->statusTip(),
                 QStringLiteral("Save controller RAM contents to a file for diagnostic purposes"));
        QVERIFY(c.fileMenu->actions().contains(c.sendMail));
        QVERIFY(c.fileMenu->actions().contains(c.diagnosticReport));
        QVERIFY(c.diagnosticReport->isEnabled());
    }

    void reportIsWrittenAndItsHtmlOpened() {
        CMainFrame& frame = *program_->frame;
        // Waits for the live stream to start; otherwise the later check that it runs again would
        // say nothing about the report having resumed it.
        QVERIFY(QTest::qWaitFor([&] { return program_->connection.simulator->streaming(); }, 5000));
        // The answer is arranged before trigger(), because the message comes up inside that call:
        // the next lines read it as soon as trigger() returns.
        watch_.click(QStringLiteral("OK"));
        frame.commands().diagnosticReport->trigger();
        const QString base = dir_.filePath(QStringLiteral("reports/") + ReportName);
        // A message names both files, as the status bar does.
        QVERIFY(watch_.seen.last().contains(base + ".html"));
        QVERIFY(watch_.seen.last().contains(base + ".txt"));
        QCOMPARE(frame.support().lastReportName(), QString::fromLatin1(ReportName));
        QVERIFY(readText(base + ".txt")
                    .startsWith(QStringLiteral("              Torquill Diagnostic Report:\n"
                                               "              Run Time: Dec 14, 2026 15:40:12\n")));
        QVERIFY(readText(base + ".html")
                    .contains(QStringLiteral("<h3>Run Time: Dec 14, 2026 "
                                             "15:40:12</h3>")));
        // Comparing the whole list also shows that the text file is not opened when the HTML file
        // could be.
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(base + ".html")});
        QCOMPARE(frame.statusText(), QStringLiteral("Diagnostic report saved as ") + base +
                                         QStringLiteral(".html and ") + base +
                                         QStringLiteral(".txt"));
        // The live stream runs again.
        QVERIFY(program_->connection.simulator->streaming());
        QVERIFY(program_->doc->monitor()->sampling_gate_open());

        // Without a program for the HTML file the text file is tried, then the files are named.
        openerWorks_ = false;
        opened_.clear();
        watch_.click(QStringLiteral("OK"));
        frame.commands().diagnosticReport->trigger();
        // The order counts: HTML first, then text. The extra parentheses keep the macro from
        // splitting the braced list at its comma.
        QCOMPARE(opened_, (QList<QUrl>{QUrl::fromLocalFile(base + ".html"),
                                       QUrl::fromLocalFile(base + ".txt")}));
        QVERIFY(watch_.seen.last().contains(base + ".txt"));
    }

    // The three ways the calibration is attached; the document keeps its path, title and
    // modified flag.
    void mailAttachesTheCalibrationAndAFreshReport_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("attachedName");
        QTest::newRow("untitled") << false << false << QStringLiteral("Untitled.gdc");
        QTest::newRow("saved, unchanged") << true << false << QStringLiteral("Demo.gdc");
        QTest::newRow("saved, modified") << true << true << QStringLiteral("Demo.gdc");
    }
    void mailAttachesTheCalibrationAndAFreshReport() {
        QFETCH(bool, saved);
        QFETCH(bool, modified);
        QFETCH(QString, attachedName);
        CMainFrame& frame = *program_->frame;
        CGDXDoc& doc = *program_->doc;
        const QString own = dir_.filePath(QStringLiteral("Demo.gdc"));
        if (saved)
            QVERIFY(frame.DoSave(own));
        if (modified) {
            // Changing one cell makes the document differ from Demo.gdc on disk, so attaching the
            // saved file by mistake would fail the content check.
            doc.tables().setCell(0, 3, static_cast<std::int16_t>(doc.tables().cell(0, 3) + 1));
            doc.SetModifiedFlag(true);
        }
        const std::string pathBefore = doc.GetPathName();
        const std::string titleBefore = doc.GetTitle();
        // Taken before the command runs, as the reference for the attached bytes.
        const std::string content = StoreCalibration(doc);

        // The spy must exist before trigger() so that the signal is not missed; the composer is a
        // separate process and reports its end later.
        QSignalSpy finished(&frame.support(), &SupportCommands::mailFinished);
        frame.commands().sendMail->trigger();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);

        const QStringList args = readText(bin(QStringLiteral("log"))).split('\n');
        QCOMPARE(args.size(), 8); // seven arguments and the final line break
        const QString report = dir_.filePath(QStringLiteral("reports/") + ReportName + ".txt");
        QCOMPARE(args[0], QStringLiteral("--subject"));
        QCOMPARE(args[1], QStringLiteral("Norvane data for troubleshooting"));
        QCOMPARE(args[2], QStringLiteral("--attach"));
        // Only the file name is compared, since a temporary copy lies in a directory the test does
        // not know beforehand.
        QCOMPARE(QFileInfo(args[3]).fileName(), attachedName);
        QCOMPARE(args[4], QStringLiteral("--attach"));
        QCOMPARE(args[5], report);
        QCOMPARE(args[6], QStringLiteral("Vantrex Tech Support <techsupport@vantrex.example>"));

        // The saved file can be attached only if it equals the document. Untitled gives true,
        // saved and unchanged gives false, saved and modified gives true.
        const bool temporary = !saved || modified;
        QCOMPARE(args[3] == own, !temporary);
        QCOMPARE(frame.support().temporaryCopies(), std::size_t(temporary ? 1 : 0));
        // The composer got the calibration as it stands, and the report.
        QCOMPARE(readBytes(bin(QStringLiteral("copies/")) + attachedName).toStdString(), content);
        QVERIFY(readText(bin(QStringLiteral("copies/")) + ReportName + ".txt")
                    .startsWith(QStringLiteral("              Torquill Diagnostic Report:")));
        QCOMPARE(doc.GetPathName(), pathBefore);
        QCOMPARE(doc.GetTitle(), titleBefore);
        QCOMPARE(doc.IsModified(), modified);

        // A temporary copy stays for the composer while the program runs, and goes with it.
        QCOMPARE(QFileInfo::exists(args[3]), true);
        // The third row still has the flag set; the program is ended with a document that has
        // nothing left to save.
        doc.SetModifiedFlag(false);
        // Ended here and not in cleanup(), because the following checks need the state after the
        // program is gone.
        program_.reset();
        QCOMPARE(QFileInfo::exists(args[3]), !temporary);
        // A copy's own directory must go as well. For the saved file this would be dir_ itself,
        // hence the condition.
        if (temporary)
            QVERIFY(!QFileInfo::exists(QFileInfo(args[3]).absolutePath()));
    }

    void withoutAComposerTheFilesAreNamed() {
        SupportCommands& support = program_->frame->support();
        QSignalSpy finished(&support, &SupportCommands::mailFinished);
        // No xdg-email on the PATH, then one that finds no mail program (exit code 3).
        for (const QString& path :
             {dir_.filePath(QStringLiteral("empty")), bin(QStringLiteral(":/usr/bin:/bin"))}) {
            qputenv("PATH", path.toLocal8Bit());
            setExitCode(3);
            watch_.click(QStringLiteral("OK"));
            program_->frame->commands().sendMail->trigger();
            // The signal may already have come during trigger(), and wait() would then wait for
            // another one, so the count is looked at first. takeFirst() below empties the spy for
            // the next pass.
            QVERIFY(finished.count() == 1 || finished.wait(10000));
            QCOMPARE(finished.takeFirst().first().toBool(), false);
            QTRY_VERIFY(!watch_.seen.isEmpty());
            const QString shown = watch_.seen.takeLast();
            QVERIFY2(shown.startsWith(QStringLiteral("Norvane Torquill | No e-mail program could "
                                                     "be started.")),
                     qPrintable(shown));
            QVERIFY(shown.contains(QStringLiteral("<techsupport@vantrex.example>")));
            QVERIFY(
                shown.contains(dir_.filePath(QStringLiteral("reports/") + ReportName + ".txt")));
            // The directory of the copy is not known here, so only the end of its path is checked,
            // with the line break after it.
            QVERIFY(shown.contains(QStringLiteral("/Untitled.gdc\n")));
            QVERIFY(shown.endsWith(QString::fromLatin1(SupportMail::TemporaryCopyNote)));
        }
        QCOMPARE(support.temporaryCopies(), std::size_t(2)); // kept to be attached by hand
    }

    // Exit code 4 is treated differently from 3: the composer did run, so the message speaks of
    // failed sending and the temporary copy is not kept.
    void aFailingComposerIsReportedAndItsCopyRemoved() {
        SupportCommands& support = program_->frame->support();
        QSignalSpy finished(&support, &SupportCommands::mailFinished);
        setExitCode(4);
        watch_.click(QStringLiteral("OK"));
        program_->frame->commands().sendMail->trigger();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        // value() gives an empty string for an index outside the list, so the comparison can be
        // retried while no message has been seen.
        QTRY_COMPARE(watch_.seen.value(watch_.seen.size() - 1),
                     QStringLiteral("Norvane Torquill | Send Mail failed to send message."));
        QCOMPARE(support.temporaryCopies(), std::size_t(0));
        // The script writes its log before it exits, so the path of the removed copy can still be
        // read there as the fourth argument.
        const QStringList args = readText(bin(QStringLiteral("log"))).split('\n');
        QVERIFY(!QFileInfo::exists(args.value(3)));
    }

    void anAddressThatIsNoPlainAddressIsRefused() {
        // In a mailto link, text after "?" is read as further fields, here one naming an
        // attachment. The value is written after the program was built, so the address must be
        // looked up when the command runs. It goes to the settings kept in T.INI, which init()
        // does not clear, so a mail slot added after this one must set its own address.
        program_->doc->settings().writeString(SupportMail::SettingsSection, SupportMail::AddressKey,
                                              "someone@example.com?attach=/etc/passwd");
        watch_.click(QStringLiteral("OK"));
        program_->frame->commands().sendMail->trigger();
        QTRY_VERIFY(!watch_.seen.isEmpty());
        QVERIFY(watch_.seen.last().contains(QStringLiteral("is not a plain e-mail address")));
        // init() emptied both directories, so no log and no report mean that the address was
        // refused before a report was written or the composer started.
        QVERIFY(!QFileInfo::exists(bin(QStringLiteral("log"))));
        QVERIFY(QDir(dir_.filePath(QStringLiteral("reports"))).isEmpty());
    }

private:
    QString bin(const QString& name) const { return dir_.filePath(QStringLiteral("bin/") + name); }
    // The script reads this file at the end of each run, so the code can change between two mails
    // without writing the script again.
    void setExitCode(int code) {
        QFile file(bin(QStringLiteral("exitCode")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(code));
    }

    // Declared before program_ and so destroyed after it: the directory outlasts the program that
    // uses it.
    QTemporaryDir dir_;
    ModalWatch watch_;
    QByteArray path_;
    std::unique_ptr<SimulatedProgram> program_;
    QList<QUrl> opened_;
    bool openerWorks_ = true;
};

// Supplies main() with the application object and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(SupportTest)
#include "support_test.moc"
