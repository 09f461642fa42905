#include "settings/settingssheets.h"

#include "document/gdxdoc.h"
#include "settings/dynamicpropertysheet.h"
#include "shell/documentundo.h"

#include <QHash>
#include <QWidget>

#include <memory>

namespace {

// Steps of one edit or text box that follow each other merge; nothing else does.
int mergeKey(const ControlChangeInfo& info) {
    if (info.kind != ControlChangeKind::EditIncrement && info.kind != ControlChangeKind::TextChange)
        return 0;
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

void SettingsSheets::RunSetupWizard() {
    if (sheet_ || wizard_)
        return;
    auto wizard = std::make_unique<CDynamicPropertySheet>(
        SheetMode::InitialSetup, SettingsContext{&doc_, &undo_, &notifier_, services()}, &window_);
    wizard_ = wizard.get();
    if (wizard->BuildPages(&doc_))
        wizard->exec();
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
    if (open != nullptr && visitAll && realType)
        open->VisitAllPages();
}

void SettingsSheets::Refresh() {
    for (CDynamicPropertySheet* open : {wizard_.data(), sheet_.data()})
        if (open != nullptr)
            open->Refresh();
}
