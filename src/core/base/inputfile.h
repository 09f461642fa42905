#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Opening the files the program reads as input (calibrations, logs, definitions, maps,
// settings, images). Only regular files are read: a FIFO would block the open or the first
// read for as long as nobody writes to it, and a device or directory never gives a file's
// contents. Such a path is refused at once, without blocking.
namespace InputFile {

// Why an input could not be opened.
enum class Status { Opened, CannotOpen, NotRegular };

// The message part naming the fault of a path that is no regular file ("<path>" + this).
inline constexpr const char* NotRegularText =
    " is not a regular file (a pipe, device or directory cannot be read)";

// A read-only descriptor of the regular file `path` names (a symbolic link followed), or -1.
// `status`, when given, tells why.
int openRegular(const std::string& path, Status* status = nullptr);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The same as a binary stdio stream for reading; null on failure.
FilePtr fopenRegular(const std::string& path, Status* status = nullptr);

// Whether `path` names something that exists but is no regular file.
bool isNotRegular(const std::string& path);

} // namespace InputFile
