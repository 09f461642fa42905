#pragma once

#include "log/logformat.h"
#include "log/logwriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

// The data log of a benchmark program: `records` records made by `fill`, written once per run
// into /tmp under `tag` and the process id, and removed at exit. One log per program.
inline const std::string& benchLog(const char* tag, const char* definition, std::uint64_t records,
                                   void (*fill)(std::uint64_t, LogFormat::Record&)) {
    static const std::string path = [&] {
        static std::string written;
        written = std::string("/tmp/torquill_") + tag + "_" + std::to_string(::getpid()) + ".LOG";
        LogWriter writer;
        writer.create(written, definition);
        LogFormat::Record r;
        for (std::uint64_t i = 0; i < records; ++i) {
            fill(i, r);
            writer.append(r);
        }
        writer.close();
        std::atexit([] { std::remove(written.c_str()); });
        return written;
    }();
    return path;
}

// The largest resident set of this process so far, in KiB.
inline long maxRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
