#pragma once

#include <cstddef>
#include <cstdint>

// Whole-buffer reads and writes on a file descriptor: short transfers and interrupted calls are
// continued, and any error or end of file makes the call false (a failed write leaves errno
// telling why).
namespace FdIo {

bool writeAll(int fd, const void* data, std::size_t size);
// pread of exactly `size` bytes from `offset`.
bool readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);

} // namespace FdIo
