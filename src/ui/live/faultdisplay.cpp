/*
 * Shows the current faults and the fault history in a window that does not block the rest of the
 * program. The model holds the data and calls fillLists when its lists change.
 */
#include "live/faultdisplay.h"

#include "document/gdxdoc.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

void fill(QListWidget* list, const std::vector<std::string>& texts) {
    list->clear();
    for (const std::string& text : texts)
        list->addItem(QString::fromLatin1(text.c_str()));
}

} // namespace

CFaultDisplay::CFaultDisplay(CGDXDoc& doc, QWidget* parent)
    : QDialog(parent), model_(&doc, doc.sampler()) {
    setWindowTitle(QString::fromLatin1(Caption));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Current Faults:"), this));
    current_ = new QListWidget(this);
    layout->addWidget(current_);
    layout->addWidget(new QLabel(tr("Fault History:"), this));
    history_ = new QListWidget(this);
    layout->addWidget(history_);
    // Set after both list widgets exist, because fillLists writes to them.
    model_.setListsChanged([this] { fillLists(); });
    resize(420, 360);
}

// May be called while the window is open; raise then brings it to the front.
void CFaultDisplay::ShowAndLoad() {
    show();
    raise();
    if (!model_.LoadFaultCodes())
        fillLists(); // no fault codes: the lists keep nothing from another definition
}

void CFaultDisplay::fillLists() {
    fill(current_, model_.currentFaults());
    fill(history_, model_.faultHistory());
}

// Qt also sends show and hide events when the window system minimises or restores the window, so
// the signal can follow those too.
void CFaultDisplay::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    emit visibilityChanged(true);
}

void CFaultDisplay::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    emit visibilityChanged(false);
}
