// Imports arbitrary text as a calibration of the former program, with the delivered type map
// and definitions, and reads the same bytes as a type map.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "document/oldimport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The product data of the source tree: OldTypetoDef.map and PID4/5 with its definitions.
std::string dataDir() {
    const std::string file = __FILE__;
    const std::string fuzzDir = file.substr(0, file.find_last_of('/'));
    return fuzzDir.substr(0, fuzzDir.find_last_of('/')) + "/data";
}

// LookupOldType reads from a path: an in-memory file gives it one.
void lookUpIn(std::string_view map) {
    const int fd = ::memfd_create("map", 0);
    if (fd < 0)
        return;
    if (::write(fd, map.data(), map.size()) == static_cast<ssize_t>(map.size())) {
        std::string name;
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        LookupOldType(path, "4L80E", name);
        LookupOldType(path, map.substr(0, map.find('\n')).substr(0, 20), name);
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string appDir = dataDir();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc(notifier, settings, appDir);
    ImportOldCalibration(doc, text);
    // The imported calibration is a document like any other: it saves and loads again.
    const std::string saved = StoreCalibration(doc);
    CGDXDoc again(notifier, settings, appDir);
    if (LoadCalibration(again, saved).status != CalibrationLoadStatus::Loaded)
        __builtin_trap();
    if (size <= 65536)
        lookUpIn(text);
    return 0;
}
