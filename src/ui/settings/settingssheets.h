#pragma once

#include "controls/controlservices.h"
#include "controls/qtprogramstarter.h"

#include <QObject>
#include <QPointer>

class CDynamicPropertySheet;
class CGDXDoc;
class DocumentUndo;
class Notifier;
class QWidget;

// Every user change of a settings control as one step of the calibration's undo history,
// named after the control; successive steps of one edit box (arrow keys, wheel) or one text
// box (typing) merge into one.
class SettingsUndoSink : public ControlChangeSink {
public:
    explicit SettingsUndoSink(DocumentUndo& undo) : undo_(undo) {}
    void RunControlChange(const ControlChangeInfo& info,
                          const std::function<void()>& change) override;

private:
    DocumentUndo& undo_;
};

// The main window's settings sheets: the modeless "System Settings" sheet (one at a time) and
// the modal "Initial Setup" wizard, with the seams their controls use.
class SettingsSheets : public QObject {
    Q_OBJECT
public:
    SettingsSheets(CGDXDoc& doc, DocumentUndo& undo, Notifier& notifier, HelpViewerHost& help,
                   QWidget& window);
    ~SettingsSheets() override;

    // View > Configure System Settings: opens the sheet unless it is open.
    void OpenSystemSettings();
    // Closes the System Settings sheet at once (File New asked to).
    void CloseSystemSettings();
    // View > Initial Setup Wizard (and File New): runs the wizard modally unless the System
    // Settings sheet is open. Its changes become one undo step "Initial Setup"; Cancel (or
    // closing it) undoes that step, so Redo can bring them back.
    void RunSetupWizard();
    // The calibration was replaced (new, open, read) or, with visitAll, identification loaded
    // another definition: an open sheet rebuilds its pages; with visitAll and a real
    // transmission type every page is shown once (the sheet opening when it was closed), so
    // that every option writes its state into the new calibration.
    void RefreshSettingsSheet(bool visitAll);
    // The calibration changed beneath an open sheet (undo, redo, graph controls).
    void Refresh();

    CDynamicPropertySheet* settingsSheet() const;
    CDynamicPropertySheet* wizard() const;
    bool settingsSheetOpen() const { return !sheet_.isNull(); }

private:
    ControlServices services();
    // Ctrl+Z / Alt+Backspace and Ctrl+Y / Ctrl+Shift+Z in a sheet's own window.
    void addUndoKeys(QWidget& dialog);

    CGDXDoc& doc_;
    DocumentUndo& undo_;
    Notifier& notifier_;
    HelpViewerHost& help_;
    QWidget& window_;
    QtProgramStarter programs_;
    SettingsUndoSink sink_;
    QPointer<CDynamicPropertySheet> sheet_;
    QPointer<CDynamicPropertySheet> wizard_;
};
