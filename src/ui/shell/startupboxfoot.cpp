/*
 * Appends the check box and OK button below whatever the layout already holds.
 */
#include "shell/startupboxfoot.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

QCheckBox* addStartupBoxFoot(QDialog& box, QVBoxLayout& layout, bool shown) {
    layout.addSpacing(8);
    auto* check = new QCheckBox(QObject::tr("Show this message at startup"), &box);
    check->setChecked(shown);
    layout.addWidget(check);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    // accept() is virtual, so OK runs an override such as CStartDlg::accept().
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout.addWidget(buttons);
    return check;
}
