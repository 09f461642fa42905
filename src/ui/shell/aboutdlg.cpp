/*
 * Builds a small dialog from the version line, a purpose text and a licence line with the build
 * id, and ends it with a check box for showing it at startup. The document supplies the package
 * letter and the box's initial state, and gets that state back when the dialog is accepted.
 */
#include "shell/aboutdlg.h"

#include "calibration/buildinfo.h"
#include "calibration/calibrationlimits.h"
#include "document/gdxdoc.h"
#include "shell/startupboxfoot.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

std::string CAboutDlg::VersionText(char packageLetter) {
    char text[64];
    // The minor number is padded to two digits, so 5 and 3 give "5.03" and not "5.3".
    std::snprintf(text, sizeof text, "Torquill, Version %d.%02d", SoftwareMajor, SoftwareMinor);
    std::string version = text;
    if (packageLetter != 0)
        version += packageLetter;
    // A letter of 0 means there is none, and the text then ends with the number.
    return version;
}

CAboutDlg::CAboutDlg(CGDXDoc& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowTitle(QString::fromLatin1(Caption));
    auto* layout = new QVBoxLayout(this);
    auto* version = new QLabel(QString::fromStdString(VersionText(doc.packageLetter())), this);
    QFont bold = version->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    version->setFont(bold);
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version);
    auto* purpose = new QLabel(QString::fromLatin1(Purpose), this);
    purpose->setWordWrap(true);
    layout->addWidget(purpose);
    auto* licence =
        new QLabel(QStringLiteral("Build %1. Free software under the GNU General Public "
                                  "License, version 3 or later (GPL-3.0-or-later).")
                       .arg(QString::fromLatin1(BuildInfo::buildId())),
                   this);
    licence->setObjectName(QStringLiteral("licence"));
    licence->setWordWrap(true);
    layout->addWidget(licence);
    showAtStartup_ = addStartupBoxFoot(*this, *layout, doc.ShowAboutAtStartup());
    setMinimumWidth(380);
}

void CAboutDlg::accept() {
    // Reached through OK only; leaving the dialog by reject() keeps the document's setting as it
    // was.
    doc_.SetShowAboutAtStartup(showAtStartup_->isChecked());
    QDialog::accept();
}
