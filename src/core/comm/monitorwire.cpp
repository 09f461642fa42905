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
    const int largest = (1 << (4 * digits)) - 1;
    char buffer[8];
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

const std::vector<RamName>& ramNameTable() {
    static const std::vector<RamName> table{
        {"AUXOCTL", 32},    {"CCTIMER", 33},    {"CAPT_NEW_H", 36}, {"CAPT_NEW_L", 37},
        {"CAPT_OLD_H", 38}, {"CAPT_OLD_L", 39}, {"TPS", 44},        {"TPSPTR", 45},
        {"SSCHED", 46},     {"GEAR", 47},       {"OLDGEAR", 48},    {"VSS_NEW_H", 49},
        {"VSS_NEW_L", 50},  {"VSS_OLD_H", 51},  {"VSS_OLD_L", 52},  {"ERRFLAG", 53},
        {"CCLUTCH", 54},    {"SPFUNCT", 55},    {"VSTOP", 56},      {"CGEAR", 57},
        {"GEARCK", 58},     {"ORFLAG", 67},     {"MEHIADR", 68},    {"EEHIADR", 69},
        {"DREFRESH", 81},   {"VSSFRQ", 82},     {"BASETPS", 95},    {"VSSCCON", 96},
        {"VSSCCOFF", 97},   {"MNTCCON", 98},    {"MNTCCOFF", 99},   {"MXTCCON", 100},
        {"MXTCCOFF", 101},  {"MNTCCOR", 102},   {"MAN21TH", 103},   {"MAN12TH", 104},
        {"SYCONFIG", 105},  {"MLPSADJ", 106},   {"FTDSTEPR", 107},  {"PTDSTEPR", 108},
        {"UPSTEPRT", 109},  {"MNCCGEAR", 110},  {"SYCNFIG1", 111},  {"CCCOLDLO", 112},
        {"SYCNFIG2", 113},  {"SYCNFIG3", 114},  {"DSCTL_TH", 115},  {"HEDFON", 116},
        {"CSTONDLY", 116},  {"HEDFOFF", 117},   {"CSTOFDLY", 117},  {"LEDFON", 118},
        {"CC_SHDLY", 118},  {"LEDFOFF", 119},   {"SOLPATN1", 120},  {"SOLPATN2", 121},
        {"CCDELAY", 122},   {"MLPS", 123},      {"ECT", 124},       {"MLPSMODE", 125},
        {"MLPSCHK", 126},   {"ODCSTMR", 127},   {"TOT", 160},       {"VREF", 161},
        {"VBATX", 162},     {"MANUT_IN", 163},  {"CH7", 164},       {"FAN_TMR", 165},
        {"MANU_TMR", 166},  {"MT_MODE", 167},   {"MT_STAT", 168},   {"MTLSTCMD", 169},
        {"SHD_TMR", 170},   {"M_2_1DSLO", 171}, {"M_3_2DSLO", 172}, {"M_4_3DSLO", 173},
        {"CST_TMR", 174},   {"TXTPTR", 175},
    };
    return table;
}

} // namespace MonitorWire
