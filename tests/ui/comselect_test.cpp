// The Communication Setup list names a port by its device path and adapter, and its tool tip
// gives the port's stable /dev/serial/by-id name and the adapter's USB ids.
#include "base/inifile.h"
#include "shell/comselectdlg.h"
#include "support/recordingnotifier.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

class ComSelectTest : public QObject {
    Q_OBJECT

private slots:
    void entriesCarryTheStableNameAndUsbIds() {
        QTemporaryDir dir;
        IniFile settings(dir.filePath(QStringLiteral("Torquill.INI")).toStdString());
        RecordingNotifier notifier;
        // Ports that do not exist: choosing the first one only stores it.
        const std::string onBoard = dir.filePath(QStringLiteral("ttyS0")).toStdString();
        const std::string adapter = dir.filePath(QStringLiteral("ttyUSB0")).toStdString();
        const std::vector<SerialPortInfo> ports{
            {onBoard, ""},
            {adapter, "FT232R USB UART (FTDI)",
             "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K0JX8-if00-port0", "0403", "6001"}};
        CCOMSelectDlg dialog(settings, nullptr, notifier, nullptr, [&] { return ports; });
        QComboBox* list = dialog.portList();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(2),
                 QString::fromStdString(adapter) + QStringLiteral(" <FT232R USB UART (FTDI)>"));
        QCOMPARE(list->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K0JX8-if00-port0\n"
                                "USB 0403:6001"));
        QVERIFY(list->itemData(1, Qt::ToolTipRole).isNull()); // nothing more to say
    }
};

QTEST_MAIN(ComSelectTest)
#include "comselect_test.moc"
