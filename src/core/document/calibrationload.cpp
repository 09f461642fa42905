/*
 * Turns the bytes of a calibration file into document state and back. A load looks at the header
 * line first: old-format bodies go to the importer, unknown headers are refused, and GDC02/GDC03
 * bodies are decoded into a separate content object before the document is touched, so a decoding
 * error leaves it unchanged. That content is then moved into the document, and the load steps
 * reconcile it with the last known controller, the product directory and this program's version,
 * in that order. The path is set only by the functions that open and save files, once the load or
 * the write has succeeded.
 */
#include "document/calibrationload.h"

#include "base/apppaths.h"
#include "base/atomicfile.h"
#include "base/notifier.h"
#include "base/settingsstore.h"
#include "document/gdxdoc.h"
#include "document/oldimport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

// --- applying --------------------------------------------------------------------------------

// The 136-byte display record of GDC02 over the 188-byte one: its header, the visible flags
// of traces 0..49, the link mode and the few values GDC02 kept; every other byte stays.
void mapGdc02DisplayRecord(const std::vector<std::uint8_t>& in,
                           std::array<std::uint8_t, DisplayRecord2Bytes>& out) {
    // Bytes 0..100 keep their place. Behind them GDC02 is packed tighter: 101 and 102 move to 151
    // and 152, 104..111 to 156..163, 112 and 113 to 164 and 165. Input byte 103 and those from 114
    // on are not taken over.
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

// `format` must hold exactly one int conversion. Text beyond 159 characters is cut off by
// snprintf, not written past the buffer.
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
    // A confirmation stored in the file does not carry over: the loaded record starts unconfirmed.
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
    // The count goes first, so that the rows assigned below lie within it.
    variables.setVariableCount(c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        variables.row(i) = std::move(c.rows[i]);
    variables.storeFormulas() = std::move(c.storeFormulas);
    variables.loadFormulas() = std::move(c.loadFormulas);
    // The count is a field of its own, still valid after the formulas were moved out. Exceeding
    // the limit only brings a message; the load goes on and still ends as Loaded.
    if (c.storeCount > MaxFormulas)
        notify(doc, withCount(CalibrationFileText::TooManyStoreFormulas, c.storeCount),
               CalibrationFileText::TooManyStoreFormulasCaption, MessageIcon::Error);
    if (c.loadCount > MaxFormulas)
        notify(doc, withCount(CalibrationFileText::TooManyLoadFormulas, c.loadCount),
               CalibrationFileText::TooManyLoadFormulasCaption, MessageIcon::Error);
}

// The next identification treats the controller as changed.
void forceControllerChange(CGDXDoc& doc) {
    // Has to run after followKnownController, which writes the same field and would replace this
    // value, and before IdentifyController, which is meant to see it.
    doc.identification().FirmwareVersionMinor = 0xFFFF;
}

// The next identification treats the controller as changed, and the user is asked to save.
void flagRevisionChange(CGDXDoc& doc, CalibrationLoadResult& result) {
    forceControllerChange(doc);
    // Matters to direct callers of LoadCalibration; OpenCalibrationFile sets the flag again from
    // revisionChanged, so both must be set together.
    doc.SetModifiedFlag(true);
    result.revisionChanged = true;
}

// A name that can stand for a file in the product directory.
bool usableFileName(const std::string& name) {
    // An empty name would leave the path of the product directory itself, and the two dot names
    // are directories as well.
    return !name.empty() && name != "." && name != "..";
}

// A file made for the same product follows the firmware of the last known controller.
void followKnownController(CGDXDoc& doc) {
    using namespace DocumentSettings;
    // Doubles as the default for absent settings, so a stored value of 65535 also counts as
    // missing.
    constexpr int Missing = 0xFFFF;
    const SettingsStore& settings = doc.settings();
    const int deviceType = settings.getInt(HardwareProfile, DeviceType, Missing);
    const int firmware = settings.getInt(HardwareProfile, FirmwareVersion, Missing);
    const int firmwareMinor = settings.getInt(HardwareProfile, FirmwareVersionMinor, Missing);
    const int hardware = settings.getInt(HardwareProfile, HardwareVersion, Missing);
    IdentificationRecord& record = doc.identification();
    // All or nothing: one missing setting or a different device type leaves the file's firmware
    // and hardware versions as they are, so versions of two controllers never mix.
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
    // Copied before the definition is reloaded, because `id` refers to the live identity that
    // ReadApplicationID updates.
    const std::array<std::string, 5> remembered{id.prodId, id.schema, id.minFwVer, id.maxFwVer,
                                                id.minHwVer};
    followKnownController(doc);

    // The definition file of the product directory wins over the copy in the file; a missing
    // one leaves the copy in use.
    doc.UpdateProductDirectory();
    if (usableFileName(id.definitionFileName) &&
        doc.LoadDefinitionText(doc.productDirectory() + "/" + id.definitionFileName)) {
        doc.ReadApplicationID();
        // With rebuild flag 0 the declarations are merged with the rows that came from the file.
        doc.ParseDeclarations(0);
        const std::array<std::string, 5> current{id.prodId, id.schema, id.minFwVer, id.maxFwVer,
                                                 id.minHwVer};
        // Compared as text, not as numbers: a minFwVer of "2.0" in the file against "2.1" in the
        // directory counts as a revision change, and so would "2.00".
        if (current != remembered)
            flagRevisionChange(doc, result);
    }

    // Going through unsigned char keeps a character above 127 from being sign-extended, which
    // would make it differ from the same letter stored as a small number.
    const auto letter = static_cast<std::uint16_t>(static_cast<unsigned char>(doc.packageLetter()));
    // Without a transmission type the definition text is dropped and the version check is skipped,
    // so a file from another program version is not flagged here.
    if (id.transmissionType == ApplicationIdentity::NoTransmissionType)
        doc.ClearDefinitionText();
    else if (fileRecord.softwareMajor != SoftwareMajor ||
             fileRecord.softwareMinor != SoftwareMinor || fileRecord.packageLetter != letter)
        flagRevisionChange(doc, result);

    IdentificationRecord& record = doc.identification();
    // Stamped with this program's version, so a file saved from here on passes the check above
    // when the same version opens it again.
    record.softwareMajor = SoftwareMajor;
    record.softwareMinor = SoftwareMinor;
    record.packageLetter = letter;

    // Identification follows the revision check so that it sees a forced controller change, and
    // the views come last to show its outcome. Its result is ignored: a load succeeds without a
    // controller answering.
    doc.IdentifyController(0, true);
    doc.RefreshViews(true);
    doc.RefreshSettingsSheet(false);
}

// A body that ended early still returns OldImported, with a warning ahead of the usual notice.
// revisionChanged stays false, so OpenCalibrationFile takes the path and leaves the document
// unmodified.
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

std::string StoreCalibration(const CGDXDoc& doc) {
    return WriteCalibrationContent({doc.identity(), doc.identification(), doc.tables(),
                                    doc.options().text(), doc.reservedText(), doc.displayState(),
                                    doc.traces(), doc.variables(), doc.definition().text(),
                                    doc.reservedBlock()});
}

CalibrationLoadResult LoadCalibration(CGDXDoc& doc, std::string_view bytes) {
    // A definition that lacks what the file needs reports every unresolved name: one box.
    const NotifierBatch batch(doc.messages(), CalibrationFileText::LoadMessagesCaption);
    std::string_view line;
    std::string_view body;
    SplitCalibrationHeader(bytes, line, body);
    const CalibrationFormat format = CalibrationFormatOf(line);

    // Starts as InvalidHeader, so the unknown format can return it untouched; later exits
    // overwrite the status.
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
    case CalibrationReadError::Mismatched:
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

    // The file's record is decoded apart from the document's, because applyContent moves the
    // content away and the load steps then change the document's copy.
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
    bool notRegular = false;
    if (!ReadWholeFile(path, MaxCalibrationFileBytes, bytes, tooLarge, &notRegular)) {
        // Size is asked first, then file type; any other failure reads as a file that cannot be
        // opened.
        const char* text = tooLarge     ? CalibrationFileText::TooLarge
                           : notRegular ? CalibrationFileText::NotRegular
                                        : CalibrationFileText::CannotOpen;
        notify(doc, text, CalibrationFileText::ErrorCaption, MessageIcon::Error);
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
        // Showing the message can run calls that overwrite errno, so it is kept here and put back
        // before returning.
        const int why = errno; // for the caller's message
        notify(doc, CalibrationFileText::CannotSave, CalibrationFileText::ErrorCaption,
               MessageIcon::Error);
        errno = why;
        return false;
    }
    doc.SetPathName(path);
    doc.SetModifiedFlag(false);
    return true;
}
