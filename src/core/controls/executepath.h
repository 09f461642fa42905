#pragma once

#include <optional>
#include <string>
#include <string_view>

// Files a push button's Execute entry names: an RTF help file or a program, both in the
// application directory.

// Whether `name` is shown as help: its last four characters are exactly ".rtf" (any other
// case is started as a program).
bool IsRtfHelpName(std::string_view name);

// The path of `name` in `appDir`, or nothing when the name could lead anywhere else: empty,
// "." or "..", holding a "/" or "\" or "..", or resolving (through links) outside the
// directory.
std::optional<std::string> ExecutePathInAppDir(const std::string& appDir, std::string_view name);
