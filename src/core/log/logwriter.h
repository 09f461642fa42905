#pragma once

#include "log/logformat.h"

#include <string>
#include <string_view>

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
    // One 128-byte write; errors of single records are ignored.
    void append(const LogFormat::Record& record);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};
