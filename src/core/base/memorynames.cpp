#include "base/memorynames.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace MemoryNames {

const std::vector<RamName>& table() {
    // Built on the first call and then shared. Names may share an address (HEDFON and CSTONDLY are
    // both 116), so an address cannot be turned back into one name.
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

int addressOf(std::string_view name) {
    // The digits are copied, 32 characters at most, because strtol needs a terminating NUL that a
    // string_view does not promise.
    if (!name.empty() && name.front() == '\\') {
        // "\<number>": decimal, 0x hexadecimal or 0 octal, taken as a 16-bit code.
        const std::string digits(name.substr(1, 32));
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 0);
        // Text after the number is ignored and larger values wrap: "\0x14020" gives 0x4020.
        // Without any digits the table search follows and finds nothing.
        if (end != digits.c_str())
            return static_cast<int>(static_cast<std::uint16_t>(value));
    }
    // Equal length is required first, since strncasecmp over name.size() characters alone would
    // let "TPSP" match TPSPTR.
    for (const RamName& entry : table())
        if (name.size() == std::strlen(entry.name) &&
            strncasecmp(entry.name, name.data(), name.size()) == 0)
            return entry.address;
    return 0;
}

std::int32_t liveValueIn(std::string_view name, bool isSigned,
                         std::span<const std::uint8_t> bytes) {
    return liveValueAt(addressOf(name), isSigned, bytes);
}

std::int32_t liveValueAt(int code, bool isSigned, std::span<const std::uint8_t> bytes) {
    const int widthBits = code & 0xC000;
    const std::size_t width = widthBits == 0x4000 ? 2 : widthBits == 0x8000 ? 4 : 1;
    const std::size_t offset = static_cast<std::size_t>(code & 0x3FFF);
    if (offset + width > bytes.size() || offset + width > LiveBufferBytes)
        return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    if (isSigned && width < 4 && (value & (1u << (8 * width - 1))) != 0)
        value |= ~((1u << (8 * width)) - 1);
    return static_cast<std::int32_t>(value);
}

} // namespace MemoryNames
