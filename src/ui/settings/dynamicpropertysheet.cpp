/*
 * Builds a settings window from the document's definition and keeps its pages in step with it.
 * Each page sits in pages_ and, inside a scroll area, in the tab widget at the same index, with
 * active_ naming the one shown. Tabs, wizard buttons, searches and rebuilds change pages through
 * SetActivePage, which lets the page left drop its controls and the page entered build its own.
 * Refresh notices another definition by its identity, and RebuildPages adds the new pages before
 * it takes the old ones away. Page work that may write option states runs through outsideHistory,
 * so it does not become an undo step.
 */
#include "settings/dynamicpropertysheet.h"

#include "base/notifier.h"
#include "document/gdxdoc.h"
#include "settings/sectioninstances.h"
#include "settings/settingspage.h"
#include "settings/settingstexts.h"
#include "shell/documentundo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

CDynamicPropertySheet::CDynamicPropertySheet(SheetMode mode, const SettingsContext& context,
                                             QWidget* parent)
    : QDialog(parent), mode_(mode), context_(context), doc_(context.doc) {
    setWindowTitle(QString::fromLatin1(wizardMode() ? SettingsText::InitialSetupCaption
                                                    : SettingsText::SystemSettingsCaption));
    setObjectName(wizardMode() ? QStringLiteral("InitialSetup") : QStringLiteral("SystemSettings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    scale_ = SettingsScale::ForWidget(*this);

    auto* layout = new QVBoxLayout(this);
    if (wizardMode()) {
        heading_ = new QLabel(this);
        QFont bold = heading_->font();
        bold.setBold(true);
        heading_->setFont(bold);
        layout->addWidget(heading_);
    }
    tabs_ = new QTabWidget(this);
    tabs_->setUsesScrollButtons(true);
    if (wizardMode())
        tabs_->tabBar()->hide();
    connect(tabs_, &QTabWidget::currentChanged, this, &CDynamicPropertySheet::onTabChosen);
    layout->addWidget(tabs_, 1);
    createFindBar();
    layout->addWidget(findBar_);
    if (wizardMode())
        createWizardButtons();

    // Both shortcuts belong to the window, not to one control. F3 repeats the search even while
    // the find bar is hidden, because the field keeps its text.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &CDynamicPropertySheet::ShowFind);
    auto* again = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(again, &QShortcut::activated, this, &CDynamicPropertySheet::FindNext);
}

// The pages are children within the tab widget, and QWidget deletes its children after this
// class's own members are gone. A page's destructor must therefore not reach back into the sheet.
CDynamicPropertySheet::~CDynamicPropertySheet() {
    // The pages go with the tab widget; none is shown any more.
    active_ = -1;
}

void CDynamicPropertySheet::createFindBar() {
    findBar_ = new QWidget(this);
    auto* row = new QHBoxLayout(findBar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Find setting:"), findBar_));
    findField_ = new QLineEdit(findBar_);
    findField_->setClearButtonEnabled(true);
    findField_->setPlaceholderText(tr("a word of its label or help"));
    // The filter sees Escape in the field before the dialog does; see eventFilter.
    findField_->installEventFilter(this);
    row->addWidget(findField_, 1);
    findStatus_ = new QLabel(findBar_);
    row->addWidget(findStatus_, 1);
    connect(findField_, &QLineEdit::returnPressed, this, &CDynamicPropertySheet::FindNext);
    connect(findField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing only searches and counts; the page stays as it is. Recording the query here lets
        // the next FindNext reuse this list, and match_ at -1 makes it start with the first match.
        matchedQuery_ = text;
        match_ = -1;
        matches_ = doc_ != nullptr ? FindSettings(*doc_, searchPages(), text.toStdString())
                                   : std::vector<SettingMatch>{};
        if (text.trimmed().isEmpty())
            findStatus_->clear();
        else if (matches_.empty())
            findStatus_->setText(tr("No setting found"));
        else if (matches_.size() == 1)
            findStatus_->setText(tr("1 setting found"));
        else
            findStatus_->setText(tr("%1 settings found").arg(matches_.size()));
    });
    findBar_->hide();
}

void CDynamicPropertySheet::createWizardButtons() {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    back_ = new QPushButton(QString::fromLatin1(BackText), this);
    next_ = new QPushButton(QString::fromLatin1(NextText), this);
    finish_ = new QPushButton(QString::fromLatin1(FinishText), this);
    cancel_ = new QPushButton(QString::fromLatin1(CancelText), this);
    next_->setDefault(true);
    finish_->setDefault(true);
    for (QPushButton* button : {back_, next_, finish_, cancel_})
        row->addWidget(button);
    // The cast holds because the constructor gives the sheet a QVBoxLayout; the two have to change
    // together.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    // A step past either end does nothing, because SetActivePage refuses an index out of range.
    connect(back_, &QPushButton::clicked, this, [this] { SetActivePage(active_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { SetActivePage(active_ + 1); });
    connect(finish_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // No page is built yet, so active_ is -1 and only Cancel stays visible.
    updateWizardButtons();
}

// --- pages --------------------------------------------------------------------------------------

CSettingsPage* CDynamicPropertySheet::page(int index) const {
    // The -1 that active_ holds while no page is shown also gives null here, so activePage() needs
    // a null check.
    return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

QScrollArea* CDynamicPropertySheet::scrollArea(int index) const {
    return qobject_cast<QScrollArea*>(tabs_->widget(index));
}

void CDynamicPropertySheet::addPage(const SettingsPageSpec& spec) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new CSettingsPage(*this, spec, doc_);
    scroll->setWidget(page);
    // The first tab added becomes current at once and signals it. The flag keeps onTabChosen from
    // acting on a page that is not in pages_ yet.
    restructuring_ = true;
    tabs_->addTab(scroll, page->title());
    restructuring_ = false;
    pages_.push_back(page);
}

void CDynamicPropertySheet::removePage(int index) {
    CSettingsPage* removed = page(index);
    if (removed == nullptr)
        return;
    // The page shown drops its controls while it is still in pages_. If a later page is shown, its
    // index moves down with it: with page 3 active, removing page 1 makes it page 2.
    if (active_ == index) {
        removed->OnKillActive();
        active_ = -1;
    } else if (active_ > index) {
        --active_;
    }
    pages_.erase(pages_.begin() + index);
    QWidget* tab = tabs_->widget(index);
    // Removing the current tab makes the tab widget choose another one and signal it, which must
    // not count as the user's choice. removeTab does not delete the scroll area, so that is done
    // below, and the page goes with it.
    restructuring_ = true;
    tabs_->removeTab(index);
    restructuring_ = false;
    tab->hide();
    // Not now: the page may be inside the event that asked for the rebuild.
    tab->deleteLater();
}

bool CDynamicPropertySheet::BuildPages(CGDXDoc* doc) {
    if (doc != nullptr)
        doc_ = doc;
    if (doc_ == nullptr)
        return false;
    // New pages are appended behind those already there. The page count handed over is taken once,
    // before the first of them is added.
    for (const SettingsPageSpec& spec : PlanSheetPages(doc_->definition(), mode_, pageCount()))
        addPage(spec);
    // Refresh compares this identity with the document's to see whether the pages still fit the
    // definition.
    builtFor_ = doc_->identity();
    SetTabTitles();
    SetActivePage(0);
    return true;
}

void CDynamicPropertySheet::RebuildPages() {
    const int previous = pageCount();
    if (!BuildPages(nullptr))
        return;
    SetTabTitles();
    // The new pages stand behind the old ones at this point. If 4 pages stood and 5 were added at
    // 4 to 8, removing 3, 2 and 1 leaves page 0 and the new ones at 1 to 5. Going downwards keeps
    // the indices still to be removed valid.
    for (int i = previous - 1; i >= 1; --i)
        removePage(i);
    updateWizardButtons();
    fitToPages();
}

void CDynamicPropertySheet::SetTabTitles() {
    for (int i = 0; i < pageCount(); ++i) {
        const CSettingsPage* p = pages_[static_cast<std::size_t>(i)];
        tabs_->setTabText(i, p->title());
        tabs_->setTabToolTip(i, QString::fromStdString(p->spec().helpText));
        tabs_->setTabEnabled(i, !p->isPlaceholder());
    }
}

bool CDynamicPropertySheet::SetActivePage(int index) {
    CSettingsPage* shown = page(index);
    if (shown == nullptr || shown->isPlaceholder())
        return false;
    // Showing the same page again skips OnKillActive, since OnSetActive clears the old controls
    // itself.
    if (active_ != index)
        if (CSettingsPage* leaving = page(active_))
            leaving->OnKillActive();
    active_ = index;
    // After a click on a tab the tab widget is already there; otherwise it follows, with its
    // signal ignored.
    if (tabs_->currentIndex() != index) {
        restructuring_ = true;
        tabs_->setCurrentIndex(index);
        restructuring_ = false;
    }
    outsideHistory([shown] { shown->OnSetActive(); });
    updateWizardButtons();
    fitToPages(); // the page's controls may reach beyond the pages built before
    return true;
}

void CDynamicPropertySheet::onTabChosen(int index) {
    if (restructuring_)
        return;
    if (!SetActivePage(index)) {
        // The page refused to be shown, so the tab bar goes back to the page that still is.
        restructuring_ = true;
        tabs_->setCurrentIndex(active_);
        restructuring_ = false;
    }
}

void CDynamicPropertySheet::VisitAllPages() {
    // Placeholder pages are passed over, as SetActivePage refuses them.
    for (int i = 0; i < pageCount(); ++i)
        SetActivePage(i);
    SetActivePage(0);
}

void CDynamicPropertySheet::Refresh() {
    if (doc_ == nullptr)
        return;
    // Taken before the rebuild, which ends on page 0. Afterwards the same position is shown again
    // if the new definition has that many pages.
    const int shown = active_;
    if (!(doc_->identity() == builtFor_)) {
        RebuildPages();
        if (shown > 0 && shown < pageCount())
            SetActivePage(shown);
    } else if (shown >= 0) {
        // The definition is the same, but building the page again makes its controls read the
        // changed calibration.
        SetActivePage(shown);
    }
}

void CDynamicPropertySheet::requestRebuildPages() {
    // With the sheet as the timer's context, the rebuild is dropped if the sheet is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { outsideHistory([this] { RebuildPages(); }); });
}

void CDynamicPropertySheet::rebuildOptionControls(CSettingsPage& target) {
    // By the time the request arrives, the page may have been removed and be waiting for deletion,
    // or another page may be shown. A page that is not shown builds its controls anyway when it
    // next is.
    if (std::find(pages_.begin(), pages_.end(), &target) == pages_.end() || activePage() != &target)
        return;
    outsideHistory([&target] { target.AfterOptionChange(GlobalInfluence::RebuildControls); });
}

void CDynamicPropertySheet::outsideHistory(const std::function<void()>& work) {
    if (context_.undo != nullptr)
        context_.undo->outside(work);
    else
        work();
}

// --- size and buttons ---------------------------------------------------------------------------

void CDynamicPropertySheet::updateWizardButtons() {
    if (!wizardMode() || back_ == nullptr)
        return;
    // With three pages, page 0 offers Next, page 1 Back and Next, and page 2 Back and Finish. With
    // a single page none of them applies, so all three are hidden and Cancel remains.
    const int count = pageCount();
    bool back = false;
    bool next = false;
    bool finish = false;
    if (active_ == 0)
        next = count >= 2;
    else if (active_ > 0 && active_ == count - 1)
        back = finish = true;
    else if (active_ > 0)
        back = next = true;
    const bool any = back || next || finish;
    // Asked before Next is hidden, because hiding a widget takes the focus from it.
    const bool nextHadFocus = next_->hasFocus();
    back_->setVisible(any);
    back_->setEnabled(back);
    next_->setVisible(any && !finish);
    next_->setEnabled(next);
    finish_->setVisible(finish);
    if (nextHadFocus && finish)
        finish_->setFocus(Qt::TabFocusReason); // Finish takes the place of Next
    if (heading_ != nullptr)
        heading_->setText(activePage() != nullptr ? activePage()->title() : QString());
}

void CDynamicPropertySheet::fitToPages() {
    // The window must hold the standard page size and the largest minimum size among the pages.
    QSize content = scale_.pageSize();
    for (const CSettingsPage* p : pages_)
        content = content.expandedTo(p->minimumSize());
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    const QMargins margins = layout()->contentsMargins();
    int height = content.height() + tabs_->tabBar()->sizeHint().height() + frame + margins.top() +
                 margins.bottom();
    if (heading_ != nullptr)
        height += heading_->sizeHint().height() + layout()->spacing();
    if (back_ != nullptr)
        height += cancel_->sizeHint().height() + layout()->spacing();
    QSize wanted(content.width() + frame + margins.left() + margins.right(), height);
    // The window takes at most 95 percent of the free screen, such as 1824 by 950 of 1920 by 1000;
    // beyond that the pages scroll. It is never made smaller than it already is.
    if (const QScreen* screen = this->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size().expandedTo(wanted));
}

// --- help and finding ---------------------------------------------------------------------------

void CDynamicPropertySheet::showSheetHelp() {
    if (context_.notifier != nullptr)
        context_.notifier->message(SettingsText::SheetHelp, std::string(), MessageIcon::None);
}

bool CDynamicPropertySheet::event(QEvent* event) {
    // Help asked for on the sheet itself, not on one of its controls.
    if (event->type() == QEvent::QueryWhatsThis) {
        // Accepting the query tells Qt that there is help at this spot.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::WhatsThis) {
        event->accept();
        QTimer::singleShot(0, this, &CDynamicPropertySheet::showSheetHelp);
        return true;
    }
    return QDialog::event(event);
}

void CDynamicPropertySheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showSheetHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CDynamicPropertySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == findField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        findBar_->hide();
        if (CSettingsPage* p = activePage())
            p->setFocus(Qt::OtherFocusReason);
        // Passed on, Escape would reach QDialog and close the whole sheet.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Accepting, rejecting and the window's close button all end here, so text still being typed is
// committed on Cancel too.
void CDynamicPropertySheet::done(int result) {
    // An edit box with the focus commits what was typed in it before the sheet goes.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    QDialog::done(result);
}

std::vector<SettingsSearchPage> CDynamicPropertySheet::searchPages() const {
    std::vector<SettingsSearchPage> pages;
    for (const CSettingsPage* p : pages_) {
        SettingsSearchPage s;
        s.sectionHeader = p->sectionHeader();
        s.instanceName = p->instanceName();
        s.title = p->spec().title;
        s.helpText = p->spec().helpText;
        s.transmissionType = p->isTransmissionTypePage();
        // A page without an instance name of its own takes the one stored in the calibration,
        // which the call writes into s.instanceName. If the call fails, the name is emptied again.
        if (s.instanceName.empty() && !s.transmissionType && doc_ != nullptr &&
            !doc_->ExchangeOptionText(s.sectionHeader, InstanceOptionName, s.instanceName,
                                      OptionGet))
            s.instanceName.clear();
        pages.push_back(std::move(s));
    }
    return pages;
}

void CDynamicPropertySheet::ShowFind() {
    if (findBar_->isHidden()) {
        // The bar takes its height from the window, not from the page shown.
        findBar_->show();
        // Only a bar that was hidden adds height, so pressing Ctrl+F repeatedly does not grow the
        // window.
        QSize wanted = size() + QSize(0, findBar_->sizeHint().height() + layout()->spacing());
        if (const QScreen* screen = this->screen())
            wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.95);
        resize(size().expandedTo(wanted));
    }
    findField_->setFocus(Qt::ShortcutFocusReason);
    findField_->selectAll();
}

bool CDynamicPropertySheet::FindNext() {
    if (doc_ == nullptr)
        return false;
    const QString query = findField_->text();
    if (query != matchedQuery_) {
        matches_ = FindSettings(*doc_, searchPages(), query.toStdString());
        matchedQuery_ = query;
        match_ = -1;
    }
    if (matches_.empty()) {
        findStatus_->setText(tr("No setting found"));
        return false;
    }
    // Steps through the matches in a circle: with three of them, -1 becomes 0, then 1, 2 and 0
    // again.
    match_ = (match_ + 1) % static_cast<int>(matches_.size());
    const SettingMatch found = matches_[static_cast<std::size_t>(match_)];
    // Must come before FindControl, because a page has controls only while it is shown. A page
    // already shown is not built again.
    if (found.page != active_)
        SetActivePage(found.page);
    CSettingsPage* p = page(found.page);
    QWidget* control = p != nullptr ? p->FindControl(found.logicalName) : nullptr;
    QString text = tr("%1 of %2: %3 - %4")
                       .arg(match_ + 1)
                       .arg(matches_.size())
                       .arg(p != nullptr ? p->title().trimmed() : QString())
                       .arg(QString::fromStdString(found.label));
    if (control == nullptr)
        text += tr(" (not shown as the calibration stands)");
    findStatus_->setText(text);
    if (control != nullptr) {
        scrollArea(found.page)->ensureWidgetVisible(control);
        control->setFocus(Qt::ShortcutFocusReason);
    }
    return true;
}
