#include "log/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// pread of exactly `size` bytes, resuming after interruptions.
bool readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace

LogFile::~LogFile() {
    close();
}

bool LogFile::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    LogFormat::Header header;
    LogFormat::Record first;
    struct stat st {};
    const bool valid = readAt(fd, header.data(), header.size(), 0) &&
                       LogFormat::hasMagic(header.data(), header.size()) && ::fstat(fd, &st) == 0 &&
                       S_ISREG(st.st_mode) &&
                       readAt(fd, first.data(), first.size(), LogFormat::DataOffset);
    if (!valid) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    count_ = LogFormat::recordCount(static_cast<std::uint64_t>(st.st_size));
    timeBase_ = LogFormat::timestampOf(first.data());
    return true;
}

void LogFile::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
    count_ = 0;
    timeBase_ = 0;
}

bool LogFile::readRecord(std::uint64_t index, LogFormat::Record& record) const {
    if (fd_ < 0 || index >= count_)
        return false;
    return readAt(fd_, record.data(), record.size(),
                  LogFormat::DataOffset + index * LogFormat::RecordSize);
}

bool LogFile::readPreamble(std::uint8_t* preamble) const {
    return fd_ >= 0 && readAt(fd_, preamble, LogFormat::DataOffset, 0);
}
