/*
 * Runs a modal save dialog and hands back the chosen name without writing a file.
 */
#include "shell/savefiledialog.h"

#include <QFileDialog>

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // The dialog gets no directory above, so a full path here also sets the folder it opens in.
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
