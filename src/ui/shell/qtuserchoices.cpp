/*
 * Puts the core's questions to the user in modal dialogs and turns the answers into plain return
 * values. Each call blocks until its dialog closes; the owner is read through a QPointer, so once
 * that window is destroyed the dialogs simply have no parent.
 */
#include "shell/qtuserchoices.h"

#include "shell/qtnotifier.h"
#include "shell/tableselectdlg.h"
#include "shell/transtypechoicedlg.h"

#include <QMessageBox>

QtUserChoices::QtUserChoices(QWidget* owner, std::function<bool()> save)
    : owner_(owner), save_(std::move(save)) {}

int QtUserChoices::SelectTable(std::uint16_t countWord, bool reading) {
    CTableSelectDlg dialog(countWord, reading, owner_.data());
    dialog.exec();
    // Needs no look at the result of exec(): the dialog sets its choice to TableChoiceCancel when
    // it is rejected.
    return dialog.choice();
}

int QtUserChoices::ChooseTransmissionType(const std::vector<std::string>& displayTexts) {
    CTransTypeChoiceDlg dialog(displayTexts, owner_.data());
    return dialog.exec() == QDialog::Accepted ? dialog.selectedIndex() : -1;
}

bool QtUserChoices::SaveModified(const std::string& title) {
    const QString text =
        QString::fromLatin1(SaveChangesFormat).replace("%s", QString::fromStdString(title));
    const auto answer = QMessageBox::question(
        owner_.data(), QString::fromLatin1(QtNotifier::ApplicationTitle), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // True means the caller may go on. Yes gives that only if the save reports success, so a save
    // that was called off, or an empty save_, counts like Cancel; No goes on without saving.
    if (answer == QMessageBox::Yes)
        return save_ ? save_() : false;
    return answer == QMessageBox::No;
}

bool QtUserChoices::WriteWithoutTransmissionType() {
    return QMessageBox::question(
               owner_.data(), QString::fromLatin1(NoTypeCaption), QString::fromLatin1(NoTypeText),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool QtUserChoices::LoadSuspectTable(int, const std::string& why) {
    const QString text = QString::fromStdString(why) + QLatin1String(SuspectTableQuestion);
    return QMessageBox::warning(owner_.data(), QString::fromLatin1(SuspectTableCaption), text,
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}
