/*
 * Builds the box from three paragraphs and the shared foot, whose check box it keeps so that
 * accept() can read it. The document supplies the initial state and takes the new one, so it must
 * outlive the box.
 */
#include "shell/startdlg.h"

#include "document/gdxdoc.h"
#include "shell/startupboxfoot.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr const char* OpenParagraph =
    "To start from an existing calibration, choose \"Open...\" from the \"File\" menu and "
    "select a calibration file (.gdc), or choose \"Read Calibration from Controller\" to start "
    "from the calibration the controller is running.";
constexpr const char* NewParagraph =
    "To start from scratch, choose \"New\" from the \"File\" menu; the settings then start "
    "from the controller's defaults.";

QLabel* paragraph(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

CStartDlg::CStartDlg(CGDXDoc& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowTitle(QString::fromLatin1(Caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paragraph(Introduction, this));
    layout->addWidget(paragraph(OpenParagraph, this));
    layout->addWidget(paragraph(NewParagraph, this));
    showAtStartup_ = addStartupBoxFoot(*this, *layout, doc.ShowStartBoxAtStartup());
    // Word-wrapped labels can shrink to a narrow column, so the width needs a lower limit.
    setMinimumWidth(440);
}

// Only OK comes through here; closing the box with Escape leaves the setting as it was. The state
// is stored before the base class ends the dialog.
void CStartDlg::accept() {
    doc_.SetShowStartBoxAtStartup(showAtStartup_->isChecked());
    QDialog::accept();
}
