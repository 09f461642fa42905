/*
 * Turns a --port word into an opened USB or serial link, or into one line of text that says why it
 * did not open.
 */
#include "cliport.h"

#include "clitext.h"
#include "comm/hiddevice.h"
#include "comm/hidlink.h"
#include "comm/seriallink.h"

std::unique_ptr<ByteLink> openPortLink(const std::string& port, std::string& error) {
    std::unique_ptr<ByteLink> link;
    if (port == UsbPortName)
        link = std::make_unique<HidLink>(hidapiDeviceFinder());
    else
        link = std::make_unique<SerialLink>(port);
    std::string errorText;
    if (link->Open(errorText, 9600))
        return link;
    error = oneLine(errorText);
    // Only an empty text from the link gets this hint; a reason that the link gave itself is kept.
    if (error.empty() && port == UsbPortName)
        error = printfText("no controller on USB (id %04x:%04x): is it plugged in and powered, "
                           "and are the udev rules 70-torquill.rules installed?",
                           unsigned{ControllerVendorId}, unsigned{ControllerProductId});
    if (error.empty())
        error = "cannot open " + port;
    return nullptr;
}
