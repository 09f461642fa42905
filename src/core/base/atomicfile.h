#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A file written through a temporary file in the target's directory and renamed over the
// target only when every byte was written and flushed. Until then the target stays as it was;
// a failed or abandoned write removes the temporary file, and so does a signal handler that
// calls RemoveUnfinishedFiles. An existing target keeps its permissions; symbolic links are
// followed, a dangling one too (the link stays, the file it names is written; a loop of links
// is refused). Only a missing file or a regular one is replaced. After a false result errno
// (and error()) tell why: EFBIG past a file size limit, ENOSPC, EINVAL for a target that is
// no regular file, ELOOP.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile(); // abandons a write that was not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts writing the replacement of `path`; false when the target is no regular file or
    // the temporary file cannot be created.
    bool open(const std::string& path);
    // Appends bytes; after the first failure every later write fails too.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Flushes the temporary file and renames it over the target; false (target untouched, no
    // temporary left) when a write or any of these steps failed.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void abandon();

    bool isOpen() const { return fd_ >= 0; }
    // The errno of the first failure of this write; 0 while none.
    int error() const { return error_; }

private:
    bool fail(int error); // records the first failure; false

    int fd_ = -1;
    int error_ = 0;
    int slot_ = -1; // of the temporary file in the table RemoveUnfinishedFiles clears
    bool ok_ = false;
    bool existed_ = false;
    unsigned mode_ = 0;
    std::string target_;
    std::string temporary_;
};

// Removes the temporary files of the writes under way (not committed, not abandoned) and
// returns how many it removed. Async-signal-safe: for handlers of SIGINT and SIGTERM, after
// which the program ends without running the writers' own clean-up.
int RemoveUnfinishedFiles();

// Writes `bytes` to `path` as one AtomicFile; false, leaving the target untouched, when any
// step fails.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Copies the regular file `from` to `to` as one AtomicFile; false, leaving `to` untouched,
// when reading or writing fails.
// `progress` (may be null) counts bytes and can cancel: then nothing is left at `to`.
class WorkProgress;
bool CopyFileAtomically(const std::string& from, const std::string& to,
                        WorkProgress* progress = nullptr);
