// Opens arbitrary bytes as a data log, reads its records and writes a filtered copy with
// filter options taken from the first bytes.
#include "log/logfile.h"
#include "log/logfilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string scratchPath(const char* what) {
    return "/tmp/torquill_fuzz_log_" + std::to_string(::getpid()) + what;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source = scratchPath(".LOG");
    const std::string target = scratchPath("_filtered.LOG");
    if (FILE* f = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    LogFile log;
    if (log.open(source)) {
        LogFormat::Record record;
        for (std::uint64_t i = 0; log.readRecord(i, record); ++i)
            (void)LogFormat::timestampOf(record.data());
        LogFilter::Options options;
        const std::uint8_t pick = size > 20 ? data[20] : 0;
        options.upshifts = pick & 1;
        options.downshifts = pick & 2;
        options.tcc = pick & 4;
        options.faults = pick & 8;
        options.minGear = (pick >> 4) % 13 - 2;
        options.minTps = size > 21 ? data[21] % 101 : 0;
        LogFilter::writeFilteredLog(log, target, LogFilter::slotsFor(options));
    }
    std::remove(source.c_str());
    std::remove(target.c_str());
    return 0;
}
