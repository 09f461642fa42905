/*
 * Writes a new data log: create lays down the header and the reserved block, then append adds one
 * record at a time. The timeline takes a record only after it was written whole, so its count also
 * tells how long the intact file is. The first failed write is kept in the failure and the file is
 * cut back to that length.
 */
#include "log/logwriter.h"

#include "log/fdio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

std::string LogWriteFailure::text() const {
    char line[1024];
    std::snprintf(line, sizeof line, Format, path.c_str(), std::strerror(error),
                  static_cast<unsigned long long>(records), records == 1 ? "record" : "records",
                  seconds);
    return line;
}

LogWriter::~LogWriter() {
    close();
}

bool LogWriter::create(const std::string& path, std::string_view definitionFileName) {
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const LogFormat::Header header = LogFormat::makeHeader(definitionFileName);
    const std::vector<std::uint8_t> reserved(LogFormat::ReservedSize, 0xFF);
    if (!FdIo::writeAll(fd, header.data(), header.size()) ||
        !FdIo::writeAll(fd, reserved.data(), reserved.size())) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    // Reset only once the new file is ready. close() leaves the timeline and the failure alone, so
    // they outlast the closed log.
    timeline_ = LogTimeline();
    failure_ = LogWriteFailure();
    return true;
}

bool LogWriter::append(const LogFormat::Record& record) {
    if (fd_ < 0 || failed())
        return false;
    if (FdIo::writeAll(fd_, record.data(), record.size())) {
        timeline_.add(LogFormat::timestampOf(record.data()));
        return true;
    }
    // errno is taken first, before later calls can change it; EIO stands in when it is 0.
    failure_.error = errno != 0 ? errno : EIO;
    failure_.path = path_;
    failure_.records = timeline_.recordCount();
    failure_.seconds = timeline_.duration();
    // The bytes of the record that did go through are cut off again (shrinking passes a file
    // size limit and needs no free space); if that fails too, readers skip the partial record.
    const auto whole =
        static_cast<off_t>(LogFormat::DataOffset + failure_.records * LogFormat::RecordSize);
    [[maybe_unused]] const int cut = ::ftruncate(fd_, whole);
    return false;
}

void LogWriter::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}
