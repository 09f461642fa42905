#include "base/atomicfile.h"

#include "base/workprogress.h"

#include "base/inputfile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was accepted. A
        // signal before any byte was written is no failure and the call is repeated.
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
        // The process id separates processes and the counter separates files within one, as in
        // "a.ini.tmp412-0" and "a.ini.tmp412-1". The name stays in the target's directory because
        // rename cannot cross file systems.
        tempPath = target + ".tmp" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken, perhaps left by a crashed process with the same id, is worth
        // another try; other errors would just repeat.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file a path names: symbolic links are followed, a dangling one too, so that the link
// stays a link and its target is written. Empty for a loop (or more links than a path
// resolution allows).
std::string resolveTarget(const std::string& path) {
    constexpr int MaxLinks = 40;
    fs::path p = path;
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec))
            return p.string();
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            return p.string();
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return {};
}

// The temporary files being written, for RemoveUnfinishedFiles, which a signal handler calls:
// a fixed table of atomically published paths, no allocation. A slot is Free, Claimed while
// its path is copied in, then Ready.
enum SlotState : int { Free, Claimed, Ready };
constexpr std::size_t UnfinishedSlots = 16;
constexpr std::size_t UnfinishedPathBytes = 4096;
struct UnfinishedSlot {
    std::atomic<int> state{Free};
    char path[UnfinishedPathBytes] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
UnfinishedSlot unfinished[UnfinishedSlots];

// The slot that now holds `path`, or -1 (no slot free or the path too long: the file is then
// not removed by a signal, only by the normal paths).
int registerUnfinished(const std::string& path) {
    if (path.size() >= UnfinishedPathBytes)
        return -1;
    for (std::size_t i = 0; i < UnfinishedSlots; ++i) {
        int expected = Free;
        if (!unfinished[i].state.compare_exchange_strong(expected, Claimed))
            continue;
        std::memcpy(unfinished[i].path, path.c_str(), path.size() + 1);
        unfinished[i].state.store(Ready);
        return static_cast<int>(i);
    }
    return -1;
}

void unregisterUnfinished(int slot) {
    if (slot >= 0)
        unfinished[static_cast<std::size_t>(slot)].state.store(Free);
}

// The rename changes the directory, so the directory needs its own flush to survive a power loss.
// A failure is not reported, because the target has already been replaced by then.
void syncDirectoryOf(const std::string& path) {
    const fs::path dir = fs::path(path).parent_path();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int RemoveUnfinishedFiles() {
    int removed = 0;
    for (UnfinishedSlot& slot : unfinished)
        if (slot.state.load() == Ready && ::unlink(slot.path) == 0)
            ++removed;
    return removed;
}

AtomicFile::~AtomicFile() {
    abandon();
}

bool AtomicFile::open(const std::string& path) {
    abandon();
    error_ = 0;
    if (path.empty())
        return fail(ENOENT);
    target_ = resolveTarget(path);
    if (target_.empty())
        return fail(ELOOP);
    struct stat existing {};
    existed_ = ::stat(target_.c_str(), &existing) == 0;
    if (existed_ && !S_ISREG(existing.st_mode))
        return fail(EINVAL);
    mode_ = existed_ ? static_cast<unsigned>(existing.st_mode & 07777) : 0;
    fd_ = createTemporary(target_, temporary_);
    if (fd_ < 0) {
        const int why = errno;
        temporary_.clear();
        return fail(why);
    }
    slot_ = registerUnfinished(temporary_);
    ok_ = true;
    return true;
}

bool AtomicFile::fail(int error) {
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    ok_ = false;
    errno = error_;
    return false;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (fd_ < 0 || !ok_)
        return false;
    if (!writeAll(fd_, static_cast<const char*>(data), size))
        return fail(errno);
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0)
        return error_ == 0 ? fail(EBADF) : fail(error_);
    bool ok = ok_;
    if (ok && existed_ && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0)
        ok = fail(errno);
    if (ok && ::fsync(fd_) != 0)
        ok = fail(errno);
    if (::close(fd_) != 0 && ok)
        ok = fail(errno);
    fd_ = -1;
    if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        ok = fail(errno);
    if (!ok) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        unregisterUnfinished(slot_);
        slot_ = -1;
        errno = error_;
        return false;
    }
    temporary_.clear();
    unregisterUnfinished(slot_);
    slot_ = -1;
    syncDirectoryOf(target_);
    return true;
}

void AtomicFile::abandon() {
    const int saved = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    unregisterUnfinished(slot_);
    slot_ = -1;
    ok_ = false;
    errno = saved; // the reason of the failure that led here stays readable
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
