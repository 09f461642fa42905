/*
 * Offers the non-empty texts in a drop-down list and translates the chosen entry back to its
 * position in the caller's vector.
 */
#include "shell/transtypechoicedlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CTransTypeChoiceDlg::CTransTypeChoiceDlg(const std::vector<std::string>& displayTexts,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(Caption));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QString::fromLatin1(Prompt), this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    list_ = new QComboBox(this);
    for (std::size_t i = 0; i < displayTexts.size(); ++i) {
        // Skipping a text shifts the later entries, so indexes_ grows in step with the list. The
        // texts "A", "", "B" give indexes 0 and 2, and choosing the second entry returns 2.
        if (displayTexts[i].empty())
            continue;
        list_->addItem(QString::fromStdString(displayTexts[i]));
        indexes_.push_back(static_cast<int>(i));
    }
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

// An empty list has the current index -1, which falls back to 0.
int CTransTypeChoiceDlg::selectedIndex() const {
    const int entry = list_->currentIndex();
    return entry >= 0 && entry < static_cast<int>(indexes_.size())
               ? indexes_[static_cast<std::size_t>(entry)]
               : 0;
}
