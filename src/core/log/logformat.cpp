/*
 * Builds and reads the fixed parts of a data log and derives the file names that go with it. The
 * functions keep no state: the layout ones work on raw bytes or sizes, the naming ones on path
 * text alone without looking at the disk.
 */
#include "log/logformat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace LogFormat {

namespace {

constexpr std::array<std::uint8_t, 8> FixedHeaderBytes{1, 0, 0, 0, 4, 0, 1, 0};
constexpr std::size_t MaxCsvPath = 508;
constexpr std::size_t MaxCopyPath = 512;

// Position of ".LOG" in any letter case, or npos.
std::size_t findLogExtension(std::string_view path) {
    // Adding 4 to i, rather than taking 4 from the size, keeps paths shorter than the extension
    // from wrapping the unsigned arithmetic.
    for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
        if (path[i] == '.' && std::toupper(static_cast<unsigned char>(path[i + 1])) == 'L' &&
            std::toupper(static_cast<unsigned char>(path[i + 2])) == 'O' &&
            std::toupper(static_cast<unsigned char>(path[i + 3])) == 'G')
            return i;
    }
    return std::string_view::npos;
}

} // namespace

Header makeHeader(std::string_view definitionFileName) {
    Header h{};
    std::memcpy(h.data(), Magic.data(), Magic.size());
    // The fixed bytes fill offsets 6 to 13, right behind the magic, and the name starts at 14. The
    // array begins zeroed, so even a name cut to 20 characters is followed by a zero.
    std::copy(FixedHeaderBytes.begin(), FixedHeaderBytes.end(), h.begin() + 6);
    const std::size_t n = std::min(definitionFileName.size(), MaxDefinitionName);
    std::memcpy(h.data() + 14, definitionFileName.data(), n);
    return h;
}

bool hasMagic(const std::uint8_t* header, std::size_t size) {
    return size >= Magic.size() && std::memcmp(header, Magic.data(), Magic.size()) == 0;
}

std::uint64_t recordCount(std::uint64_t fileSize) {
    // The comparison keeps the unsigned subtraction from wrapping on short files. A file of 4524
    // bytes has 300 bytes of data and so 2 records.
    return fileSize > DataOffset ? (fileSize - DataOffset) / RecordSize : 0;
}

std::uint32_t timestampOf(const std::uint8_t* record) {
    return static_cast<std::uint32_t>(record[0]) | static_cast<std::uint32_t>(record[1]) << 8 |
           static_cast<std::uint32_t>(record[2]) << 16 |
           static_cast<std::uint32_t>(record[3]) << 24;
}

double elapsedSeconds(std::uint32_t base, std::uint32_t timestamp) {
    // The subtraction is modulo 2^32: from 0xFFFFFF00 to 0x100 it gives 512 ticks, or 0.256 s.
    return static_cast<std::uint32_t>(timestamp - base) / TicksPerSecond;
}

std::string liveLogName(std::string_view calibrationTitle, const std::tm& t) {
    static constexpr const char* Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::size_t dot = calibrationTitle.rfind('.');
    std::string name(dot == std::string_view::npos ? calibrationTitle
                                                   : calibrationTitle.substr(0, dot));
    char suffix[64];
    // The month is clamped because it indexes the table; a value outside 0 to 11 would read past
    // it.
    std::snprintf(suffix, sizeof suffix, "_%s%02d,%04d_%02d.%02d.%02d.log",
                  Months[std::clamp(t.tm_mon, 0, 11)], t.tm_mday, t.tm_year + 1900, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return name + suffix;
}

std::string csvExportName(std::string_view logPath) {
    std::string path(logPath.substr(0, MaxCsvPath));
    // The first match counts, wherever it stands: "run.log.bak" becomes "run.CSV".
    const std::size_t ext = findLogExtension(path);
    if (ext != std::string::npos)
        path.erase(ext);
    return path + ".CSV";
}

std::string logCopyName(std::string_view logPath, bool filteredCopy) {
    const std::string marker = filteredCopy ? "_eDIT_" : "_cOPY_";
    std::string path(logPath.substr(0, MaxCopyPath));
    // Only the marker of the requested kind is looked for. "trip_cOPY_9.LOG" gives
    // "trip_cOPY_10.LOG" as a plain copy, but "trip_cOPY_9_eDIT_0.LOG" as a filtered one.
    if (const std::size_t at = path.find(marker); at != std::string::npos) {
        const std::size_t digits = at + marker.size();
        unsigned long long n = 0;
        // The limit on n stops the reading of very long digit runs before the number can overflow.
        // Without digits n stays 0 and the copy gets number 1.
        for (std::size_t i = digits;
             i < path.size() && std::isdigit(static_cast<unsigned char>(path[i])) &&
             n < 1000000000ULL;
             ++i)
            n = n * 10 + static_cast<unsigned>(path[i] - '0');
        return path.substr(0, digits) + std::to_string(n + 1) + ".LOG";
    }
    const std::size_t ext = findLogExtension(path);
    if (ext != std::string::npos)
        path.erase(ext);
    return path + marker + "0.LOG";
}

} // namespace LogFormat
