#pragma once

#include "report/diagnosticreport.h"
#include "report/supportmail.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class CGDXDoc;
class QProcess;

// The File menu's support commands. "Generate Diagnostic Report" writes the report and opens
// its HTML file (else its text file) with the desktop's program for it. "E-mail Data to Tech
// Support" prepares the calibration attachment, makes a fresh report and hands both to the
// mail composer (xdg-email, started without a shell); without a composer a message names the
// two files so that they can be attached by hand.
//
// A temporary calibration copy stays until this object goes (with the main window): the
// composer runs on and may read its attachments only when the mail is sent.
class SupportCommands : public QObject {
    Q_OBJECT
public:
    using DocumentOpener = std::function<bool(const QUrl&)>;

    SupportCommands(CGDXDoc& doc, QObject* parent = nullptr);
    ~SupportCommands() override;

    void OnGenerateDiagnosticReport();
    void OnSendMail();

    // Where reports go: the one set, else AppPaths::reportDirectory (a folder of the user's
    // documents for an installed program, made when first asked for).
    QString reportDirectory() const;
    void setReportDirectory(const QString& directory) { reportDirectory_ = directory; }
    // Opens a report file; QDesktopServices::openUrl by default.
    void setDocumentOpener(DocumentOpener opener) { opener_ = std::move(opener); }
    void setReportClock(ReportClock clock) { clock_ = std::move(clock); }
    // The name of the last report written, without extension; empty before one.
    QString lastReportName() const { return lastReportName_; }
    // Temporary calibration copies still kept.
    std::size_t temporaryCopies() const;

signals:
    // The mail composer has finished with the message: `handedOver` when it took it.
    void mailFinished(bool handedOver);

private:
    // Writes a report; false (and a message) when its files could not be written.
    bool writeReport(std::string& name, CDiagnosticReport& report);
    void startComposer(const QString& program, const std::vector<std::string>& arguments,
                       std::size_t attachment, const QString& calibration, const QString& report);
    // The composer ended with `exitCode` (-1: it could not run).
    void composerEnded(int exitCode, std::size_t attachment, const QString& calibration,
                       const QString& report);
    void noComposer(const QString& calibration, const QString& report, bool temporaryCopy);
    void message(const QString& text);

    CGDXDoc& doc_;
    QString reportDirectory_;
    DocumentOpener opener_;
    ReportClock clock_;
    QString lastReportName_;
    std::vector<CalibrationAttachment> attachments_;
};
