#pragma once

#include <string>

// Whether two names lead to the same existing file: the same device and inode, whatever the
// names, hard links or symbolic links on the way. False when either does not exist. Used to
// refuse an output that would replace one of its own inputs.
bool SameFile(const std::string& a, const std::string& b);
// The same for the file open on `fd` and the file `path` names.
bool SameFile(int fd, const std::string& path);
