/*
 * Builds the recording texts from values passed in and keeps no state; only the record count
 * touches the disk, and it comes from the file's size, not its contents.
 */
#include "live/recordingstatus.h"

#include "log/logformat.h"

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace RecordingStatus {

namespace {

std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 12345 as "12 345": thousands apart by a blank.
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Goes from right to left so an insertion never shifts the positions still to come: 1234567
    // gets a blank at 4, then at 1, while three digits or fewer stay whole.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

} // namespace

std::string text(const std::string& path, double seconds, std::uint64_t records) {
    // Negative times count as zero and fractions are dropped: 3725.9 becomes 3725, shown as
    // 1:02:05.
    const auto whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    char time[32];
    if (whole >= 3600)
        std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(time, sizeof time, "%lld:%02lld", whole / 60, whole % 60);
    return "Recording " + fileName(path) + ": " + time + ", " + grouped(records) +
           (records == 1 ? " record" : " records");
}

std::string dashboardCaption(const std::string& caption, const std::string& path) {
    return caption + " - Recording " + fileName(path);
}

std::uint64_t recordsIn(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return LogFormat::recordCount(static_cast<std::uint64_t>(st.st_size));
}

} // namespace RecordingStatus
