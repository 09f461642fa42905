#include "calibration/calibrationfile.h"

#include "app/apppaths.h"
#include "app/gdxdoc.h"
#include "app/notifier.h"
#include "app/settingsstore.h"
#include "calibration/archive.h"
#include "calibration/oldimport.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr std::string_view Gdc03Header = "GDC03";
constexpr std::string_view Gdc02Header = "GDC02";
constexpr std::string_view OldHeader = "\"GDC01\"";

// The identity strings in the order the file stores them.
constexpr std::array<std::string ApplicationIdentity::*, IdentityStringCount> IdentityFields{
    &ApplicationIdentity::logicalName,      &ApplicationIdentity::schema,
    &ApplicationIdentity::transmissionType, &ApplicationIdentity::subType,
    &ApplicationIdentity::reserved4,        &ApplicationIdentity::definitionFileName,
    &ApplicationIdentity::description,      &ApplicationIdentity::reserved7,
    &ApplicationIdentity::prodId,           &ApplicationIdentity::prodName,
    &ApplicationIdentity::minFwVer,         &ApplicationIdentity::maxFwVer,
    &ApplicationIdentity::minHwVer,         &ApplicationIdentity::reserved13,
    &ApplicationIdentity::reserved14};

// The 32-bit layout values before and after the three counts of the layout block.
constexpr std::array<std::int32_t BlockLayout::*, 10> LayoutHead{
    &BlockLayout::totalBlockSize,       &BlockLayout::dynamicBlockSize,
    &BlockLayout::numDynamicTableCells, &BlockLayout::numDynamicTableEntries,
    &BlockLayout::dynamicBlockStart,    &BlockLayout::dynamicBlockLayout,
    &BlockLayout::dynamicInterpolation, &BlockLayout::staticBlockSize,
    &BlockLayout::staticBlockStart,     &BlockLayout::nvmType};
constexpr std::array<std::int32_t BlockLayout::*, 4> LayoutTail{
    &BlockLayout::calBufferStart, &BlockLayout::calNvmStart, &BlockLayout::calNvmPageSize,
    &BlockLayout::calPsvBase};

int tableCountOf(CalibrationFormat format) {
    return format == CalibrationFormat::Gdc02 ? Gdc02Tables : Gdc03Tables;
}

// The first line of the bytes (line end removed) and what follows it. Only the first
// MaxHeaderLine + 1 bytes are searched: a longer first line is no known header.
void splitHeader(std::string_view bytes, std::string_view& line, std::string_view& body) {
    const std::size_t end = bytes.substr(0, MaxHeaderLine + 1).find('\n');
    if (end == std::string_view::npos) {
        line = bytes.substr(0, MaxHeaderLine + 1);
        body = {};
    } else {
        line = bytes.substr(0, end);
        body = bytes.substr(end + 1);
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
}

// --- reading ---------------------------------------------------------------------------------

// The fixed-size parts are read without checking each value: a reader that ran out fails every
// later read, and the caller checks it once.

void readTables(ArchiveReader& in, CalibrationFileContent& c) {
    c.tables.assign(static_cast<std::size_t>(tableCountOf(c.format)), {});
    for (TableStore::Table& table : c.tables)
        for (std::int16_t& cell : table)
            in.i16(cell);
}

void readConvTables(ArchiveReader& in, CalibrationFileContent& c) {
    c.convTables.assign(static_cast<std::size_t>(tableCountOf(c.format)), {});
    for (auto& pairs : c.convTables)
        for (ConvPair& pair : pairs) {
            in.f32(pair.display);
            in.i32(pair.native);
        }
}

struct Counts {
    std::int32_t variables = 0;
    std::int32_t store = 0;
    std::int32_t load = 0;
};

void readLayout(ArchiveReader& in, BlockLayout& layout, Counts& counts) {
    for (auto member : LayoutHead)
        in.i32(layout.*member);
    in.i32(counts.variables);
    in.i32(counts.store);
    in.i32(counts.load);
    for (auto member : LayoutTail)
        in.i32(layout.*member);
    in.i16(layout.flashBlockSize);
    in.i16(layout.calBufferSize);
    std::array<std::uint8_t, LayoutReservedBytes> reserved{};
    in.bytes(reserved);
}

bool readRows(ArchiveReader& in, std::size_t count, std::vector<VariableEntry>& rows) {
    rows.assign(count, {});
    for (VariableEntry& row : rows) {
        std::uint8_t kind = 0;
        if (!in.u32(row.value) || !in.u16(row.address) || !in.u8(kind) || !in.u8(row.count) ||
            !in.string(row.name))
            return false;
        row.kind = static_cast<VariableKind>(kind);
    }
    return true;
}

// Reads `count` formulas; those beyond MaxFormulas are read and dropped so that the rest of
// the file stays in step. A count can only be as large as the strings the file still holds.
bool readFormulas(ArchiveReader& in, std::uint32_t count, std::vector<std::string>& formulas) {
    formulas.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (formulas.size() < MaxFormulas) {
            if (!in.string(formulas.emplace_back()))
                return false;
        } else if (!in.skipString()) {
            return false;
        }
    }
    return true;
}

// --- storing ---------------------------------------------------------------------------------

void writeLayout(ArchiveWriter& out, const VariableTable& variables) {
    const BlockLayout& layout = variables.layout();
    for (auto member : LayoutHead)
        out.i32(layout.*member);
    out.u32(static_cast<std::uint32_t>(variables.variableCount()));
    out.u32(static_cast<std::uint32_t>(variables.storeFormulas().size()));
    out.u32(static_cast<std::uint32_t>(variables.loadFormulas().size()));
    for (auto member : LayoutTail)
        out.i32(layout.*member);
    out.i16(layout.flashBlockSize);
    out.i16(layout.calBufferSize);
    const std::array<std::uint8_t, LayoutReservedBytes> reserved{};
    out.bytes(reserved);
}

// --- applying --------------------------------------------------------------------------------

// The 136-byte display record of GDC02 over the 188-byte one: its header, the visible flags
// of traces 0..49, the link mode and the few values GDC02 kept; every other byte stays.
void mapGdc02DisplayRecord(const std::vector<std::uint8_t>& in,
                           std::array<std::uint8_t, DisplayRecord2Bytes>& out) {
    std::copy(in.begin(), in.begin() + 101, out.begin());
    out[151] = in[101];
    out[152] = in[102];
    std::copy(in.begin() + 104, in.begin() + 112, out.begin() + 156);
    out[164] = in[112];
    out[165] = in[113];
}

void notify(CGDXDoc& doc, const std::string& text, const char* caption, MessageIcon icon) {
    doc.notifier().message(text, caption, icon);
}

std::string withCount(const char* format, std::uint32_t count) {
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<int>(count));
    return text;
}

// Puts everything read into the document.
void applyContent(CGDXDoc& doc, CalibrationFileContent&& c) {
    doc.identity() = std::move(c.identity);
    IdentificationRecord& record = doc.identification();
    record.fromBytes(c.identification);
    record.identityConfirmed = 0;
    for (std::size_t t = 0; t < c.tables.size(); ++t)
        doc.tables().table(static_cast<int>(t)) = c.tables[t];
    doc.options().setText(std::move(c.optionValues));
    doc.reservedText() = std::move(c.reservedText);
    DisplayState& display = doc.displayState();
    display.record1 = c.displayRecord1;
    if (c.format == CalibrationFormat::Gdc02)
        mapGdc02DisplayRecord(c.displayRecord2, display.record2);
    else
        std::copy(c.displayRecord2.begin(), c.displayRecord2.end(), display.record2.begin());
    for (std::size_t t = 0; t < c.convTables.size(); ++t)
        doc.traces().at(static_cast<int>(t)).convTable = c.convTables[t];
    VariableTable& variables = doc.variables();
    variables.layout() = c.layout;
    doc.definition().setText(std::move(c.definitionText));
    doc.reservedBlock() = c.reservedBlock;
    variables.setVariableCount(c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        variables.row(i) = std::move(c.rows[i]);
    variables.storeFormulas() = std::move(c.storeFormulas);
    variables.loadFormulas() = std::move(c.loadFormulas);
    if (c.storeCount > MaxFormulas)
        notify(doc, withCount(CalibrationFileText::TooManyStoreFormulas, c.storeCount),
               CalibrationFileText::TooManyStoreFormulasCaption, MessageIcon::Error);
    if (c.loadCount > MaxFormulas)
        notify(doc, withCount(CalibrationFileText::TooManyLoadFormulas, c.loadCount),
               CalibrationFileText::TooManyLoadFormulasCaption, MessageIcon::Error);
}

// The next identification treats the controller as changed.
void forceControllerChange(CGDXDoc& doc) {
    doc.identification().FirmwareVersionMinor = 0xFFFF;
}

// The next identification treats the controller as changed, and the user is asked to save.
void flagRevisionChange(CGDXDoc& doc, CalibrationLoadResult& result) {
    forceControllerChange(doc);
    doc.SetModifiedFlag(true);
    result.revisionChanged = true;
}

// A name that can stand for a file in the product directory.
bool usableFileName(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// A file made for the same product follows the firmware of the last known controller.
void followKnownController(CGDXDoc& doc) {
    using namespace DocumentSettings;
    constexpr int Missing = 0xFFFF;
    const SettingsStore& settings = doc.settings();
    const int deviceType = settings.getInt(HardwareProfile, DeviceType, Missing);
    const int firmware = settings.getInt(HardwareProfile, FirmwareVersion, Missing);
    const int firmwareMinor = settings.getInt(HardwareProfile, FirmwareVersionMinor, Missing);
    const int hardware = settings.getInt(HardwareProfile, HardwareVersion, Missing);
    IdentificationRecord& record = doc.identification();
    if (deviceType == Missing || firmware == Missing || firmwareMinor == Missing ||
        hardware == Missing || deviceType != record.DeviceType)
        return;
    record.FirmwareVersion = static_cast<std::uint16_t>(firmware);
    record.FirmwareVersionMinor = static_cast<std::uint16_t>(firmwareMinor);
    record.HardwareVersion = static_cast<std::uint16_t>(hardware);
}

// What a load does after the file's content reached the document.
void runLoadSteps(CGDXDoc& doc, const IdentificationRecord& fileRecord,
                  CalibrationLoadResult& result) {
    ApplicationIdentity& id = doc.identity();
    id.definitionFileName = AppPaths::baseName(id.definitionFileName);
    const std::array<std::string, 5> remembered{id.prodId, id.schema, id.minFwVer, id.maxFwVer,
                                                id.minHwVer};
    followKnownController(doc);

    // The definition file of the product directory wins over the copy in the file; a missing
    // one leaves the copy in use.
    doc.UpdateProductDirectory();
    if (usableFileName(id.definitionFileName) &&
        doc.LoadDefinitionText(doc.productDirectory() + "/" + id.definitionFileName)) {
        doc.ReadApplicationID();
        doc.ParseDeclarations(0);
        const std::array<std::string, 5> current{id.prodId, id.schema, id.minFwVer, id.maxFwVer,
                                                 id.minHwVer};
        if (current != remembered)
            flagRevisionChange(doc, result);
    }

    const auto letter = static_cast<std::uint16_t>(static_cast<unsigned char>(doc.packageLetter()));
    if (id.transmissionType == ApplicationIdentity::NoTransmissionType)
        doc.ClearDefinitionText();
    else if (fileRecord.softwareMajor != SoftwareMajor ||
             fileRecord.softwareMinor != SoftwareMinor || fileRecord.packageLetter != letter)
        flagRevisionChange(doc, result);

    IdentificationRecord& record = doc.identification();
    record.softwareMajor = SoftwareMajor;
    record.softwareMinor = SoftwareMinor;
    record.packageLetter = letter;

    doc.IdentifyController(0, true);
    doc.RefreshViews(true);
    doc.RefreshSettingsSheet(false);
}

CalibrationLoadResult importOld(CGDXDoc& doc, std::string_view body) {
    const bool complete = ImportOldCalibration(doc, body);
    forceControllerChange(doc);
    doc.IdentifyController(0, true);
    doc.RefreshViews(true);
    doc.RefreshSettingsSheet(false);
    if (!complete)
        notify(doc, CalibrationFileText::OldFileEndedEarly, CalibrationFileText::OldFormatCaption,
               MessageIcon::Warning);
    notify(doc, CalibrationFileText::OldFormat, CalibrationFileText::OldFormatCaption,
           MessageIcon::Information);
    return {CalibrationLoadStatus::OldImported, CalibrationFormat::Old, false};
}

} // namespace

CalibrationFormat CalibrationFormatOf(std::string_view firstLine) {
    if (firstLine == Gdc03Header)
        return CalibrationFormat::Gdc03;
    if (firstLine == Gdc02Header)
        return CalibrationFormat::Gdc02;
    if (firstLine == OldHeader)
        return CalibrationFormat::Old;
    return CalibrationFormat::Unknown;
}

CalibrationReadError ReadCalibrationContent(std::string_view body, CalibrationFormat format,
                                            CalibrationFileContent& c) {
    ArchiveReader in(body);
    c.format = format;
    for (auto member : IdentityFields)
        in.string(c.identity.*member);
    in.bytes(c.identification);
    readTables(in, c);
    in.string(c.optionValues);
    in.string(c.reservedText);
    in.bytes(c.displayRecord1);
    c.displayRecord2.assign(
        format == CalibrationFormat::Gdc02 ? Gdc02DisplayRecord2Bytes : DisplayRecord2Bytes, 0);
    in.bytes(c.displayRecord2);
    readConvTables(in, c);
    Counts counts;
    readLayout(in, c.layout, counts);
    in.string(c.definitionText);
    in.bytes(c.reservedBlock);
    if (in.failed())
        return CalibrationReadError::Truncated;
    // Counts are stored unsigned; a negative one can only come from a damaged file.
    if (counts.variables < 0 || counts.store < 0 || counts.load < 0)
        return CalibrationReadError::Truncated;
    if (static_cast<std::size_t>(counts.variables) > MaxVariables)
        return CalibrationReadError::TooManyVariables;
    c.storeCount = static_cast<std::uint32_t>(counts.store);
    c.loadCount = static_cast<std::uint32_t>(counts.load);
    if (!readRows(in, static_cast<std::size_t>(counts.variables), c.rows) ||
        !readFormulas(in, c.storeCount, c.storeFormulas) ||
        !readFormulas(in, c.loadCount, c.loadFormulas))
        return CalibrationReadError::Truncated;
    return CalibrationReadError::None;
}

std::string StoreCalibration(const CGDXDoc& doc) {
    std::string bytes;
    const VariableTable& variables = doc.variables();
    // The fixed parts, the long texts, rows of about 24 bytes and room for the short strings.
    constexpr std::size_t TableBytes = Gdc03Tables * CellsPerTable * 2;
    constexpr std::size_t ConvTableBytes = Gdc03Tables * ConvTablePairs * 8;
    bytes.reserve(Gdc03Header.size() + 1 + IdentificationRecordBytes + TableBytes +
                  DisplayRecord1Bytes + DisplayRecord2Bytes + ConvTableBytes + LayoutBlockBytes +
                  ReservedBlockBytes + doc.definition().text().size() +
                  doc.options().text().size() + variables.variableCount() * 24 + 1024);
    ArchiveWriter out(bytes);
    out.raw(Gdc03Header);
    out.u8('\n');
    for (auto member : IdentityFields)
        out.string(doc.identity().*member);
    out.bytes(doc.identification().toBytes());
    for (int t = 0; t < Gdc03Tables; ++t)
        for (const std::int16_t cell : doc.tables().table(t))
            out.i16(cell);
    out.string(doc.options().text());
    out.string(doc.reservedText());
    out.bytes(doc.displayState().record1);
    out.bytes(doc.displayState().record2);
    for (int t = 0; t < Gdc03Tables; ++t)
        for (const ConvPair& pair : doc.traces().at(t).convTable) {
            out.f32(pair.display);
            out.i32(pair.native);
        }
    writeLayout(out, variables);
    out.string(doc.definition().text());
    out.bytes(doc.reservedBlock());
    for (const VariableEntry& row : variables.rows()) {
        out.u32(row.value);
        out.u16(row.address);
        out.u8(static_cast<std::uint8_t>(row.kind));
        out.u8(row.count);
        out.string(row.name);
    }
    for (const std::string& formula : variables.storeFormulas())
        out.string(formula);
    for (const std::string& formula : variables.loadFormulas())
        out.string(formula);
    return bytes;
}

CalibrationLoadResult LoadCalibration(CGDXDoc& doc, std::string_view bytes) {
    std::string_view line;
    std::string_view body;
    splitHeader(bytes, line, body);
    const CalibrationFormat format = CalibrationFormatOf(line);

    CalibrationLoadResult result{CalibrationLoadStatus::InvalidHeader, format, false};
    switch (format) {
    case CalibrationFormat::Old:
        return importOld(doc, body);
    case CalibrationFormat::Unknown:
        notify(doc, CalibrationFileText::InvalidHeader, CalibrationFileText::InvalidHeaderCaption,
               MessageIcon::None);
        return result;
    case CalibrationFormat::Gdc02:
    case CalibrationFormat::Gdc03:
        break;
    }

    CalibrationFileContent content;
    switch (ReadCalibrationContent(body, format, content)) {
    case CalibrationReadError::None:
        break;
    case CalibrationReadError::Truncated:
        notify(doc, CalibrationFileText::Damaged, CalibrationFileText::ErrorCaption,
               MessageIcon::Error);
        result.status = CalibrationLoadStatus::Damaged;
        return result;
    case CalibrationReadError::TooManyVariables:
        notify(doc, CalibrationFileText::TooManyVariables, CalibrationFileText::ErrorCaption,
               MessageIcon::Error);
        result.status = CalibrationLoadStatus::Damaged;
        return result;
    }

    IdentificationRecord fileRecord;
    fileRecord.fromBytes(content.identification);
    applyContent(doc, std::move(content));
    result.status = CalibrationLoadStatus::Loaded;
    runLoadSteps(doc, fileRecord, result);
    return result;
}

CalibrationLoadResult OpenCalibrationFile(CGDXDoc& doc, const std::string& path) {
    std::string bytes;
    bool tooLarge = false;
    if (!ReadWholeFile(path, MaxCalibrationFileBytes, bytes, tooLarge)) {
        notify(doc, tooLarge ? CalibrationFileText::TooLarge : CalibrationFileText::CannotOpen,
               CalibrationFileText::ErrorCaption, MessageIcon::Error);
        return {CalibrationLoadStatus::Unreadable, CalibrationFormat::Unknown, false};
    }
    const CalibrationLoadResult result = LoadCalibration(doc, bytes);
    if (result.ok()) {
        doc.SetPathName(path);
        doc.SetModifiedFlag(result.revisionChanged);
    }
    return result;
}

bool SaveCalibrationFile(CGDXDoc& doc, const std::string& path) {
    if (!WriteFileAtomically(path, StoreCalibration(doc))) {
        notify(doc, CalibrationFileText::CannotSave, CalibrationFileText::ErrorCaption,
               MessageIcon::Error);
        return false;
    }
    doc.SetPathName(path);
    doc.SetModifiedFlag(false);
    return true;
}
