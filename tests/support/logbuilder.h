#pragma once

#include "log/logformat.h"
#include "log/logwriter.h"
#include "scratchdir.h"

#include <cstdint>
#include <functional>
#include <string>

// Writes a data log of `count` records as `name` in `dir` and returns its path (empty when it
// could not be created); `fill` sets the bytes of record i. Timestamps default to 20 ticks
// apart from `firstTimestamp`.
inline std::string
writeTestLog(const ScratchDir& dir, const std::string& name, std::uint64_t count,
             const std::function<void(std::uint64_t, LogFormat::Record&)>& fill = {},
             std::uint32_t firstTimestamp = 1000) {
    if (dir.path().empty())
        return {};
    const std::string path = dir.path() + "/" + name;
    LogWriter writer;
    if (!writer.create(path, "test.def"))
        return {};
    for (std::uint64_t i = 0; i < count; ++i) {
        LogFormat::Record r{};
        const std::uint32_t ts = firstTimestamp + static_cast<std::uint32_t>(20 * i);
        for (int b = 0; b < 4; ++b)
            r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
        r[63] = 30;
        r[127] = 45;
        if (fill)
            fill(i, r);
        writer.append(r);
    }
    writer.close();
    return path;
}
