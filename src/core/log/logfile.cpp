/*
 * Gives two ways to read a log's records: LogFile fetches them by index with reads at computed
 * offsets, while LogRecordReader walks through them in order, a block at a time. LogFile fixes the
 * record count and the first timestamp when it opens, so records appended later stay out of reach
 * until it is opened again. The reader keeps no count and goes on until a read brings no further
 * whole record. Both own their descriptor, and -1 means closed.
 */
#include "log/logfile.h"

#include "base/inputfile.h"
#include "log/fdio.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LogFile::~LogFile() {
    close();
}

bool LogFile::open(const std::string& path) {
    close();
    const int fd = InputFile::openRegular(path);
    if (fd < 0)
        return false;
    std::vector<std::uint8_t> preamble(LogFormat::DataOffset);
    struct stat st {};
    if (!FdIo::readAt(fd, preamble.data(), preamble.size(), 0) ||
        !LogFormat::hasMagic(preamble.data(), preamble.size()) || ::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    // A log whose controller never sent a frame holds no record: it is empty, not damaged.
    const std::uint64_t count = LogFormat::recordCount(static_cast<std::uint64_t>(st.st_size));
    LogFormat::Record first{};
    if (count > 0 && !FdIo::readAt(fd, first.data(), first.size(), LogFormat::DataOffset)) {
        ::close(fd);
        return false;
    }
    // Members are set only after every check has passed, so a failed open leaves the closed state
    // that close() set above.
    fd_ = fd;
    path_ = path;
    count_ = count;
    timeBase_ = count > 0 ? LogFormat::timestampOf(first.data()) : 0;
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
    return FdIo::readAt(fd_, record.data(), record.size(),
                        LogFormat::DataOffset + index * LogFormat::RecordSize);
}

std::uint64_t LogFile::readRecords(std::uint64_t index, std::uint64_t count,
                                   std::uint8_t* out) const {
    if (fd_ < 0 || index >= count_)
        return 0;
    // The check above keeps this subtraction from wrapping. With 15 records, index 10 and a count
    // of 512, 5 records are read.
    count = std::min(count, count_ - index);
    return FdIo::readAt(fd_, out, count * LogFormat::RecordSize,
                        LogFormat::DataOffset + index * LogFormat::RecordSize)
               ? count
               : 0;
}

bool LogFile::readPreamble(std::uint8_t* preamble) const {
    return fd_ >= 0 && FdIo::readAt(fd_, preamble, LogFormat::DataOffset, 0);
}

bool LogFile::isSameFile(const std::string& path) const {
    return SameFile(fd_, path);
}

namespace {
constexpr std::size_t ReaderBlockBytes = 512 * LogFormat::RecordSize; // 64 KiB
} // namespace

LogRecordReader::~LogRecordReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool LogRecordReader::open(const std::string& path) {
    if (fd_ >= 0)
        ::close(fd_);
    // Bytes still buffered from a previously opened file must not be served as records of the new
    // one.
    filled_ = position_ = 0;
    fd_ = InputFile::openRegular(path);
    if (fd_ < 0)
        return false;
    if (::lseek(fd_, static_cast<off_t>(LogFormat::DataOffset), SEEK_SET) < 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    buffer_.resize(ReaderBlockBytes);
    return true;
}

// Moves the unread tail to the front and reads behind it until one whole record is there. If 200
// bytes were filled and one record taken, the remaining 72 move to the start and at least 56 more
// are needed. Fewer than 128 bytes are held whenever read is called, so there is always room and a
// result of 0 means the end of the file.
bool LogRecordReader::refill() {
    const std::size_t rest = filled_ - position_;
    std::copy(buffer_.begin() + static_cast<long>(position_),
              buffer_.begin() + static_cast<long>(filled_), buffer_.begin());
    filled_ = rest;
    position_ = 0;
    while (filled_ < LogFormat::RecordSize) {
        const ssize_t n = ::read(fd_, buffer_.data() + filled_, buffer_.size() - filled_);
        if (n <= 0)
            return false;
        filled_ += static_cast<std::size_t>(n);
    }
    return true;
}

const std::uint8_t* LogRecordReader::next() {
    if (fd_ < 0)
        return nullptr;
    if (position_ + LogFormat::RecordSize > filled_ && !refill())
        return nullptr;
    // Points into the buffer, so the record must be used or copied before the following call,
    // which may overwrite it.
    const std::uint8_t* record = buffer_.data() + position_;
    position_ += LogFormat::RecordSize;
    return record;
}
