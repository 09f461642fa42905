// Loads arbitrary bytes as a calibration file into a document that already holds a
// calibration. A load that fails must leave the document exactly as it was; one that succeeds
// must give a document whose saved file loads again (checked to give the same bytes on a
// sample) and whose store-pass image can be built.
//
// The documents are made once (a new one costs more than most loads). After a failed load the
// document's parts are compared with those of the base calibration, and on a sample of inputs
// its saved file with the base file too; after a successful one the parts of the base
// calibration are put back and compared the same way.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "document/imagebuild.h"
#include "fuzzsupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::check;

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

// Saved files are compared with the base file on one input in this many, and a loaded file
// saved again with what it was loaded from on one successful load in this many.
constexpr std::size_t SavedFileSample = 16;
constexpr std::size_t SavedAgainSample = 4;

// Everything of a document that a load can change, as it stood once.
struct Parts {
    explicit Parts(const CGDXDoc& doc)
        : identity(doc.identity()), identification(doc.identification()), tables(doc.tables()),
          options(doc.options()), reservedText(doc.reservedText()), display(doc.displayState()),
          traces(doc.traces()), rows(doc.variables().rows().begin(), doc.variables().rows().end()),
          layout(doc.variables().layout()), storeFormulas(doc.variables().storeFormulas()),
          loadFormulas(doc.variables().loadFormulas()), definition(doc.definition().text()),
          reservedBlock(doc.reservedBlock()), productDirectory(doc.productDirectory()),
          path(doc.GetPathName()), modified(doc.IsModified()) {}

    bool matches(const CGDXDoc& doc) const {
        const VariableTable& v = doc.variables();
        return doc.GetPathName() == path && doc.IsModified() == modified &&
               doc.identity() == identity && doc.identification() == identification &&
               doc.tables() == tables && doc.options() == options &&
               doc.reservedText() == reservedText && doc.displayState() == display &&
               doc.traces() == traces && std::ranges::equal(v.rows(), rows) &&
               v.layout() == layout && v.storeFormulas() == storeFormulas &&
               v.loadFormulas() == loadFormulas && doc.definition().text() == definition &&
               doc.reservedBlock() == reservedBlock && doc.productDirectory() == productDirectory;
    }

    ApplicationIdentity identity;
    IdentificationRecord identification;
    TableStore tables;
    OptionValues options;
    std::string reservedText;
    DisplayState display;
    TraceAttributeSet traces;
    std::vector<VariableEntry> rows;
    BlockLayout layout;
    std::vector<std::string> storeFormulas;
    std::vector<std::string> loadFormulas;
    std::string definition;
    std::array<std::uint8_t, ReservedBlockBytes> reservedBlock;
    std::string productDirectory;
    std::string path;
    bool modified;
};

struct Fixture {
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc{notifier, settings, NoAppDir};
    CGDXDoc again{notifier, settings, NoAppDir};
    std::string baseFile;
    std::unique_ptr<Parts> base;

    Fixture() {
        CGDXDoc fresh(notifier, settings, NoAppDir);
        fresh.definition().LoadDefinitionContent(Definition);
        fresh.ReadApplicationID();
        fresh.ParseDeclarations(1);
        fresh.identity().definitionFileName = "fuzz.def";
        fresh.options().setText(":p:c 1; ");
        baseFile = StoreCalibration(fresh);
        check(LoadCalibration(doc, baseFile).ok());
        doc.SetPathName("base.gdc");
        doc.SetModifiedFlag(false);
        base = std::make_unique<Parts>(doc);
    }

    // The document as every input finds it: the parts of the base calibration put back.
    void restoreBase() {
        const Parts& b = *base;
        doc.identity() = b.identity;
        doc.identification() = b.identification;
        doc.UpdateProductDirectory();
        doc.tables() = b.tables;
        doc.options() = b.options;
        doc.reservedText() = b.reservedText;
        doc.displayState() = b.display;
        doc.traces() = b.traces;
        VariableTable& v = doc.variables();
        v.setVariableCount(b.rows.size());
        std::ranges::copy(b.rows, v.rows().begin());
        v.layout() = b.layout;
        v.storeFormulas() = b.storeFormulas;
        v.loadFormulas() = b.loadFormulas;
        doc.definition().setText(b.definition);
        doc.reservedBlock() = b.reservedBlock;
        doc.SetPathName(b.path);
        doc.SetModifiedFlag(b.modified);
    }

    // The document holds the base calibration: part by part always, as a saved file on a sample.
    void checkBase(std::string_view input) const {
        check(base->matches(doc));
        if (fuzz::sampled(input, SavedFileSample))
            check(StoreCalibration(doc) == baseFile);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    const std::string_view input = fuzz::bytes(data, size);
    const CalibrationLoadResult result = LoadCalibration(f.doc, input);
    if (!result.ok()) {
        f.checkBase(input);
        return 0;
    }

    // What was loaded saves and loads again, on a sample to the same file.
    const std::string saved = StoreCalibration(f.doc);
    check(LoadCalibration(f.again, saved).status == CalibrationLoadStatus::Loaded);
    if (fuzz::sampled(input, SavedAgainSample))
        check(StoreCalibration(f.again) == saved);

    // Hostile layouts reach the image passes through a loaded file.
    if (f.doc.variables().layout().totalBlockSize <= 65536) {
        std::vector<std::uint8_t> image;
        if (BuildStoreImage(f.doc, image) == ImageResult::Done)
            LoadStoreImage(f.doc, image);
    }

    f.restoreBase();
    f.checkBase(input);
    return 0;
}
