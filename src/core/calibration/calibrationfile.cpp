/*
 * Translates between the bytes of a calibration file and the program's structures. For reading,
 * SplitCalibrationHeader cuts off the first line, CalibrationFormatOf turns it into a version, and
 * ReadCalibrationContent walks the body in one fixed order into a CalibrationFileContent.
 * WriteCalibrationContent emits the parts in that same order, using the GDC03 sizes. The body has
 * no tags or offsets, so each part is found only by having consumed exactly what precedes it, and
 * a change to the reading side needs its twin on the writing side.
 */
#include "calibration/calibrationfile.h"

#include "calibration/archive.h"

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

// Every format other than Gdc02 gets the GDC03 count, so callers should pass only the two binary
// formats.
int tableCountOf(CalibrationFormat format) {
    return format == CalibrationFormat::Gdc02 ? Gdc02Tables : Gdc03Tables;
}

// --- reading ---------------------------------------------------------------------------------

// The fixed-size parts are read without checking each value: a reader that ran out fails every
// later read, and the caller checks it once.

void readTables(ArchiveReader& in, CalibrationFileContent& c) {
    // The format alone decides the size, as the file stores no table count. Cells start at zero
    // and keep that value if the reader runs out.
    c.tables.assign(static_cast<std::size_t>(tableCountOf(c.format)), {});
    for (TableStore::Table& table : c.tables)
        for (std::int16_t& cell : table)
            in.i16(cell);
}

void readConvTables(ArchiveReader& in, CalibrationFileContent& c) {
    c.convTables.assign(static_cast<std::size_t>(tableCountOf(c.format)), {});
    for (auto& pairs : c.convTables)
        for (ConvPair& pair : pairs) {
            // A pair takes 8 bytes, the float first and then the integer; WriteCalibrationContent
            // keeps the same order.
            in.f32(pair.display);
            in.i32(pair.native);
        }
}

// The three counts that sit in the middle of the layout block. They are kept apart from
// BlockLayout because they describe the lists that end the file.
struct Counts {
    std::int32_t variables = 0;
    std::int32_t store = 0;
    std::int32_t load = 0;
};

// Takes 84 bytes: 10 head values, 3 counts and 4 tail values of 4 bytes each, two 16-bit sizes and
// 12 reserved bytes (40 + 12 + 16 + 4 + 12).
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
    // The reserved bytes are dropped, but they have to be consumed or the definition text after
    // them would be read from the wrong place.
    std::array<std::uint8_t, LayoutReservedBytes> reserved{};
    in.bytes(reserved);
}

bool readRows(ArchiveReader& in, std::size_t count, std::vector<VariableEntry>& rows) {
    // All rows are allocated before the first is read, so the caller has to check count against
    // MaxVariables beforehand.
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
            // The string is read straight into the new element; if that fails, an empty formula
            // stays at the end, so the list counts only when true is returned.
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
    // The counts come from the live lists, not from the stored layout, because the reader relies
    // on them to divide the rows, store formulas and load formulas that follow.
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

} // namespace

void SplitCalibrationHeader(std::string_view bytes, std::string_view& line,
                            std::string_view& body) {
    // One byte more than the longest line is searched, so a 64-character line whose '\n' is the
    // 65th byte is still found.
    const std::size_t end = bytes.substr(0, MaxHeaderLine + 1).find('\n');
    if (end == std::string_view::npos) {
        line = bytes.substr(0, MaxHeaderLine + 1);
        body = {};
    } else {
        line = bytes.substr(0, end);
        body = bytes.substr(end + 1);
    }
    // Lets a header ending in "\r\n" compare equal to one ending in "\n". Only the line is
    // trimmed; the body starts right after the '\n' either way.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
}

CalibrationFormat CalibrationFormatOf(std::string_view firstLine) {
    // The comparisons are exact: a trailing blank or lower-case letters make the format Unknown.
    if (firstLine == Gdc03Header)
        return CalibrationFormat::Gdc03;
    if (firstLine == Gdc02Header)
        return CalibrationFormat::Gdc02;
    if (firstLine == OldHeader)
        return CalibrationFormat::Old;
    return CalibrationFormat::Unknown;
}

// Fills c as it goes, so after any error c holds a partial mixture and should be discarded.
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
    // Has to be sized before the read, since the reader fills exactly as many bytes as the vector
    // holds.
    c.displayRecord2.assign(
        format == CalibrationFormat::Gdc02 ? Gdc02DisplayRecord2Bytes : DisplayRecord2Bytes, 0);
    in.bytes(c.displayRecord2);
    readConvTables(in, c);
    Counts counts;
    readLayout(in, c.layout, counts);
    in.string(c.definitionText);
    in.bytes(c.reservedBlock);
    // The one check for all the fixed parts above. It has to precede any use of the counts, which
    // are still zero or only partly read when the bytes ran out.
    if (in.failed())
        return CalibrationReadError::Truncated;
    // Counts are stored unsigned; a negative one can only come from a damaged file.
    if (counts.variables < 0 || counts.store < 0 || counts.load < 0)
        return CalibrationReadError::Truncated;
    // Tested before readRows, which allocates by this number.
    if (static_cast<std::size_t>(counts.variables) > MaxVariables)
        return CalibrationReadError::TooManyVariables;
    // The counts are kept as the file gives them, so formulas dropped beyond MaxFormulas can still
    // be noticed by comparing with the list sizes.
    c.storeCount = static_cast<std::uint32_t>(counts.store);
    c.loadCount = static_cast<std::uint32_t>(counts.load);
    // The || operators run the reads from left to right, which is the file's order, and stop at
    // the first failure.
    if (!readRows(in, static_cast<std::size_t>(counts.variables), c.rows) ||
        !readFormulas(in, c.storeCount, c.storeFormulas) ||
        !readFormulas(in, c.loadCount, c.loadFormulas))
        return CalibrationReadError::Truncated;
    // The header's version fixes the sizes of the parts: a file of another version (a GDC03
    // body behind a GDC02 header) or with anything after its last formula does not end here.
    if (in.remaining() != 0)
        return CalibrationReadError::Mismatched;
    return CalibrationReadError::None;
}

std::string WriteCalibrationContent(const CalibrationParts& parts) {
    std::string bytes;
    const VariableTable& variables = parts.variables;
    // The fixed parts, the long texts, rows of about 24 bytes and room for the short strings.
    constexpr std::size_t TableBytes = Gdc03Tables * CellsPerTable * 2;
    // A pair is a 4-byte float and a 4-byte integer.
    constexpr std::size_t ConvTableBytes = Gdc03Tables * ConvTablePairs * 8;
    // Only an estimate to avoid repeated growth; longer names or formulas simply make the string
    // grow. A row has 8 fixed bytes and a 1-byte length prefix, so 24 leaves 15 for the name.
    bytes.reserve(Gdc03Header.size() + 1 + IdentificationRecordBytes + TableBytes +
                  DisplayRecord1Bytes + DisplayRecord2Bytes + ConvTableBytes + LayoutBlockBytes +
                  ReservedBlockBytes + parts.definitionText.size() + parts.optionValues.size() +
                  variables.variableCount() * 24 + 1024);
    ArchiveWriter out(bytes);
    out.raw(Gdc03Header);
    out.u8('\n');
    for (auto member : IdentityFields)
        out.string(parts.identity.*member);
    // The temporary that toBytes returns lives until the end of this statement, long enough for
    // the writer to append it.
    out.bytes(parts.identification.toBytes());
    // All 100 tables are written, used or not, because the reader expects that fixed number.
    for (int t = 0; t < Gdc03Tables; ++t)
        for (const std::int16_t cell : parts.tables.table(t))
            out.i16(cell);
    out.string(parts.optionValues);
    out.string(parts.reservedText);
    out.bytes(parts.display.record1);
    out.bytes(parts.display.record2);
    for (int t = 0; t < Gdc03Tables; ++t)
        for (const ConvPair& pair : parts.traces.at(t).convTable) {
            out.f32(pair.display);
            out.i32(pair.native);
        }
    writeLayout(out, variables);
    out.string(parts.definitionText);
    out.bytes(parts.reservedBlock);
    // The fields follow the order in which readRows takes them: value, address, kind, count, name.
    for (const VariableEntry& row : variables.rows()) {
        out.u32(row.value);
        out.u16(row.address);
        out.u8(static_cast<std::uint8_t>(row.kind));
        out.u8(row.count);
        out.string(row.name);
    }
    // Nothing separates the store formulas from the load formulas; only the counts in the layout
    // block tell where one list ends.
    for (const std::string& formula : variables.storeFormulas())
        out.string(formula);
    for (const std::string& formula : variables.loadFormulas())
        out.string(formula);
    return bytes;
}
