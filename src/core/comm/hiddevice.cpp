/*
 * Turns a search that found the controller but failed to open it into a result holding node and
 * errno, and from those builds the text that HidLink::Open reports.
 */
#include "comm/hiddevice.h"

#include <cerrno>
#include <cstring>

HidSearch HidSearch::unopened(std::string node, int error) {
    HidSearch found;
    found.unopenedNode = std::move(node);
    found.unopenedError = error;
    return found;
}

std::string HidSearch::openError() const {
    // An opened device wins over a stored node, so a successful search gives an empty text.
    if (device != nullptr || unopenedNode.empty())
        return {};
    // The cut keeps the message short whatever the node's length.
    const std::string node = unopenedNode.substr(0, 200);
    if (unopenedError != EACCES && unopenedError != EPERM)
        return "A controller is connected by USB (" + node + "), but it could not be opened (" +
               std::strerror(unopenedError) + ").";
    return "A controller is connected by USB (" + node +
           "), but your user is not allowed to open it. The udev rule that comes with Torquill "
           "(70-torquill.rules) allows it: make sure that it is in /etc/udev/rules.d/ or "
           "/usr/lib/udev/rules.d/, reload the rules (sudo udevadm control --reload-rules && "
           "sudo udevadm trigger), then unplug the controller and plug it in again.";
}
