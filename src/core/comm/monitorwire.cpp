/*
 * Encodes block bytes and hex addresses for the monitor's wire format. appendEscaped and
 * unescapeCode hold the same table in opposite directions, so a change to one needs its
 * counterpart in the other.
 */
#include "comm/monitorwire.h"

#include <algorithm>
#include <cstdio>

namespace MonitorWire {

void appendEscaped(std::vector<std::uint8_t>& out, std::uint8_t value) {
    switch (value) {
    case 0x00:
        out.insert(out.end(), {EscapeLead, 0x01});
        break;
    case EscapeLead:
        out.insert(out.end(), {EscapeLead, 0x02});
        break;
    case 0x77:
        out.insert(out.end(), {EscapeLead, 0x03});
        break;
    default:
        out.push_back(value);
        break;
    }
}

int unescapeCode(std::uint8_t code) {
    switch (code) {
    case 0x01:
        return 0x00;
    case 0x02:
        return 0xFE;
    case 0x03:
        return 0x77;
    default:
        return -1;
    }
}

int addressDigits(int mode) {
    switch (mode) {
    case 0:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 0;
    }
}

bool formatAddress(int mode, int address, std::string& text) {
    const int digits = addressDigits(mode);
    if (digits == 0)
        return false;
    // Four bits per digit: mode 1 has 3 digits, so the limit is (1 << 12) - 1 = 0xFFF.
    const int largest = (1 << (4 * digits)) - 1;
    char buffer[8];
    // The precision pads with zeros, so address 5 in mode 1 gives "005"; the clamp keeps the text
    // from growing beyond the mode's width.
    std::snprintf(buffer, sizeof buffer, "%.*X", digits, std::clamp(address, 0, largest));
    text = buffer;
    return true;
}

int ramAddressingModeFor(int nvmType) {
    switch (nvmType) {
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    default:
        return 0;
    }
}

} // namespace MonitorWire
