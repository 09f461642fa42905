#include "base/inputfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InputFile {

int openRegular(const std::string& path, Status* status) {
    Status why = Status::CannotOpen;
    int fd = -1;
    // A look before the open keeps devices from being opened at all; O_NONBLOCK keeps a FIFO
    // put in its place meanwhile from blocking the open, and fstat decides on what was opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = Status::NotRegular;
    } else {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
            why = Status::NotRegular;
        } else if (fd >= 0) {
            why = Status::Opened;
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0)
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
    if (status != nullptr)
        *status = why;
    if (why == Status::NotRegular)
        errno = EINVAL;
    return fd;
}

FilePtr fopenRegular(const std::string& path, Status* status) {
    const int fd = openRegular(path, status);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        if (status != nullptr)
            *status = Status::CannotOpen;
    }
    return FilePtr(file);
}

bool isNotRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace InputFile
