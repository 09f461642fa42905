#pragma once

#include "base/samefile.h"
#include "log/logformat.h"

#include <cstdint>
#include <string>
#include <vector>

// A data log opened for reading. Records are read one at a time at their offsets, so a log
// of any size opens at once and reading uses constant memory.
class LogFile {
public:
    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    // Opens and checks a log: a regular file with the magic and the whole reserved block. A
    // log without records (its controller sent no frame) is valid and empty. Any previously
    // open log is closed first. False leaves it closed.
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    std::uint64_t recordCount() const { return count_; }
    // Timestamp of the first record; 0 without records.
    std::uint32_t timeBase() const { return timeBase_; }

    // Reads record `index`; false past the last whole record or on a read error.
    bool readRecord(std::uint64_t index, LogFormat::Record& record) const;

    // Reads up to `count` records from `index` into `out` (count x RecordSize bytes) with one
    // read; returns the number of whole records read (fewer at the end of the log).
    std::uint64_t readRecords(std::uint64_t index, std::uint64_t count, std::uint8_t* out) const;

    // Reads the header and the reserved block as they stand in the file.
    bool readPreamble(std::uint8_t* preamble) const;

    // Whether `path` names this open log (the same file, by any name).
    bool isSameFile(const std::string& path) const;

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t count_ = 0;
    std::uint32_t timeBase_ = 0;
};

// Reads the records of a log file in order from its data offset, in blocks, so that memory
// does not grow with the file. The header is not examined; a partial record at the end is
// ignored.
class LogRecordReader {
public:
    LogRecordReader() = default;
    LogRecordReader(const LogRecordReader&) = delete;
    LogRecordReader& operator=(const LogRecordReader&) = delete;
    ~LogRecordReader();

    // Opens the regular file `path` and seeks to the first record; false when either fails.
    bool open(const std::string& path);
    // The next whole record, or null at the end.
    const std::uint8_t* next();

private:
    bool refill();

    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
};
