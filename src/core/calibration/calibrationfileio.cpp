// Reading whole files for calibrations and images.

#include "base/inputfile.h"
#include "calibration/calibrationfile.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Reads in blocks into a local string and moves it to the caller's only on success, so after a
// failure `bytes` still holds its old content.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                   bool& tooLarge, bool* notRegular) {
    tooLarge = false;
    InputFile::Status status = InputFile::Status::CannotOpen;
    const InputFile::FilePtr opened = InputFile::fopenRegular(path, &status);
    if (notRegular != nullptr)
        *notRegular = status == InputFile::Status::NotRegular;
    std::FILE* file = opened.get();
    if (file == nullptr)
        return false;
    std::string data;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n > 0) {
            // The room left is found by subtraction, so the test cannot overflow: with a limit of
            // 100000 and 65536 bytes held, 34464 more are accepted.
            if (n > maxBytes - std::min(maxBytes, data.size())) {
                tooLarge = true;
                ok = false;
                break;
            }
            data.append(buffer, n);
        }
        // A short read means end of file or an error, which ferror tells apart.
        if (n < sizeof buffer) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    if (ok)
        bytes = std::move(data);
    return ok;
}
