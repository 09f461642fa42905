#include "base/atomicfile.h"

#include "base/workprogress.h"

#include "base/inputfile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a new file beside `target` that no other writer uses; -1 when that fails.
int createTemporary(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".tmp" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file a path names: a symbolic link is followed so that the link stays a link.
std::string resolveTarget(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec))
        return path;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

void syncDirectoryOf(const std::string& path) {
    const fs::path dir = fs::path(path).parent_path();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::~AtomicFile() {
    abandon();
}

bool AtomicFile::open(const std::string& path) {
    abandon();
    if (path.empty())
        return false;
    target_ = resolveTarget(path);
    struct stat existing {};
    existed_ = ::stat(target_.c_str(), &existing) == 0;
    if (existed_ && !S_ISREG(existing.st_mode))
        return false;
    mode_ = existed_ ? static_cast<unsigned>(existing.st_mode & 07777) : 0;
    fd_ = createTemporary(target_, temporary_);
    ok_ = fd_ >= 0;
    return ok_;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (fd_ < 0 || !ok_)
        return false;
    ok_ = writeAll(fd_, static_cast<const char*>(data), size);
    return ok_;
}

bool AtomicFile::commit() {
    if (fd_ < 0)
        return false;
    bool ok = ok_;
    if (ok && existed_)
        ok = ::fchmod(fd_, static_cast<mode_t>(mode_)) == 0;
    if (ok)
        ok = ::fsync(fd_) == 0;
    if (::close(fd_) != 0)
        ok = false;
    fd_ = -1;
    if (ok)
        ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    syncDirectoryOf(target_);
    return true;
}

void AtomicFile::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    ok_ = false;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFile file;
    return file.open(path) && file.write(bytes) && file.commit();
}

bool CopyFileAtomically(const std::string& from, const std::string& to, WorkProgress* progress) {
    const int in = InputFile::openRegular(from);
    if (in < 0)
        return false;
    if (progress != nullptr) {
        struct stat st {};
        progress->start(::fstat(in, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
    }
    AtomicFile out;
    bool ok = out.open(to);
    std::array<char, 65536> buffer{};
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.write(buffer.data(), static_cast<std::size_t>(n));
        if (progress != nullptr) {
            progress->advance(static_cast<std::uint64_t>(n));
            ok = ok && !progress->cancelled();
        }
    }
    ::close(in);
    return ok && out.commit();
}
