/*
 * Lets the user pick a serial port in an editable combo box whose rows carry the device path as
 * item data, row 0 standing for no port. Every rebuild of the list is given the path to reselect,
 * so a selection survives by its path and not by its row number. Typing a path or searching for a
 * controller only moves the selection. accept() then hands the selected path to ControllerLinks,
 * or writes it straight to the settings when there is no ControllerLinks.
 */
#include "shell/comselectdlg.h"

#include "base/notifier.h"
#include "comm/commsettings.h"
#include "comm/seriallink.h"
#include "shell/controllerlinks.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

namespace {

constexpr const char* FoundCaption = "Communication Setup Successful!";
constexpr const char* NotFoundCaption = "No Controller Found";
constexpr const char* NotFoundText = "Could not find a controller on any available serial port.";
constexpr const char* NoPortCaption = "No COM Port Available";
constexpr const char* NoPortText = "No serial ports are installed in your PC.  Please install a "
                                   "serial port adapter and try again.";
constexpr const char* NoFinderCaption = "Internal Program Error";
constexpr const char* NoFinderText =
    "Could not initialize controller finder.  Please restart the program and try again.  If "
    "this problem persists, please call technical support.";
constexpr const char* OkAgainText = "\n\nPress OK again to choose this port all the same.";
constexpr const char* NotPresentMark = " <not present>";

// The text is for display and cannot be used as a path: "/dev/ttyUSB0" with the description
// "Adapter" reads "/dev/ttyUSB0 <Adapter>". pathOf() gets the bare path from the item data
// instead.
QString entryText(const SerialPortInfo& port) {
    const QString path = QString::fromStdString(port.path);
    if (port.description.empty())
        return path;
    return QStringLiteral("%1 <%2>").arg(path, QString::fromStdString(port.description));
}

// What an entry's tool tip adds: the port's stable name and its adapter's USB ids.
QString entryTip(const SerialPortInfo& port) {
    QStringList lines;
    if (!port.byIdPath.empty())
        lines << QString::fromStdString(port.byIdPath);
    // The product id is shown only along with a vendor id. Without ids and without a stable name
    // the tip is empty, and fillPortList() then sets none.
    if (!port.vendorId.empty())
        lines << QStringLiteral("USB %1:%2")
                     .arg(QString::fromStdString(port.vendorId),
                          QString::fromStdString(port.productId));
    return lines.join(QLatin1Char('\n'));
}

// A character device or a link to one that a user may have typed, e.g. a pseudo-terminal.
bool deviceExists(const std::string& path) {
    // Existence is all that is tested, and links are followed, so a link whose target is gone
    // counts as not present.
    return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}

} // namespace

// The settings, the links and the notifier are kept by reference or pointer and must outlive the
// dialog. An empty listPorts is replaced here because calling an empty std::function throws.
CCOMSelectDlg::CCOMSelectDlg(SettingsStore& settings, ControllerLinks* links, Notifier& notifier,
                             QWidget* parent, PortLister listPorts)
    : QDialog(parent), settings_(settings), links_(links), notifier_(notifier),
      listPorts_(listPorts ? std::move(listPorts) : [] { return EnumerateSerialPorts(); }) {
    setWindowTitle(QString::fromLatin1(Caption));
    auto* layout = new QVBoxLayout(this);
    auto* instructions = new QLabel(QString::fromLatin1(Instructions), this);
    instructions->setWordWrap(true);
    layout->addWidget(instructions);

    auto* label = new QLabel(tr("Available COM Ports:"), this);
    ports_ = new QComboBox(this);
    ports_->setEditable(true);
    // Otherwise the combo box would add typed text itself, as a row without a path in its item
    // data. selectTypedPath() decides what becomes a row.
    ports_->setInsertPolicy(QComboBox::NoInsert);
    ports_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ports_->setMinimumContentsLength(28);
    label->setBuddy(ports_);
    layout->addWidget(label);
    layout->addWidget(ports_);

    find_ = new QPushButton(tr("&Find Controller"), this);
    refresh_ = new QPushButton(tr("&Refresh Port List"), this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(find_);
    tools->addWidget(refresh_);
    tools->addStretch();
    layout->addLayout(tools);

    help_ = new QPushButton(tr("Help"), this);
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(ports_->lineEdit(), &QLineEdit::returnPressed, this, &CCOMSelectDlg::selectTypedPath);
    // Choosing another row withdraws the refusal, so a second OK overrides only for the port that
    // was just refused.
    connect(ports_, &QComboBox::currentIndexChanged, this, [this] { refused_.clear(); });
    connect(find_, &QPushButton::clicked, this, &CCOMSelectDlg::FindController);
    connect(refresh_, &QPushButton::clicked, this, &CCOMSelectDlg::FillPortList);
    connect(ok_, &QPushButton::clicked, this, &CCOMSelectDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help_, &QPushButton::clicked, this, &CCOMSelectDlg::ShowHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &CCOMSelectDlg::ShowHelp);
    setMinimumWidth(420);
    // The list is empty at this point, so the path to select is the port in use and not a previous
    // selection.
    fillPortList(currentPort());
}

// An index without a row, such as -1, yields an empty string, the same as row 0.
std::string CCOMSelectDlg::pathOf(int index) const {
    return ports_->itemData(index).toString().toStdString();
}

// The first match wins. An empty path finds row 0, whose data is an empty string.
int CCOMSelectDlg::indexOf(const std::string& path) const {
    for (int i = 0; i < ports_->count(); ++i)
        if (pathOf(i) == path)
            return i;
    return -1;
}

// Both row 0 and "no current row" (-1) come back as an empty path.
std::string CCOMSelectDlg::selectedPath() const {
    const int index = ports_->currentIndex();
    return index > 0 ? pathOf(index) : std::string();
}

// With links this is the port really in use, which may be a session port that differs from the
// stored one.
std::string CCOMSelectDlg::currentPort() const {
    return links_ != nullptr ? links_->currentPort() : CommSettings::readPortPath(&settings_);
}

// The list holds at least row 0 once it has been filled, so a refresh keeps what the user has
// selected, even if that is NONE.
void CCOMSelectDlg::FillPortList() {
    fillPortList(ports_->count() > 0 ? selectedPath() : currentPort());
}

void CCOMSelectDlg::fillPortList(const std::string& selected) {
    // Clearing and refilling would otherwise emit index changes for rows the user never chose. The
    // handler that clears refused_ therefore does not run during a rebuild.
    const QSignalBlocker quiet(ports_);
    ports_->clear();
    ports_->addItem(QString::fromLatin1(NoneEntry), QString());
    // A path reported twice gets one row, the first. An empty path is skipped too, since it
    // matches row 0.
    for (const SerialPortInfo& port : listPorts_())
        if (indexOf(port.path) < 0) {
            ports_->addItem(entryText(port), QString::fromStdString(port.path));
            if (const QString tip = entryTip(port); !tip.isEmpty())
                ports_->setItemData(ports_->count() - 1, tip, Qt::ToolTipRole);
        }
    // The selected port stays offered when it is not listed: a path typed earlier (a
    // pseudo-terminal, a link to a device), or an adapter that is unplugged just now.
    if (!selected.empty() && indexOf(selected) < 0) {
        QString text = QString::fromStdString(selected);
        if (!deviceExists(selected))
            text += QLatin1String(NotPresentMark);
        ports_->addItem(text, QString::fromStdString(selected));
    }
    // indexOf() cannot fail here: a selected path that the lister did not report was added just
    // above.
    ports_->setCurrentIndex(selected.empty() ? 0 : indexOf(selected));
}

void CCOMSelectDlg::selectTypedPath() {
    // The entry is made current before the line edit's editingFinished, so that the combo box
    // does not choose it a second time.
    const QString typed = ports_->currentText().trimmed();
    // Matches the full row text first, so the text of a row left unedited, including that of NONE,
    // finds its own row.
    int index = ports_->findText(typed);
    if (index < 0 && typed.startsWith(QLatin1Char('/'))) {
        // A bare "/dev/ttyUSB0" does not equal the row text "/dev/ttyUSB0 <Adapter>", so the paths
        // are compared before a new row is added. This keeps paths unique in the list.
        index = indexOf(typed.toStdString());
        if (index < 0) {
            ports_->addItem(typed, typed);
            index = ports_->count() - 1;
        }
    }
    // Text that is neither a row nor an absolute path is dropped, and the edit field goes back to
    // the current row's text.
    if (index < 0) {
        ports_->setEditText(ports_->itemText(ports_->currentIndex()));
        return;
    }
    ports_->setCurrentIndex(index);
}

void CCOMSelectDlg::accept() {
    const std::string path = selectedPath();
    // Without links nothing can be opened or tested, so the path is stored unchecked.
    if (links_ == nullptr) {
        CommSettings::writePortPath(settings_, path);
        QDialog::accept();
        return;
    }
    // The port is already in use, so its link is left running and not reopened. Storing it still
    // matters: a port given only for this session becomes the stored one.
    if (path == links_->currentPort()) {
        links_->keepPort(path);
        QDialog::accept();
        return;
    }
    std::string errorText;
    // A port that does not open is refused once with the reason: the link and the settings
    // stay as they were unless the user insists.
    if (path != refused_ && !links_->portOpens(path, errorText)) {
        // Remembered so that the next OK on the same path skips the opening test above and goes on
        // to usePort().
        refused_ = path;
        notifier_.message(errorText + OkAgainText, ConfigErrorCaption, MessageIcon::Warning);
        return;
    }
    links_->usePort(path, errorText); // a port that fails is retried by the reconnection
    QDialog::accept();
}

void CCOMSelectDlg::FindController() {
    if (links_ == nullptr) {
        notifier_.message(NoFinderText, NoFinderCaption, MessageIcon::Error);
        return;
    }
    // Relisting first lets the search reach an adapter plugged in since the last refresh. A
    // selected port that is not listed stays in the list and is tried as well.
    FillPortList();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> denied;
    // Row 0 is NONE and has no port to try.
    for (int i = 1; i < ports_->count(); ++i) {
        const std::string path = pathOf(i);
        std::string errorText;
        if (links_->controllerAnswersOn(path, errorText)) {
            // Restored before the message, on this path and on the one after the loop, so the box
            // does not appear under a wait cursor and the override stack stays balanced.
            QApplication::restoreOverrideCursor();
            ports_->setCurrentIndex(i);
            notifier_.message("Found controller on " + path + ".", FoundCaption,
                              MessageIcon::Information);
            return;
        }
        if (SerialErrors::isPermissionDenied(errorText))
            denied.push_back(path);
    }
    QApplication::restoreOverrideCursor();
    // One row means only NONE is there, so no port was tried.
    if (ports_->count() < 2) {
        notifier_.message(NoPortText, NoPortCaption, MessageIcon::Error);
        return;
    }
    // Ports the user may not open are the likely reason: one says how to allow them all.
    std::string text = NotFoundText;
    if (!denied.empty())
        text += "\n\n" + SerialErrors::permissionDenied(denied.front());
    // The first denied port is named above and the rest are only counted: three denied ports give
    // "2 more ports.", two give "1 more port."
    if (denied.size() > 1)
        text += "\n\nThe same holds for " + std::to_string(denied.size() - 1) + " more port" +
                (denied.size() > 2 ? "s." : ".");
    notifier_.message(text, NotFoundCaption, MessageIcon::Error);
}

void CCOMSelectDlg::ShowHelp() {
    notifier_.message(HelpText, "Help", MessageIcon::Information);
}
