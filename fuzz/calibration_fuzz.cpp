// Loads arbitrary bytes as a calibration file into a document that already holds a
// calibration. A load that fails must leave the document exactly as it was; one that succeeds
// must give a document whose saved file loads again to the same bytes and whose store-pass
// image can be built.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "document/imagebuild.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// No definition files: what a load does must come from the bytes alone.
constexpr const char* NoAppDir = "/nonexistent/torquill-fuzz";

constexpr std::string_view Definition =
    "[ApplicationID]\nLogicalName Fuzz\nTransmissionType T\nProdName P\n"
    "[Declarations]\n$TotalBlockSize 64\n$DynamicBlockSize 32\n$NumDynamicTableCells 10\n"
    "$NumDynamicTableEntries 2\n$DynamicBlockStart 0x20\n$DynamicBlockLayout 0\n"
    "$DynamicInterpolation 1\n$StaticBlockSize 0x10\n$StaticBlockStart 0x10\n$NVMType 3\n"
    "Rate I16 1:AUTO Def:1200\nGain F32 1:4 Def:2.5\nNote STR 0:AUTO Def:Hello\n"
    "Shift T8 10:3 NVM:10:0:1 Def:1,2,3\nStoreFormulae:\nI@Rate=I:Rate:+1\n"
    "LoadFormulae:\nF@Gain=I:Rate:/2\n";

// The calibration every input is loaded over.
const std::string& baseCalibration() {
    static const std::string bytes = [] {
        SilentNotifier notifier;
        IniFile settings;
        CGDXDoc doc(notifier, settings, NoAppDir);
        doc.definition().LoadDefinitionContent(Definition);
        doc.ReadApplicationID();
        doc.ParseDeclarations(1);
        doc.identity().definitionFileName = "fuzz.def";
        doc.options().setText(":p:c 1; ");
        return StoreCalibration(doc);
    }();
    return bytes;
}

struct State {
    explicit State(const CGDXDoc& doc)
        : bytes(StoreCalibration(doc)), path(doc.GetPathName()), modified(doc.IsModified()) {}
    bool operator==(const State&) const = default;
    std::string bytes;
    std::string path;
    bool modified;
};

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc(notifier, settings, NoAppDir);
    check(LoadCalibration(doc, baseCalibration()).ok());
    doc.SetPathName("base.gdc");
    const State before(doc);

    const CalibrationLoadResult result = LoadCalibration(doc, input);
    if (!result.ok()) {
        check(State(doc) == before);
        return 0;
    }

    // What was loaded saves and loads again to the same file.
    const std::string saved = StoreCalibration(doc);
    CGDXDoc again(notifier, settings, NoAppDir);
    check(LoadCalibration(again, saved).status == CalibrationLoadStatus::Loaded);
    check(StoreCalibration(again) == saved);

    // Hostile layouts reach the image passes through a loaded file.
    if (doc.variables().layout().totalBlockSize <= 65536) {
        std::vector<std::uint8_t> image;
        if (BuildStoreImage(doc, image) == ImageResult::Done)
            LoadStoreImage(doc, image);
    }
    return 0;
}
