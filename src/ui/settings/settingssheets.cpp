/*
 * Opens, rebuilds and closes two settings dialogs that share one document, one undo history and
 * one set of control services. A QPointer tracks each dialog and turns null when that dialog is
 * destroyed; these pointers decide whether a new dialog may open and which one a refresh reaches.
 * Changes sent through the sink run inside the undo recorder, and the wizard's are also collected
 * in a history group that ends either closed or cancelled.
 */
#include "settings/settingssheets.h"

#include "document/gdxdoc.h"
#include "settings/dynamicpropertysheet.h"
#include "shell/documentundo.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QWidget>

#include <memory>

namespace {

// Steps of one edit or text box that follow each other merge; nothing else does.
int mergeKey(const ControlChangeInfo& info) {
    if (info.kind != ControlChangeKind::EditIncrement && info.kind != ControlChangeKind::TextChange)
        return 0;
    // Owner, instance, name and kind all enter the key, so arrow-key steps and typing get
    // different keys even under one name. The mask leaves 30 bits: a hash of 0 gives -1 and the
    // largest gives -1073741824, so the result fits an int and is never the 0 returned above.
    const QString key =
        QStringLiteral("%1|%2|%3|%4")
            .arg(QString::fromStdString(info.owner), QString::fromStdString(info.instance),
                 QString::fromStdString(info.logicalName))
            .arg(static_cast<int>(info.kind));
    // Negative, so that it never meets the tuning view's keys (1 and up).
    return -1 - static_cast<int>(qHash(key) & 0x3FFFFFFF);
}

} // namespace

void SettingsUndoSink::RunControlChange(const ControlChangeInfo& info,
                                        const std::function<void()>& change) {
    undo_.record(QString::fromStdString(ControlChangeName(info)), change, mergeKey(info));
}

SettingsSheets::SettingsSheets(CGDXDoc& doc, DocumentUndo& undo, Notifier& notifier,
                               HelpViewerHost& help, QWidget& window)
    : QObject(&window), doc_(doc), undo_(undo), notifier_(notifier), help_(help), window_(window),
      sink_(undo) {}

SettingsSheets::~SettingsSheets() {
    delete sheet_.data();
}

CDynamicPropertySheet* SettingsSheets::settingsSheet() const {
    return sheet_.data();
}

CDynamicPropertySheet* SettingsSheets::wizard() const {
    return wizard_.data();
}

void SettingsSheets::addUndoKeys(QWidget& dialog) {
    // The main window's Edit commands do not reach a window of its own, let alone a modal one.
    auto* undo = new QAction(tr("Undo"), &dialog);
    undo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    connect(undo, &QAction::triggered, this, [this] { undo_.undo(); });
    auto* redo = new QAction(tr("Redo"), &dialog);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(redo, &QAction::triggered, this, [this] { undo_.redo(); });
    dialog.addActions({undo, redo});
}

ControlServices SettingsSheets::services() {
    return {&sink_, &help_, &programs_};
}

void SettingsSheets::OpenSystemSettings() {
    if (sheet_)
        return;
    auto* sheet = new CDynamicPropertySheet(SheetMode::SystemSettings,
                                            {&doc_, &undo_, &notifier_, services()}, &window_);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setModal(false);
    addUndoKeys(*sheet);
    // Stored before the pages are built, so a call that comes back here meanwhile finds a sheet
    // and returns. If building fails, the delete below turns the pointer null again and a later
    // call can try anew.
    sheet_ = sheet;
    if (!sheet->BuildPages(&doc_)) {
        delete sheet;
        return;
    }
    // Page 1 is built once too, so that its options are in line before the user looks.
    if (sheet->pageCount() >= 2 && sheet->SetActivePage(1))
        sheet->SetActivePage(0);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void SettingsSheets::CloseSystemSettings() {
    if (sheet_) {
        // With WA_DeleteOnClose, close() leaves the deletion to the event loop; the explicit
        // delete makes sheet_ null by the time this returns. If closing had already destroyed the
        // sheet, the delete would get null and do nothing.
        sheet_->close();
        delete sheet_.data();
    }
}

void SettingsSheets::RunSetupWizard() {
    if (sheet_ || wizard_)
        return;
    auto wizard = std::make_unique<CDynamicPropertySheet>(
        SheetMode::InitialSetup, SettingsContext{&doc_, &undo_, &notifier_, services()}, &window_);
    wizard_ = wizard.get();
    addUndoKeys(*wizard);
    // What the wizard changes is one step; Cancel undoes it.
    CalibrationHistory& history = undo_.history();
    // Opened before the pages are built, so that whatever building changes belongs to the step
    // too. The wizard is destroyed before the group ends, which keeps changes made during its
    // destruction inside as well. A failed BuildPages skips exec() and takes the cancel branch.
    history.openGroup();
    const bool finished = wizard->BuildPages(&doc_) && wizard->exec() == QDialog::Accepted;
    wizard.reset();
    const std::string name = tr("Initial Setup").toStdString();
    if (finished)
        history.closeGroup(name);
    else
        history.cancelGroup(name);
}

void SettingsSheets::RefreshSettingsSheet(bool visitAll) {
    const bool realType =
        doc_.identity().transmissionType != ApplicationIdentity::NoTransmissionType;
    // The wizard runs modally: it takes the sheet's place.
    CDynamicPropertySheet* open = wizard_ ? wizard_.data() : sheet_.data();
    if (open != nullptr) {
        open->RebuildPages();
    } else if (visitAll && realType) {
        OpenSystemSettings();
        open = sheet_.data();
    }
    // Tested again because OpenSystemSettings leaves sheet_ null when the pages cannot be built.
    if (open != nullptr && visitAll && realType)
        open->VisitAllPages();
}

void SettingsSheets::Refresh() {
    for (CDynamicPropertySheet* open : {wizard_.data(), sheet_.data()})
        if (open != nullptr)
            open->Refresh();
}
