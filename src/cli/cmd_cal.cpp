/*
 * Carries out the cal commands new, info, image, load-image and diff. Each checks its arguments
 * before it opens a file, then fills the document of a Session, from a definition file for cal new
 * and through open() for the others. The result goes to a file or, as text or JSON, to the output
 * stream. Messages of the core stay in the Session meanwhile: after a failure the last one may
 * supply the error line, after a success they are passed on to the command's notifier. In cal diff
 * status 1 means that the files differ, so its errors return 2.
 */
#include "base/apppaths.h"
#include "base/atomicfile.h"
#include "base/inifile.h"
#include "clicontext.h"
#include "clitext.h"
#include "commands.h"
#include "document/calibrationdiff.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "document/imagebuild.h"
#include "json.h"
#include "log/logfile.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// One calibration document of a command, over the command's settings file, without a
// monitor.
struct Session {
    explicit Session(const CliContext& ctx)
        : settings(ctx.settingsFile), doc(messages, settings, ctx.appDir) {}

    // Members are constructed in the order of their declaration, whatever the constructor's list
    // says. messages and settings have to stay above doc, whose constructor receives both, and
    // they are also destroyed after it.
    HeldMessages messages;
    IniFile settings;
    CGDXDoc doc;
    // Set by open(); cal new does not use it. The info printers take the format and the revision
    // flag from here.
    CalibrationLoadResult loaded;
};

// Opens a calibration file with the load steps; false with `error` set when it fails.
bool open(Session& s, const std::string& path, std::string& error) {
    // Messages of a successful load stay held as well. The caller has to show them, either with
    // passOn() or by way of save().
    s.loaded = OpenCalibrationFile(s.doc, path);
    if (!s.loaded.ok()) {
        error = path + ": " + s.messages.lastText("cannot be loaded");
        return false;
    }
    return true;
}

// Writes the document and only then passes the held messages on, so warnings from the load appear
// once the file is written. After a failure they stay held and the caller gets the single line in
// `error`.
bool save(CliContext& ctx, Session& s, const std::string& path, std::string& error) {
    // Otherwise cannotWrite() could give the reason of some earlier failed call.
    errno = 0;
    if (!SaveCalibrationFile(s.doc, path)) {
        error = cannotWrite(path);
        return false;
    }
    s.messages.passOn(ctx.notifier);
    return true;
}

const char* formatName(CalibrationFormat f) {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a format is added. A value outside the enumeration ends as "unknown" below.
    switch (f) {
    case CalibrationFormat::Gdc03:
        return "GDC03";
    case CalibrationFormat::Gdc02:
        return "GDC02";
    case CalibrationFormat::Old:
        return "GDC01";
    case CalibrationFormat::Unknown:
        break;
    }
    return "unknown";
}

using VariableText::kindName;
using VariableText::rowText;
using VariableText::valueText;

std::string jsonNumber(double v) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(v))
        return "null";
    // Nine significant digits are enough to get the same 32-bit float back when the text is read.
    return printfText("%.9g", v);
}

// Gives the value of row `i` as a piece of JSON that can stand after a key: a number or null for a
// float, an object for a table, a quoted string for text.
std::string jsonValue(const VariableTable& vars, std::size_t i) {
    const VariableEntry& row = vars.row(i);
    switch (row.kind) {
    case VariableKind::F32:
        return jsonNumber(row.floatValue());
    case VariableKind::T8:
    case VariableKind::T16: {
        // A table row holds a descriptor and no cells. The cells themselves appear in the "tables"
        // array of the JSON output.
        const TableDescriptor d = row.table();
        return printfText("{\"nvmStart\":%u,\"cells\":%u,\"width\":%u}", unsigned{d.nvmStart},
                          unsigned{d.cells}, unsigned{d.width});
    }
    case VariableKind::Str:
    case VariableKind::Text:
        // A null pointer means that the row has no text; it prints as null, which keeps it apart
        // from an empty string.
        if (const std::string* text = rowText(vars, i))
            return jsonString(*text);
        return "null";
    case VariableKind::I8:
    case VariableKind::I16:
    case VariableKind::I32:
    case VariableKind::S8:
    case VariableKind::S16:
    case VariableKind::S32:
        // Goes into the JSON without quotes, so valueText() has to give a plain JSON number for
        // these kinds.
        return valueText(vars, i);
    }
    // Reached only by a kind outside the cases above, which prints its raw value.
    return std::to_string(row.value);
}

// --- cal info ------------------------------------------------------------------------------

struct Named {
    const char* name;
    long value;
};

// The pointers lead into `id`, so the result must not outlive it. Text and JSON output both print
// the list in this order, and the names are the JSON keys, so renaming an entry changes what
// readers of the JSON have to look for.
std::vector<std::pair<const char*, const std::string*>>
identityFields(const ApplicationIdentity& id) {
    return {{"LogicalName", &id.logicalName},
            {"Schema", &id.schema},
            {"TransmissionType", &id.transmissionType},
            {"SubType", &id.subType},
            {"Reserved4", &id.reserved4},
            {"DefinitionFile", &id.definitionFileName},
            {"Description", &id.description},
            {"Reserved7", &id.reserved7},
            {"ProdID", &id.prodId},
            {"ProdName", &id.prodName},
            {"MinFWVer", &id.minFwVer},
            {"MaxFWVer", &id.maxFwVer},
            {"MinHWVer", &id.minHwVer},
            {"Reserved13", &id.reserved13},
            {"Reserved14", &id.reserved14}};
}

std::vector<Named> identificationFields(const IdentificationRecord& r) {
    return {{"DeviceType", r.DeviceType},
            {"HardwareVersion", r.HardwareVersion},
            {"FirmwareVersion", r.FirmwareVersion},
            {"FirmwareVersionMinor", r.FirmwareVersionMinor},
            {"SoftwareMajor", r.softwareMajor},
            {"SoftwareMinor", r.softwareMinor},
            {"IdentityConfirmed", r.identityConfirmed},
            {"IdentityConfirmed2", r.identityConfirmed2},
            {"FreshCalibration", r.freshCalibration},
            {"NumNVMTables", r.numNvmTables},
            {"PackageLetter", r.packageLetter}};
}

// $NVMType passes through an unsigned 32-bit value, so where long has 64 bits a value with all
// bits set prints as 4294967295 and not as -1.
std::vector<Named> layoutFields(const BlockLayout& l) {
    return {{"$TotalBlockSize", l.totalBlockSize},
            {"$DynamicBlockSize", l.dynamicBlockSize},
            {"$NumDynamicTableCells", l.numDynamicTableCells},
            {"$NumDynamicTableEntries", l.numDynamicTableEntries},
            {"$DynamicBlockStart", l.dynamicBlockStart},
            {"$DynamicBlockLayout", l.dynamicBlockLayout},
            {"$DynamicInterpolation", l.dynamicInterpolation},
            {"$StaticBlockSize", l.staticBlockSize},
            {"$StaticBlockStart", l.staticBlockStart},
            {"$NVMType", static_cast<long>(static_cast<std::uint32_t>(l.nvmType))},
            {"$CalBufferStart", l.calBufferStart},
            {"$CalNVMStart", l.calNvmStart},
            {"$CalNVMPageSize", l.calNvmPageSize},
            {"$CalPSVBase", l.calPsvBase},
            {"$FlashBlockSize", l.flashBlockSize},
            {"$CalBufferSize", l.calBufferSize}};
}

void printInfoText(CliContext& ctx, const std::string& path, const Session& s) {
    const CGDXDoc& doc = s.doc;
    const VariableTable& vars = doc.variables();
    std::ostream& out = ctx.out;
    out << "File: " << path << "\nFormat: " << formatName(s.loaded.format)
        << "\nRevision change: " << (s.loaded.revisionChanged ? "yes" : "no") << "\n\nIdentity:\n";
    for (const auto& [name, value] : identityFields(doc.identity()))
        out << printfText("  %-20s ", name) << *value << "\n";
    out << "\nIdentification:\n";
    for (const Named& f : identificationFields(doc.identification()))
        out << printfText("  %-20s %ld\n", f.name, f.value);
    out << "\nLayout:\n";
    for (const Named& f : layoutFields(vars.layout()))
        out << printfText("  %-24s %ld\n", f.name, f.value);
    out << "\nVariables: " << vars.variableCount()
        << "\nStore formulas: " << vars.storeFormulas().size()
        << "\nLoad formulas: " << vars.loadFormulas().size() << "\n\n";
    // The widths are minimums: a name longer than 40 characters is not cut but pushes the rest of
    // its line to the right. The format of the rows below has to keep the same widths.
    out << printfText("%-40s %-5s %5s %-6s %s\n", "Name", "Kind", "Count", "Addr", "Value");
    for (std::size_t i = 0; i < vars.variableCount(); ++i) {
        const VariableEntry& row = vars.row(i);
        out << printfText("%-40s %-5s %5u 0x%04x ", row.name.c_str(), kindName(row.kind).c_str(),
                          unsigned{row.count}, unsigned{row.address})
            << valueText(vars, i) << "\n";
    }
    out << "\nTables:\n";
    // Prints all tables whether or not a variable refers to them, so the label is the table's
    // index, counted from 0.
    for (int t = 0; t < MaxTables; ++t) {
        out << printfText("  %2d:", t);
        for (const std::int16_t cell : doc.tables().table(t))
            out << printfText(" %6d", cell);
        out << "\n";
    }
    out << "\nStore formulas:\n";
    for (const std::string& f : vars.storeFormulas())
        out << "  " << f << "\n";
    out << "\nLoad formulas:\n";
    for (const std::string& f : vars.loadFormulas())
        out << "  " << f << "\n";
    out << "\nOption values: " << doc.options().text() << "\n";
}

std::string jsonStrings(const std::vector<std::string>& list) {
    std::string out = "[";
    // The comma goes before each entry but the first, so an empty list gives [] and no comma is
    // left at the end.
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? "," : "") + jsonString(list[i]);
    return out + "]";
}

// Collects one JSON object in a string and writes it in a single step at the end. Names fixed in
// this code go in as they are, while the path and the texts of the calibration pass through
// jsonString(), because they may hold quotes or line breaks. A new text field needs the same
// treatment.
void printInfoJson(CliContext& ctx, const std::string& path, const Session& s) {
    const CGDXDoc& doc = s.doc;
    const VariableTable& vars = doc.variables();
    std::string out = "{\"file\":" + jsonString(path) + ",\"format\":\"" +
                      formatName(s.loaded.format) +
                      "\",\"revisionChanged\":" + (s.loaded.revisionChanged ? "true" : "false") +
                      ",\"identity\":{";
    bool first = true;
    for (const auto& [name, value] : identityFields(doc.identity())) {
        out += (first ? "\"" : ",\"") + std::string(name) + "\":" + jsonString(*value);
        first = false;
    }
    // Writes its own braces, so the caller adds only the key in front. The names are not escaped,
    // which suits only lists with fixed names like the two used here.
    const auto numbers = [&out](const std::vector<Named>& fields) {
        out += "{";
        for (std::size_t i = 0; i < fields.size(); ++i)
            out += printfText(i ? ",\"%s\":%ld" : "\"%s\":%ld", fields[i].name, fields[i].value);
        out += "}";
    };
    out += "},\"identification\":";
    numbers(identificationFields(doc.identification()));
    out += ",\"layout\":";
    numbers(layoutFields(vars.layout()));
    out +=
        printfText(",\"counts\":{\"variables\":%zu,\"storeFormulas\":%zu,\"loadFormulas\":%zu}",
                   vars.variableCount(), vars.storeFormulas().size(), vars.loadFormulas().size());
    out += ",\"variables\":[";
    for (std::size_t i = 0; i < vars.variableCount(); ++i) {
        const VariableEntry& row = vars.row(i);
        // "raw" is the row's stored number and "value" the same row read according to its kind.
        // The address is decimal, as JSON has no hexadecimal numbers: what the text output shows
        // as 0x0010 is 16 here.
        out += (i ? ",{\"name\":" : "{\"name\":") + jsonString(row.name) +
               ",\"kind\":" + jsonString(kindName(row.kind)) +
               printfText(",\"count\":%u,\"address\":%u,\"raw\":%" PRIu32 ",\"value\":",
                          unsigned{row.count}, unsigned{row.address}, row.value) +
               jsonValue(vars, i) + "}";
    }
    out += "],\"tables\":[";
    for (int t = 0; t < MaxTables; ++t) {
        out += t ? ",[" : "[";
        for (int c = 0; c < CellsPerTable; ++c)
            out += (c ? "," : "") + std::to_string(doc.tables().cell(t, c));
        out += "]";
    }
    out += "],\"storeFormulas\":" + jsonStrings(vars.storeFormulas()) +
           ",\"loadFormulas\":" + jsonStrings(vars.loadFormulas()) +
           ",\"optionValues\":" + jsonString(doc.options().text()) + "}\n";
    ctx.out << out;
}

// --- cal diff ------------------------------------------------------------------------------

int diffFail(CliContext& ctx, const std::string& text) {
    // ctx.fail() will not do for cal diff: its status 1 would tell a script that the files were
    // read and differ.
    ctx.err << "torquill-cli: " << text << "\n";
    return 2;
}

} // namespace

// cal new --def FILE.def --out FILE.gdc: a new calibration made from a definition file.
int cmdCalNew(CliContext& ctx) {
    if (!ctx.args.positionals().empty() || !ctx.args.has("--def") || !ctx.args.has("--out"))
        return ctx.usageError("usage: cal new --def FILE.def --out FILE.gdc");
    const std::string def = ctx.args.value("--def");
    const std::string out = ctx.args.value("--out");
    // Compared before any work starts, since saving to that path would replace the definition the
    // user named as input.
    if (const std::string refused = outputOntoInput(out, {{def, IsTheDefinitionText}});
        !refused.empty())
        return ctx.fail(refused);
    Session s(ctx);
    // The order matters. The document is reset before the definition text is loaded into it, and
    // the identity and the declarations are read only once that text is there.
    s.doc.ResetCalibration();
    if (!s.doc.LoadDefinitionText(def))
        return ctx.fail(inputFailure(def, "cannot read definition file " + def));
    if (!s.doc.ReadApplicationID())
        return ctx.fail(def + ": [ApplicationID] lacks LogicalName, TransmissionType or ProdName");
    // ParseDeclarations() reports through this pointer. The starting value means that a call that
    // leaves it alone counts as a success.
    DeclarationsResult result = DeclarationsResult::Parsed;
    s.doc.variables().ParseDeclarations(s.doc.definition(), 1, &result);
    switch (result) {
    case DeclarationsResult::Parsed:
        break;
    case DeclarationsResult::NoSection:
        return ctx.fail(def + " has no [Declarations] section");
    case DeclarationsResult::MissingLayoutKey:
        return ctx.fail(def + ": [Declarations] lacks a required $ key or its number");
    case DeclarationsResult::TooManyVariables:
        return ctx.fail(def + ": " + s.messages.lastText("too many variables"));
    }
    // The calibration records the definition by its base name and not by the path given to --def.
    // This has to happen before save() writes the document.
    s.doc.identity().definitionFileName = AppPaths::baseName(def);
    std::string error;
    if (!save(ctx, s, out, error))
        return ctx.fail(error);
    return 0;
}

// cal info FILE.gdc [--json]: what a calibration holds after it was opened.
int cmdCalInfo(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1)
        return ctx.usageError("usage: cal info FILE.gdc [--json]");
    const std::string path = ctx.args.positionals()[0];
    Session s(ctx);
    std::string error;
    if (!open(s, path, error))
        return ctx.fail(error);
    // Nothing is saved here, so the messages are passed on directly. Under runCli they go to the
    // error stream and do not mix with the JSON on the output stream.
    s.messages.passOn(ctx.notifier);
    if (ctx.args.has("--json"))
        printInfoJson(ctx, path, s);
    else
        printInfoText(ctx, path, s);
    return 0;
}

// cal image FILE.gdc --out IMAGE.bin: the image a write to the controller would send.
int cmdCalImage(CliContext& ctx) {
    if (ctx.args.positionals().size() != 1 || !ctx.args.has("--out"))
        return ctx.usageError("usage: cal image FILE.gdc --out IMAGE.bin");
    const std::string path = ctx.args.positionals()[0];
    const std::string out = ctx.args.value("--out");
    if (const std::string refused = outputOntoInput(out, {{path, IsTheCalibrationText}});
        !refused.empty())
        return ctx.fail(refused);
    Session s(ctx);
    std::string error;
    if (!open(s, path, error))
        return ctx.fail(error);
    std::vector<std::uint8_t> image;
    // Every result but Done returns before the write below, so a refused image neither creates nor
    // changes the output file.
    switch (BuildStoreImage(s.doc, image)) {
    case ImageResult::Done:
        break;
    case ImageResult::BadSize:
        return ctx.fail(path + ": $TotalBlockSize " +
                        std::to_string(s.doc.variables().layout().totalBlockSize) +
                        " is no valid image size");
    case ImageResult::PassFailed:
        return ctx.fail(path + ": the store pass refused the layout of a variable or table");
    case ImageResult::ChecksumOutside:
        return ctx.fail(path + ": CalChecksum32 lies outside the image");
    }
    // Cleared for cannotWrite(), as in save().
    errno = 0;
    // The view carries its length, so zero bytes inside the image do not end it early.
    if (!WriteFileAtomically(
            out, std::string_view(reinterpret_cast<const char*>(image.data()), image.size())))
        return ctx.fail(cannotWrite(out));
    // An image does not go through save(), so the messages of the load have to be passed on here.
    s.messages.passOn(ctx.notifier);
    return 0;
}

// cal load-image FILE.gdc IMAGE.bin --out NEW.gdc: the calibration with an image read back.
int cmdCalLoadImage(CliContext& ctx) {
    if (ctx.args.positionals().size() != 2 || !ctx.args.has("--out"))
        return ctx.usageError("usage: cal load-image FILE.gdc IMAGE.bin --out NEW.gdc");
    const std::string path = ctx.args.positionals()[0];
    const std::string imagePath = ctx.args.positionals()[1];
    const std::string out = ctx.args.value("--out");
    // The output is compared with both inputs, and each has its own wording, so the message says
    // which of the two it would have replaced.
    if (const std::string refused =
            outputOntoInput(out, {{path, IsTheCalibrationText}, {imagePath, IsTheImageText}});
        !refused.empty())
        return ctx.fail(refused);
    Session s(ctx);
    std::string error;
    if (!open(s, path, error))
        return ctx.fail(error);
    std::string bytes;
    bool tooLarge = false;
    // MaxImageBytes bounds what is read into memory. `tooLarge` tells a file over that limit from
    // one that could not be read, which gets a different message.
    if (!ReadWholeFile(imagePath, MaxImageBytes, bytes, tooLarge))
        return ctx.fail(tooLarge ? imagePath + " is larger than any calibration image"
                                 : inputFailure(imagePath, "cannot read " + imagePath));
    std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    // The calibration opened above supplies the layout for reading the image, which is why the
    // command needs both files. Each refusal returns before save(), so a document that was only
    // partly loaded is not written.
    switch (LoadStoreImage(s.doc, image)) {
    case ImageResult::Done:
        break;
    case ImageResult::BadSize:
        return ctx.fail(imagePath + " holds " + std::to_string(image.size()) +
                        " bytes; the calibration's $TotalBlockSize is " +
                        std::to_string(s.doc.variables().layout().totalBlockSize));
    case ImageResult::PassFailed:
    case ImageResult::ChecksumOutside:
        return ctx.fail(path + ": the load pass refused the layout of a variable or table");
    }
    if (!save(ctx, s, out, error))
        return ctx.fail(error);
    return 0;
}

// cal diff A.gdc B.gdc [--json]: variables and table cells that differ. Exit 0 equal,
// 1 different, 2 on error.
int cmdCalDiff(CliContext& ctx) {
    if (ctx.args.positionals().size() != 2)
        return diffFail(ctx, "usage: cal diff A.gdc B.gdc [--json]");
    // Each file gets a Session of its own, so the messages and variables of one do not mix with
    // those of the other.
    auto a = std::make_unique<Session>(ctx);
    auto b = std::make_unique<Session>(ctx);
    std::string error;
    // The second file is not opened when the first one fails, so `error` belongs to the first file
    // that could not be loaded.
    if (!open(*a, ctx.args.positionals()[0], error) || !open(*b, ctx.args.positionals()[1], error))
        return diffFail(ctx, error);
    // Passed on only after both files have loaded, those of A first.
    a->messages.passOn(ctx.notifier);
    b->messages.passOn(ctx.notifier);

    const std::vector<CalibrationDifference> rows = DiffCalibrations(a->doc, b->doc);
    // Both forms of output return the same status: 0 without differences and 1 with them. Equal
    // files give an empty "differences" array in JSON, so a reader finds the key in either case.
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.beginObject().key("differences").beginArray();
        for (const CalibrationDifference& r : rows) {
            json.beginObject().key("name").value(r.name).key("a").value(r.a).key("b").value(r.b);
            // Only differences in table cells have these two keys, so their presence tells a cell
            // from a variable.
            if (r.isCell())
                json.key("table").value(r.table).key("cell").value(r.cell);
            json.endObject();
        }
        json.endArray().endObject();
        ctx.out << json.text() << "\n";
        return rows.empty() ? 0 : 1;
    }
    if (rows.empty()) {
        ctx.out << "No differences.\n";
        return 0;
    }
    ctx.out << printfText("%-40s %-24s %s\n", "Name", "A", "B");
    // B stands last without padding, and a long A moves it to the right instead of being cut.
    for (const CalibrationDifference& r : rows)
        ctx.out << printfText("%-40s %-24s ", r.name.c_str(), r.a.c_str()) << r.b << "\n";
    ctx.out << rows.size() << (rows.size() == 1 ? " difference\n" : " differences\n");
    // The empty list has returned above, so there is at least one difference here.
    return 1;
}
