#pragma once

#include "log/logformat.h"
#include "log/logtimeline.h"

#include <cstdint>
#include <string>
#include <string_view>

// Why a data log stopped growing: the write that failed and what the log keeps.
struct LogWriteFailure {
    std::string path;
    int error = 0;             // errno of the failed write (ENOSPC, EFBIG, EIO...)
    std::uint64_t records = 0; // whole records the log keeps
    double seconds = 0.0;      // their span on the log's time line

    static constexpr const char* Format = "Data log: could not write %s (%s) after %llu %s, %.2f s";
    // "Data log: could not write PATH (No space left on device) after N records, S s".
    std::string text() const;
};

// Writes a data log: header and reserved block on creation, then one record per sample.
// The streaming thread appends; creation and closing happen while no stream runs.
class LogWriter {
public:
    LogWriter() = default;
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;
    ~LogWriter();

    // Creates (truncates) `path` with the header naming `definitionFileName` and a reserved
    // block of 0xFF bytes. False when the file cannot be created.
    bool create(const std::string& path, std::string_view definitionFileName);
    // One 128-byte write. A write that fails (full disk, file size limit, device gone) ends
    // the log: a partial record is cut off again, so that the file stays a valid log of the
    // records before it, and this and every later append return false.
    bool append(const LogFormat::Record& record);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return failure_.error != 0; }
    // What the failed write left; meaningful while failed().
    const LogWriteFailure& failure() const { return failure_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    LogTimeline timeline_; // of the records written
    LogWriteFailure failure_;
};
