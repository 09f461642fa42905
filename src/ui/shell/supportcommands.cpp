/*
 * Writes diagnostic reports and hands a calibration with its report to the desktop's mail
 * composer. Both commands build a CDiagnosticReport and pass it through writeReport(), which
 * reports a failure and records the name. Sending then continues asynchronously: OnSendMail()
 * stores the attachment in attachments_, startComposer() launches the process with the
 * attachment's index, and composerEnded() picks the entry up again when the process reports back.
 * mailFinished is emitted once a composer was looked for, not when preparation failed earlier.
 */
#include "shell/supportcommands.h"

#include "base/apppaths.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

constexpr const char* ReportFailedText = "The diagnostic report could not be written to %1.";
constexpr const char* ReportNotOpenedText =
    "The diagnostic report was written to these files; no program could be found to show "
    "them:\n\n%1\n%2";
constexpr const char* ReportSavedText = "Diagnostic report saved as %1 and %2";
constexpr const char* ReportShownText =
    "The diagnostic report was written to these files:\n\n%1\n%2";
// xdg-email's exit code when no method of composing a mail is available.
constexpr int NoComposerExitCode = 3;

// The wait cursor while a command holds the program.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; a copy of
    // this object would restore twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString absolute(const std::string& path) {
    return QFileInfo(fromStd(path)).absoluteFilePath();
}

} // namespace

SupportCommands::SupportCommands(CGDXDoc& doc, QObject* parent)
    : QObject(parent), doc_(doc),
      opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      clock_(LocalTimeNow) {}

SupportCommands::~SupportCommands() = default;

QString SupportCommands::reportDirectory() const {
    return reportDirectory_.isEmpty() ? fromStd(AppPaths::reportDirectory(doc_.appDir()))
                                      : reportDirectory_;
}

std::size_t SupportCommands::temporaryCopies() const {
    std::size_t n = 0;
    for (const CalibrationAttachment& a : attachments_)
        n += a.temporary() ? 1 : 0;
    return n;
}

void SupportCommands::message(const QString& text) {
    doc_.notifier().message(text.toStdString(), "", MessageIcon::Warning, MessageButtons::Ok);
}

// `name` goes in as the base name and is read again after the write, as are the paths the callers
// build from it, so they follow any change the report makes to it. The last name is cleared first:
// after a failure lastReportName() is empty, not that of an older report.
bool SupportCommands::writeReport(std::string& name, CDiagnosticReport& report) {
    lastReportName_.clear();
    if (!report.WriteDiagnosticReport(name)) {
        message(QString::fromLatin1(ReportFailedText).arg(absolute(report.directory())));
        return false;
    }
    lastReportName_ = fromStd(name);
    return true;
}

// --- Generate Diagnostic Report
// -------------------------------------------------------------------

void SupportCommands::OnGenerateDiagnosticReport() {
    CDiagnosticReport report(doc_, reportDirectory().toStdString(), clock_);
    std::string name = CDiagnosticReport::BaseName;
    {
        // The inner block gives the normal cursor back before the report is opened and the closing
        // message waits for the user.
        WaitCursor wait;
        if (!writeReport(name, report))
            return;
    }
    const QString html = absolute(report.HtmlPath(name));
    const QString text = absolute(report.TextPath(name));
    // The status bar says where the report went, whether a program shows it or not.
    doc_.notifier().status(QString::fromLatin1(ReportSavedText).arg(html, text).toStdString());
    // The text file is tried only when the opener refuses the HTML file.
    const bool shown = opener_(QUrl::fromLocalFile(html)) || opener_(QUrl::fromLocalFile(text));
    doc_.notifier().message(QString::fromLatin1(shown ? ReportShownText : ReportNotOpenedText)
                                .arg(html, text)
                                .toStdString(),
                            "", MessageIcon::Information, MessageButtons::Ok);
}

// --- E-mail Data to Tech Support
// ------------------------------------------------------------------

void SupportCommands::OnSendMail() {
    const std::string address = SupportMail::Address(doc_.settings());
    // Checked before anything is written, so a bad address leaves neither a calibration copy nor a
    // report behind.
    if (!SupportMail::IsPlainAddress(address)) {
        message(QString::fromLatin1(SupportMail::BadAddressFormat).arg(fromStd(address)));
        return;
    }
    CalibrationAttachment attachment;
    std::string name = CDiagnosticReport::BaseName;
    CDiagnosticReport report(doc_, reportDirectory().toStdString(), clock_);
    {
        WaitCursor wait;
        if (!attachment.Prepare(doc_)) {
            message(QString::fromLatin1(SupportMail::CopyFailedText));
            return;
        }
        if (!writeReport(name, report))
            return; // the copy goes with `attachment`
    }
    // Path and temporary flag are read before the attachment is moved into the list, since the
    // local object must not be relied on afterwards.
    const QString calibration = absolute(attachment.path());
    const QString reportFile = absolute(report.TextPath(name));
    const bool temporary = attachment.temporary();
    attachments_.push_back(std::move(attachment));
    // An index instead of a pointer, because a later push_back may move the elements. Entries are
    // only appended and never erased, so the index stays valid while the composer runs.
    const std::size_t index = attachments_.size() - 1;

    const QString program =
        QStandardPaths::findExecutable(QString::fromLatin1(SupportMail::ComposerProgram));
    // The attachment is already in the list at this point, so a temporary copy outlives this
    // function and the user can attach it by hand.
    if (program.isEmpty()) {
        noComposer(calibration, reportFile, temporary);
        emit mailFinished(false);
        return;
    }
    startComposer(program,
                  SupportMail::ComposerArguments(
                      {calibration.toStdString(), reportFile.toStdString()}, address),
                  index, calibration, reportFile);
}

void SupportCommands::startComposer(const QString& program,
                                    const std::vector<std::string>& arguments,
                                    std::size_t attachment, const QString& calibration,
                                    const QString& report) {
    QStringList args;
    for (const std::string& a : arguments)
        args << fromStd(a);
    // The composer may run as long as the mail program it starts: it is not waited for.
    auto* process = new QProcess(this);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The captures are copies because the process ends long after the caller's strings are gone.
    // With `this` as the context, the connection ends with this object.
    connect(process, &QProcess::finished, this,
            [=, this](int exitCode, QProcess::ExitStatus status) {
                // The exit code means nothing after a crash, so 1 replaces it: being none of 0, -1
                // and NoComposerExitCode, it leads to the send-failed branch.
                composerEnded(status == QProcess::NormalExit ? exitCode : 1, attachment,
                              calibration, report);
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [=, this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash also ends in finished()
        // A process that failed to start emits no finished(), so this is its only report; with the
        // filter above, one process reaches composerEnded() once.
        composerEnded(-1, attachment, calibration, report);
        process->deleteLater();
    });
    // Started only after both handlers are connected, so that an immediate failure is reported
    // too.
    process->start(program, args);
}

// Code 0 means the message was taken, and the copy stays for the mail program to read. With -1 or
// 3 the user is told which files to attach, so the copy stays as well. Any other code, such as 1,
// removes the copy and reports the failure.
void SupportCommands::composerEnded(int exitCode, std::size_t attachment,
                                    const QString& calibration, const QString& report) {
    const bool temporary = attachments_[attachment].temporary();
    if (exitCode == 0) {
        emit mailFinished(true);
        return;
    }
    if (exitCode == -1 || exitCode == NoComposerExitCode) {
        noComposer(calibration, report, temporary);
    } else {
        // Nobody took the message: the copy is of no further use.
        attachments_[attachment].Remove();
        doc_.notifier().message(SupportMail::SendFailedText, "", MessageIcon::Warning,
                                MessageButtons::Ok);
    }
    emit mailFinished(false);
}

void SupportCommands::noComposer(const QString& calibration, const QString& report,
                                 bool temporaryCopy) {
    const std::string address = SupportMail::Address(doc_.settings());
    // One arg() call with all three strings fills the places in a single pass, so a path that
    // itself contains "%2" is not taken for a placeholder.
    QString text = QString::fromLatin1(SupportMail::NoComposerFormat)
                       .arg(fromStd(address), calibration, report);
    if (temporaryCopy)
        text += QString::fromLatin1(SupportMail::TemporaryCopyNote);
    doc_.notifier().message(text.toStdString(), "", MessageIcon::Information, MessageButtons::Ok);
}
