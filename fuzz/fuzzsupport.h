#pragma once

// Helpers of the fuzz targets: the property check, the choice of inputs that get the expensive
// checks, and files for the readers that take a path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

// A property that does not hold is a crash, with the input saved by libFuzzer.
inline void check(bool holds) {
    if (!holds)
        __builtin_trap();
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Whether this input gets the checks that cost as much as the rest of the run: one input in
// `every`, chosen by its bytes, so that running the input alone repeats the choice.
inline bool sampled(std::string_view input, std::size_t every) {
    return std::hash<std::string_view>{}(input) % every == 0;
}

// A directory of this process for scratch files, on tmpfs when there is one (a file system on
// disk syncs every atomic write), removed at exit.
inline const std::string& scratchDirectory() {
    static const std::string dir = [] {
        std::error_code ec;
        const char* base =
            std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                ? "/dev/shm"
                : nullptr;
        std::string pattern = (base != nullptr ? std::filesystem::path(base)
                                               : std::filesystem::temp_directory_path()) /
                              "torquill-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ec;
                                          std::filesystem::remove_all(scratchDirectory(), ec);
                                      }) == 0;
    (void)removedAtExit;
    return dir;
}

inline void writeFile(const std::string& path, std::string_view content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A regular file in memory holding `content`, for readers that open a path; closed with the
// object.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view content) : fd_(::memfd_create("fuzz", 0)) {
        if (fd_ < 0)
            std::abort();
        for (std::size_t done = 0; done < content.size();) {
            const ssize_t n = ::write(fd_, content.data() + done, content.size() - done);
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { ::close(fd_); }

    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

} // namespace fuzz
