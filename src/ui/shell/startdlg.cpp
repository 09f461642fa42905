#include "shell/startdlg.h"

#include "app/gdxdoc.h"

#include <QCheckBox>
#include <QDialogButtonBox>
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
    layout->addSpacing(8);
    showAtStartup_ = new QCheckBox(tr("Show this message at startup"), this);
    showAtStartup_->setChecked(doc.ShowStartBoxAtStartup());
    layout->addWidget(showAtStartup_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CStartDlg::accept);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

void CStartDlg::accept() {
    doc_.SetShowStartBoxAtStartup(showAtStartup_->isChecked());
    QDialog::accept();
}
