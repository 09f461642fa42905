#include "shell/comselectdlg.h"

#include "base/notifier.h"
#include "comm/commsettings.h"
#include "comm/xcu_monitor.h"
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
#include <QStringList>
#include <QVBoxLayout>

namespace {

constexpr int ConnectBaud = 9600;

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
    if (!port.vendorId.empty())
        lines << QStringLiteral("USB %1:%2")
                     .arg(QString::fromStdString(port.vendorId),
                          QString::fromStdString(port.productId));
    return lines.join(QLatin1Char('\n'));
}

// A character device or a link to one that a user may have typed, e.g. a pseudo-terminal.
bool deviceExists(const std::string& path) {
    return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}

} // namespace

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
    ports_->setInsertPolicy(QComboBox::NoInsert);
    ports_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ports_->setMinimumContentsLength(28);
    label->setBuddy(ports_);
    layout->addWidget(label);
    layout->addWidget(ports_);

    find_ = new QPushButton(tr("&Find Controller"), this);
    refresh_ = new QPushButton(tr("&Refresh Port List"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    help_ = new QPushButton(tr("Help"), this);
    auto* buttons = new QGridLayout;
    buttons->addWidget(find_, 0, 0);
    buttons->addWidget(refresh_, 0, 1);
    buttons->addWidget(ok, 1, 0);
    buttons->addWidget(help_, 1, 1);
    layout->addLayout(buttons);

    connect(ports_, &QComboBox::activated, this, &CCOMSelectDlg::SelectPort);
    connect(ports_->lineEdit(), &QLineEdit::returnPressed, this, &CCOMSelectDlg::selectTypedPath);
    connect(find_, &QPushButton::clicked, this, &CCOMSelectDlg::FindController);
    connect(refresh_, &QPushButton::clicked, this, &CCOMSelectDlg::FillPortList);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help_, &QPushButton::clicked, this, &CCOMSelectDlg::ShowHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &CCOMSelectDlg::ShowHelp);
    setMinimumWidth(420);
    FillPortList();
}

std::string CCOMSelectDlg::pathOf(int index) const {
    return ports_->itemData(index).toString().toStdString();
}

int CCOMSelectDlg::indexOf(const std::string& path) const {
    for (int i = 0; i < ports_->count(); ++i)
        if (pathOf(i) == path)
            return i;
    return -1;
}

bool CCOMSelectDlg::openPort(const std::string& path, std::string& errorText) {
    errorText.clear();
    if (links_ == nullptr) {
        CommSettings::writePortPath(settings_, path);
        return true;
    }
    return links_->usePort(path, errorText) == 1;
}

void CCOMSelectDlg::FillPortList() {
    const std::string stored = CommSettings::readPortPath(&settings_);
    ports_->clear();
    ports_->addItem(QString::fromLatin1(NoneEntry), QString());
    for (const SerialPortInfo& port : listPorts_())
        if (indexOf(port.path) < 0) {
            ports_->addItem(entryText(port), QString::fromStdString(port.path));
            if (const QString tip = entryTip(port); !tip.isEmpty())
                ports_->setItemData(ports_->count() - 1, tip, Qt::ToolTipRole);
        }
    // A path the user typed earlier (a pseudo-terminal, a link to a device) stays offered
    // while it exists, rather than being replaced by the first listed port.
    if (indexOf(stored) < 0 && deviceExists(stored))
        ports_->addItem(QString::fromStdString(stored), QString::fromStdString(stored));
    const int selected = stored.empty() ? -1 : indexOf(stored);
    if (selected > 0) {
        ports_->setCurrentIndex(selected);
        return;
    }
    ports_->setCurrentIndex(-1);
    if (ports_->count() < 2)
        return;
    ports_->setCurrentIndex(1);
    std::string errorText;
    if (!openPort(pathOf(1), errorText))
        notifier_.message(errorText, ConfigErrorCaption, MessageIcon::Warning);
}

void CCOMSelectDlg::SelectPort(int index) {
    if (index < 0 || index >= ports_->count())
        return;
    const std::string path = pathOf(index);
    std::string errorText;
    if (!openPort(path, errorText) && !path.empty())
        notifier_.message(errorText, ConfigErrorCaption, MessageIcon::Warning);
}

void CCOMSelectDlg::selectTypedPath() {
    // The entry is made current before the line edit's editingFinished, so that the combo box
    // does not choose it a second time.
    const QString typed = ports_->currentText().trimmed();
    int index = ports_->findText(typed);
    if (index < 0 && typed.startsWith(QLatin1Char('/'))) {
        ports_->addItem(typed, typed);
        index = ports_->count() - 1;
    }
    if (index < 0) {
        ports_->setEditText(ports_->itemText(ports_->currentIndex()));
        return;
    }
    ports_->setCurrentIndex(index);
    SelectPort(index);
}

void CCOMSelectDlg::FindController() {
    const std::string remembered = pathOf(ports_->currentIndex());
    if (links_ == nullptr) {
        notifier_.message(NoFinderText, NoFinderCaption, MessageIcon::Error);
        return;
    }
    FillPortList();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string errorText;
    for (int i = 1; i < ports_->count(); ++i) {
        const std::string path = pathOf(i);
        if (openPort(path, errorText) &&
            links_->monitor().read_identity(nullptr, nullptr, nullptr, nullptr) != 0) {
            QApplication::restoreOverrideCursor();
            ports_->setCurrentIndex(i);
            notifier_.message("Found controller on " + path + ".", FoundCaption,
                              MessageIcon::Information);
            return;
        }
    }
    QApplication::restoreOverrideCursor();
    const bool triedAny = ports_->count() > 1;
    const int back = indexOf(remembered);
    ports_->setCurrentIndex(back >= 0 ? back : 0);
    openPort(pathOf(ports_->currentIndex()), errorText);
    if (triedAny)
        notifier_.message(NotFoundText, NotFoundCaption, MessageIcon::Error);
    else
        notifier_.message(NoPortText, NoPortCaption, MessageIcon::Error);
}

void CCOMSelectDlg::ShowHelp() {
    notifier_.message(HelpText, "Help", MessageIcon::Information);
}
