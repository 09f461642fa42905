/*
 * Presents the controller as a single byte stream, whichever of two links carries it. Opening
 * tries the USB device first and falls back to the serial port path from the settings; the link
 * that opened is kept, and reads, writes and purges are passed on to it. The usbDirect_ flag picks
 * the link for a transfer, and after a USB read or write it is cleared if the device is no longer
 * open. With no link to use, transfers return 0.
 */
#include "comm/serialport.h"

#include "comm/commsettings.h"
#include "comm/hidlink.h"
#include "comm/seriallink.h"

LinkOpeners defaultLinkOpeners() {
    return {hidapiDeviceFinder(),
            [](const std::string& path) { return std::make_unique<SerialLink>(path); }};
}

CSerialPort::CSerialPort(const SettingsStore* settings, LinkOpeners openers)
    : settings_(settings), openers_(std::move(openers)) {
    // A failed open does not stop construction; Open keeps the reason in openError_, so the text
    // can be dropped here.
    std::string ignored;
    Open(ignored, 9600);
}

CSerialPort::~CSerialPort() {
    Close();
}

int CSerialPort::Open(std::string& errorText, int baud) {
    const int opened = openLink(errorText, baud);
    openError_ = errorText;
    return opened;
}

int CSerialPort::openLink(std::string& errorText, int baud) {
    errorText.clear();
    // No USB device is no error: the port is tried instead. One that may not be opened is
    // said when no port is chosen either.
    std::string usbError;
    if (openers_.findUsbDevice) {
        auto usb = std::make_unique<HidLink>(openers_.findUsbDevice);
        if (usb->Open(usbError, baud)) {
            usb_ = std::move(usb);
            usbDirect_ = true;
            return 1;
        }
    }
    usbDirect_ = false;
    const std::string path = CommSettings::readPortPath(settings_);
    if (path.empty()) {
        errorText = usbError.empty() ? NoPortSelectedText : usbError;
        return 0;
    }
    if (!openers_.makePortLink)
        return 0;
    auto link = openers_.makePortLink(path);
    if (!link || !link->Open(errorText, baud))
        return 0;
    // Stored only after a successful open, so a failed attempt does not replace port_ or
    // portPath_.
    port_ = std::move(link);
    portPath_ = path;
    return 1;
}

void CSerialPort::Close() {
    if (usb_) {
        usb_->Close();
        usb_.reset();
    }
    usbDirect_ = false;
    if (port_) {
        port_->Close();
        port_.reset();
    }
    portPath_.clear();
}

bool CSerialPort::IsOpen() const {
    return usbDirect_ || (port_ && port_->IsOpen());
}

std::string CSerialPort::portPath() const {
    return portPath_;
}

void CSerialPort::checkUsb() {
    if (usbDirect_ && (!usb_ || !usb_->IsOpen()))
        usbDirect_ = false; // no port is opened in its place
}

int CSerialPort::Purge() {
    if (usbDirect_)
        return usb_->Purge();
    return port_ ? port_->Purge() : 0;
}

int CSerialPort::Read(char* buffer, int count, bool binary) {
    if (usbDirect_) {
        const int n = usb_->Read(buffer, count, binary);
        // Runs after the transfer, so the bytes moved by the call in which the device fails are
        // still reported.
        checkUsb();
        return n;
    }
    return port_ ? port_->Read(buffer, count, binary) : 0;
}

int CSerialPort::ReadChar(char* buffer) {
    return Read(buffer, 1, false);
}

int CSerialPort::Write(const char* data, int count) {
    if (usbDirect_) {
        const int n = usb_->Write(data, count);
        checkUsb();
        return n;
    }
    return port_ ? port_->Write(data, count) : 0;
}

int CSerialPort::WriteChar(char c) {
    return Write(&c, 1);
}
