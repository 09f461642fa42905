// Imports arbitrary text as a calibration of the former program, with the delivered type map
// and definitions. The imported calibration is a document like any other: it saves and loads
// again. The documents are made once; the import starts with a reset of the document. The
// save and load is checked after every complete import and on a sample of the others.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "document/oldimport.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Incomplete imports whose document is saved and loaded again: one in this many.
constexpr std::size_t IncompleteSample = 8;

// The product data of the source tree: OldTypetoDef.map and PID4/5 with its definitions.
std::string dataDir() {
    const std::string file = __FILE__;
    const std::string fuzzDir = file.substr(0, file.find_last_of('/'));
    return fuzzDir.substr(0, fuzzDir.find_last_of('/')) + "/data";
}

struct Fixture {
    SilentNotifier notifier;
    IniFile settings;
    std::string appDir = dataDir();
    CGDXDoc doc{notifier, settings, appDir};
    CGDXDoc again{notifier, settings, appDir};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    const std::string_view text = fuzz::bytes(data, size);
    const bool complete = ImportOldCalibration(f.doc, text);
    if (!complete && !fuzz::sampled(text, IncompleteSample))
        return 0;
    const std::string saved = StoreCalibration(f.doc);
    fuzz::check(LoadCalibration(f.again, saved).status == CalibrationLoadStatus::Loaded);
    return 0;
}
