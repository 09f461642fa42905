#include "log/logwriter.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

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
    if (!writeAll(fd, header.data(), header.size()) ||
        !writeAll(fd, reserved.data(), reserved.size())) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void LogWriter::append(const LogFormat::Record& record) {
    if (fd_ >= 0)
        writeAll(fd_, record.data(), record.size());
}

void LogWriter::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}
