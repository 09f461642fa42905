/*
 * Loops over write and pread until the whole buffer is transferred; a failed call may already have
 * moved part of it.
 */
#include "log/fdio.h"

#include <cerrno>
#include <unistd.h>

namespace FdIo {

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, in, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write returning zero sets no errno, so EIO keeps the caller from reading a stale
            // code.
            if (n == 0)
                errno = EIO;
            return false;
        }
        in += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        // pread leaves the descriptor's own position alone, so the offset is advanced here.
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace FdIo
