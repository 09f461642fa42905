/*
 * Shows a grid of state buttons, one per data item up to a limit, and writes their states to the
 * settings on OK. The constructor reads the definition, adds the buttons in item order and then
 * places OK and Cancel, whose position depends on the number of buttons. Until accept runs, a
 * changed state lives in its button alone.
 */
#include "live/dashboardconfig.h"

#include "base/settingsstore.h"
#include "controls/dynamiccolorstatebtn.h"
#include "document/gdxdoc.h"
#include "items/dataitems.h"

#include <QPushButton>

#include <algorithm>

namespace {

constexpr std::size_t StatusTextLength = 120;
constexpr std::size_t ToolTipLength = 80;
constexpr int DialogButtonGap = 6;

} // namespace

CDashBoardConfig::CDashBoardConfig(CGDXDoc& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowTitle(QString::fromLatin1(Caption));
    QFont labels = font();
    labels.setPointSize(LabelFontPoints);
    setFont(labels);

    DefinitionText& definition = doc_.definition();
    // Items with state 0 get a button too, unlike on the dashboard, so that they can be switched
    // on here.
    ForEachDataItemBlock(definition, [&](const DataItemBlock& item) {
        if (buttons_.size() >= MaxButtons)
            return false;
        addButton(QString::fromStdString(item.displayName).left(DisplayNameLength),
                  QString::fromStdString(item.logicalName),
                  DashboardStateOf(doc_.settings(), item));
        std::string help, statusText, toolTip;
        definition.ReadEntry("HelpText", help, BlockScope, "");
        definition.ReadEntryText("StatusBarTxt", statusText, StatusTextLength, BlockScope, "");
        definition.ReadEntryText("ToolTip", toolTip, ToolTipLength, BlockScope, "");
        // addButton has just appended this item's button, so back() is the one the texts belong
        // to.
        buttons_.back()->help().setTexts(QString::fromStdString(help),
                                         QString::fromStdString(statusText),
                                         QString::fromStdString(toolTip));
        return true;
    });
    placeDialogButtons();
}

// The count before the insertion gives the place: button 30 goes to column 30 / 28 = 1, row 30 %
// 28 = 2, which is x 170, y 46.
void CDashBoardConfig::addButton(const QString& displayName, const QString& logicalName,
                                 int state) {
    const int n = static_cast<int>(buttons_.size());
    auto* button = new CDynamicColorStateBtn(displayName, state, this);
    button->logicalName = logicalName;
    button->setGeometry(Left + (n / ButtonsPerColumn) * ColumnStep,
                        Top + (n % ButtonsPerColumn) * RowStep, ButtonWidth, ButtonHeight);
    buttons_.push_back(button);
}

// OK and Cancel stand to the right of the last column of item buttons.
void CDashBoardConfig::placeDialogButtons() {
    const int n = static_cast<int>(buttons_.size());
    const int columns = (n + ButtonsPerColumn - 1) / ButtonsPerColumn;
    const int rows = std::min(n, ButtonsPerColumn);
    ok_ = new QPushButton(tr("OK"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    const QSize size = ok_->sizeHint().expandedTo(cancel_->sizeHint()).expandedTo({75, 23});
    const int x = Left + columns * ColumnStep;
    ok_->setGeometry(x, Top, size.width(), size.height());
    cancel_->setGeometry(x, Top + size.height() + DialogButtonGap, size.width(), size.height());
    const int width = x + size.width() + Left;
    const int height =
        std::max(Top + rows * RowStep + Top, Top + 2 * size.height() + DialogButtonGap + Top);
    setFixedSize(width, height);
}

// Writes the states before closing, for unclicked buttons as well, so each listed item ends up
// with a stored value.
void CDashBoardConfig::accept() {
    SettingsStore& settings = doc_.settings();
    for (const CDynamicColorStateBtn* button : buttons_)
        settings.writeInt(DashboardItemsSection, button->logicalName.toStdString(),
                          button->state());
    QDialog::accept();
}
