#include "calibration/buildinfo.h"

#include "base/inputfile.h"
#include "calibration/calibrationlimits.h"
#include "torquill_build_id.h"

#include <cstdio>

namespace BuildInfo {

std::string version(char packageLetter) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", SoftwareMajor, SoftwareMinor);
    std::string out = text;
    if (packageLetter != 0)
        out += packageLetter;
    return out;
}

char packageLetter(const std::string& appDir) {
    const InputFile::FilePtr file = InputFile::fopenRegular(appDir + "/Package.ver");
    if (!file)
        return 0;
    const int c = std::fgetc(file.get());
    return c == EOF ? 0 : static_cast<char>(c);
}

const char* buildId() {
    return TORQUILL_BUILD_ID;
}

std::string versionText(const std::string& program, char packageLetter) {
    return program + " " + version(packageLetter) + " (build " + buildId() +
           ")\nLicence: GNU General Public License version 3 or later (GPL-3.0-or-later).\n";
}

} // namespace BuildInfo
