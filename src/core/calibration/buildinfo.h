#pragma once

#include <string>

// The programs' version and build, for --version and the About box.
namespace BuildInfo {

// "5.13" and the package letter of Package.ver in `appDir` when there is one ("5.13B").
std::string version(char packageLetter);

// The first character of Package.ver in `appDir`; 0 without the file.
char packageLetter(const std::string& appDir);

// The source revision the programs were built from ("4a81150c2d", "-dirty" appended for
// uncommitted changes), or what the packager configured; "unknown" outside a git checkout.
const char* buildId();

// What --version prints: "<program> <version> (build <id>)" and the licence line.
std::string versionText(const std::string& program, char packageLetter);

} // namespace BuildInfo
