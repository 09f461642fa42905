/*
 * Owns the file descriptor of a log being written, from create through the appends to close or
 * destruction. While no file is open, fd_ is -1 and append does nothing.
 */
#include "log/logwriter.h"

#include "log/fdio.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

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
    // The descriptor is stored only after both blocks are written, so a failure leaves the writer
    // closed, though the truncated file remains.
    if (!FdIo::writeAll(fd, header.data(), header.size()) ||
        !FdIo::writeAll(fd, reserved.data(), reserved.size())) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void LogWriter::append(const LogFormat::Record& record) {
    if (fd_ >= 0)
        FdIo::writeAll(fd_, record.data(), record.size());
}

void LogWriter::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}
