#pragma once

#include "controls/controlservices.h"
#include "definition/applicationidentity.h"
#include "settings/settingsearch.h"
#include "settings/settingsscale.h"
#include "settings/sheetpages.h"

#include <QDialog>

#include <functional>
#include <vector>

class CGDXDoc;
class CSettingsPage;
class DocumentUndo;
class Notifier;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

// What a settings sheet works with: the document, its undo history (every user change of a
// control is one step of it, and building pages may change the calibration outside it), the
// notifier for the sheet's help, and the controls' seams.
struct SettingsContext {
    CGDXDoc* doc = nullptr;
    DocumentUndo* undo = nullptr;
    Notifier* notifier = nullptr;
    ControlServices services;
};

// A settings sheet built from the definition: the modeless "System Settings" window with one
// tab per page, or the modal "Initial Setup" wizard that steps through its pages with Back,
// Next and Finish. Page 0 (normally the Transmission Type page) lives as long as the sheet;
// the other pages are replaced whenever the definition changes (RebuildPages). Showing a page
// builds its controls anew. Ctrl+F finds a setting by the words of its label or help text.
class CDynamicPropertySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* BackText = "< &Back";
    static constexpr const char* NextText = "&Next >";
    static constexpr const char* FinishText = "Finish";
    static constexpr const char* CancelText = "Cancel";

    CDynamicPropertySheet(SheetMode mode, const SettingsContext& context,
                          QWidget* parent = nullptr);
    ~CDynamicPropertySheet() override;

    SheetMode mode() const { return mode_; }
    bool wizardMode() const { return mode_ == SheetMode::InitialSetup; }

    // Adds the definition's pages (remembering `doc` when given) and shows page 0. False
    // without a document.
    bool BuildPages(CGDXDoc* doc);
    // Pages from index 1 are replaced by the current definition's; page 0 stays and is shown.
    void RebuildPages();
    // Every tab shows its page's title; placeholder tabs cannot be chosen.
    void SetTabTitles();
    // Shows page `index`: false for a placeholder page or an index out of range. Showing
    // the page that is shown builds it again.
    bool SetActivePage(int index);
    // Shows every page in turn, then page 0, so that every option writes its state.
    void VisitAllPages();
    // The calibration changed beneath the sheet (undo, redo, the graph controls): the pages
    // follow, rebuilt when the definition changed, and the page shown stays shown.
    void Refresh();

    int pageCount() const { return static_cast<int>(pages_.size()); }
    CSettingsPage* page(int index) const;
    int activeIndex() const { return active_; }
    CSettingsPage* activePage() const { return page(active_); }
    QTabWidget* tabs() const { return tabs_; }
    QScrollArea* scrollArea(int index) const;

    // --- wizard -------------------------------------------------------------------------------
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* finishButton() const { return finish_; }
    QPushButton* cancelButton() const { return cancel_; }

    // --- finding a setting --------------------------------------------------------------------
    // Shows the find field (Ctrl+F).
    void ShowFind();
    QLineEdit* findField() const { return findField_; }
    QLabel* findStatus() const { return findStatus_; }
    // Shows the next setting matching the find field's words: its page, with the control
    // focused. False when nothing matches.
    bool FindNext();

    // --- for the pages ----------------------------------------------------------------------
    CGDXDoc* document() const { return doc_; }
    const SettingsScale& scale() const { return scale_; }
    ControlServices services() const { return context_.services; }
    // A control asked for RebuildPages: done after its event.
    void requestRebuildPages();
    // A control asked for its page's controls to be built again (after its event).
    void rebuildOptionControls(CSettingsPage& page);

    // Closing: an edit box with the focus commits first.
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createFindBar();
    void createWizardButtons();
    void addPage(const SettingsPageSpec& spec);
    void removePage(int index);
    void onTabChosen(int index);
    // Runs page work that may write option states, outside the undo history.
    void outsideHistory(const std::function<void()>& work);
    void updateWizardButtons();
    void fitToPages();
    void showSheetHelp();
    std::vector<SettingsSearchPage> searchPages() const;

    SheetMode mode_;
    SettingsContext context_;
    CGDXDoc* doc_ = nullptr;
    SettingsScale scale_;
    std::vector<CSettingsPage*> pages_;
    int active_ = -1;
    bool restructuring_ = false;   // tab changes are the sheet's own
    ApplicationIdentity builtFor_; // the definition the pages were built for
    QTabWidget* tabs_ = nullptr;
    QLabel* heading_ = nullptr; // the wizard's page title
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findField_ = nullptr;
    QLabel* findStatus_ = nullptr;
    std::vector<SettingMatch> matches_;
    QString matchedQuery_;
    int match_ = -1;
};
