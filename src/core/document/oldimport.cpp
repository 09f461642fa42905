/*
 * Imports a text calibration in which only the position of a line tells what it means, so every
 * line has to be consumed in order, including the ones nobody uses. The import object takes lines
 * from a cursor, converts them and writes them straight into the document through its name
 * resolvers. The document is reset first, and the definition chosen by the transmission type is
 * loaded before the first variable is resolved, because its declarations decide which names exist.
 * Table cells are the exception: they are collected first and converted near the end.
 */
#include "document/oldimport.h"

#include "base/apppaths.h"
#include "base/inputfile.h"
#include "base/numeric.h"
#include "base/scannumber.h"
#include "document/gdxdoc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr int OldBlocks = 7;
constexpr int OldBlockLines = 20;
// The table the seventh old block goes to, without conversion.
constexpr int OldBlock6Table = 24;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An empty prefix matches every text, which is why LookupOldType tests for an empty type name
// itself.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    return true;
}

std::string withoutQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '"')
            out.push_back(c);
    return out;
}

// The lines of the old file, each without its line end and cut to MaxOldLine characters.
class OldLines {
public:
    // Keeps only a view, so the text must outlive this object.
    explicit OldLines(std::string_view text) : text_(text) {}

    bool next(std::string& line) {
        if (pos_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        std::string_view whole = text_.substr(pos_, end - pos_);
        // Stepping past the line feed drops the rest of an overlong line, and a final line feed
        // does not produce an extra empty line: "a\n" yields one line.
        pos_ = end + 1;
        if (!whole.empty() && whole.back() == '\r')
            whole.remove_suffix(1);
        line.assign(whole.substr(0, MaxOldLine));
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// "%hd": a decimal number stored in 16 bits.
bool scanShortDecimal(std::string_view text, std::int16_t& value) {
    long v = 0;
    if (scan::scanLong(text, 10, v) != 1)
        return false;
    // Keeps the low 16 bits and reads them as signed: 65535 becomes -1 and 70000 becomes 4464.
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(v)));
    return true;
}

// One import: the document, the lines and the targets.
class OldImport {
public:
    OldImport(CGDXDoc& doc, std::string_view text) : doc_(doc), lines_(text) {}

    bool run();

private:
    bool line() { return lines_.next(line_); }
    bool skip(int n) {
        for (int i = 0; i < n; ++i)
            if (!line())
                return false;
        return true;
    }
    // The next line as a real; `fallback` when it does not parse; nothing at the end.
    std::optional<float> real(float fallback) {
        if (!line())
            return std::nullopt;
        float v = fallback;
        scan::scanFloat(line_, v);
        return v;
    }
    // The next line as a 16-bit integer into `value` (unchanged when it does not parse).
    bool integer(std::int16_t& value) {
        if (!line())
            return false;
        scanShortDecimal(line_, value);
        return true;
    }
    bool readComment(std::string& comment);
    void setLow16(std::string_view name, std::uint16_t value);
    void setLow16(std::string_view name, std::uint16_t keepMask, bool on, std::uint16_t bit);
    void setFloat(std::string_view name, float value) { doc_.ResolveFloat(name).set(value); }
    void loadDefinition(const std::string& type);
    void fillTables();

    CGDXDoc& doc_;
    OldLines lines_;
    std::string line_;
    // Zeroed at the start, so a cell whose line does not parse stays 0. Twenty lines per block
    // give cell indexes 0 to 9, so CellsPerTable must be at least 10.
    std::array<std::array<std::int16_t, CellsPerTable>, OldBlocks> oldCells_{};
};

bool OldImport::readComment(std::string& comment) {
    // An empty first line, or a file ending before the closing quote, ends the import.
    if (!line() || line_.empty())
        return false;
    comment = line_;
    while (line_.back() != '"') {
        if (!line())
            return false;
        // The inner minimum keeps the unsigned subtraction from wrapping. Once the room is used
        // up, lines are still read until the closing quote, or the values after the comment would
        // be taken from the wrong lines.
        const std::size_t room = MaxOldComment - std::min(MaxOldComment, comment.size());
        if (room > 0)
            comment += (" " + line_).substr(0, room);
        // The loop condition calls back(), which needs a non-empty string.
        if (line_.empty())
            line_.assign(1, ' '); // an empty line does not end the comment
    }
    comment = withoutQuotes(comment.substr(0, MaxOldComment));
    return true;
}

void OldImport::setLow16(std::string_view name, std::uint16_t value) {
    // The upper half of the variable survives: 0x00120034 with value 5 becomes 0x00120005.
    if (const IntegerRef ref = doc_.ResolveInteger(name))
        ref.set((ref.get() & 0xFFFF0000u) | value);
}

// low 16 bits := (low 16 bits & keepMask) + (on ? bit : 0)
void OldImport::setLow16(std::string_view name, std::uint16_t keepMask, bool on,
                         std::uint16_t bit) {
    if (const IntegerRef ref = doc_.ResolveInteger(name)) {
        // The masks in use have a zero high byte, so bits 8 to 15 are cleared along with the
        // option bit. With mask 0x00DF and bit 32, 0x01FF becomes 0x00DF, then 0x00FF. Adding acts
        // like OR because the mask has already cleared that bit.
        const auto low = static_cast<std::uint16_t>(ref.get() & keepMask);
        ref.set((ref.get() & 0xFFFF0000u) | static_cast<std::uint16_t>(low + (on ? bit : 0)));
    }
}

void OldImport::loadDefinition(const std::string& type) {
    std::string name;
    // Without a readable map the definition name and the views stay as they are. A map without a
    // match goes on with an empty name, which clears the definition file name.
    if (!LookupOldType(doc_.appDir() + "/" + OldTypeMapName, type, name))
        return;
    doc_.identity().definitionFileName = name;
    // An unmatched type leaves the generic variables of the reset.
    if (!name.empty() && doc_.LoadDefinitionText(doc_.productDirectory() + "/" + name)) {
        // In run(), `type` refers to the transmission type inside the document's identity, which
        // this call may rewrite, so `type` must not be used after it.
        doc_.ReadApplicationID();
        doc_.ParseDeclarations(1);
    }
    doc_.RefreshViews(true);
}

// Old blocks 0..5 are the shift tables 0, 2, 4, 1, 3, 5 as native values; block 6 is table 24.
void OldImport::fillTables() {
    for (int b = 0; b < 6; ++b) {
        // Block 4, for example, goes to table (4 % 3) * 2 + 4 / 3 = 3.
        const int t = (b % 3) * 2 + b / 3;
        for (int k = 0; k < CellsPerTable; ++k) {
            // Only the low byte counts as the native value, so a cell read as -1 is converted as
            // 255.
            const int native = oldCells_[b][k] & 0xFF;
            doc_.tables().setCell(
                t, k,
                numeric::roundStoreValue(doc_.TraceNativeToValue(t, native, IntToStoreFormula)));
        }
    }
    for (int k = 0; k < CellsPerTable; ++k)
        doc_.tables().setCell(OldBlock6Table, k, oldCells_[6][k]);
}

// Values are stored as they are read and nothing is rolled back, so an early end leaves a partly
// filled document.
bool OldImport::run() {
    doc_.ResetCalibration();
    ApplicationIdentity& id = doc_.identity();

    std::string comment;
    if (!readComment(comment))
        return false;
    id.logicalName.clear();
    if (!line())
        return false;
    id.transmissionType = withoutQuotes(line_);
    loadDefinition(id.transmissionType);
    if (!line())
        return false;
    id.subType = withoutQuotes(line_);
    if (!line())
        return false;
    id.description = withoutQuotes(line_);
    // The comment is the first thing read but is stored only here, after the definition's
    // declarations have settled where UserComment is.
    if (const int text = doc_.ResolveString("UserComment"); text >= 0)
        doc_.variables().row(static_cast<std::size_t>(text)).name = comment;

    if (!skip(5))
        return false;
    constexpr std::array<std::pair<const char*, float>, 3> Ratios{
        {{"AxleRatio", 3.27f}, {"TireDiam", 27.0f}, {"SSFactor", 6.0f}}};
    for (const auto& [name, fallback] : Ratios) {
        const std::optional<float> v = real(fallback);
        if (!v)
            return false;
        // An unparsable axle ratio line stores 3.27, while a line holding 0 or a negative number
        // leaves the variable alone.
        if (*v > 0)
            setFloat(name, *v);
    }
    if (!skip(1))
        return false;

    for (int b = 0; b < OldBlocks; ++b)
        for (int i = 0; i < OldBlockLines; ++i) {
            // Each value line is followed by one that is skipped, so line i fills cell i / 2.
            if (i % 2 == 1) {
                if (!skip(1))
                    return false;
            } else if (!integer(oldCells_[b][i / 2])) {
                return false;
            }
        }

    setLow16("WOTTPS", 0);
    std::int16_t v = 40; // the value of a line that does not parse is the one before it
    for (const char* name :
         {"BaseTPS", "CCOssOn", "CCOssOff", "CCMinGear", "CCMinTpsOn", "CCMinTpsOff", "CCMaxTpsOn",
          "CCMaxTpsOff", "CCOssMinTpsOR", "MANDownshift21", "MANUpshift12"}) {
        if (!integer(v))
            return false;
        setLow16(name, static_cast<std::uint16_t>(v));
    }
    // Stops the first option from inheriting the number before it. From here on, an unparsable
    // line again repeats the previous line's number.
    v = 0;
    if (!integer(v))
        return false;
    setLow16("SYCONFIG", 0x00DF, v != 0, 32);
    for (const char* name : {"DriveGearTeeth", "DrivenGearTeeth"}) {
        if (!integer(v))
            return false;
        setLow16(name, static_cast<std::uint16_t>(v));
    }
    if (!integer(v))
        return false;
    setLow16("PSOM", v != 0 ? 1 : 0);
    if (!integer(v))
        return false;
    // Mask 0x00F7 clears bit 8 but keeps bit 32, so the option stored above survives this second
    // update of SYCONFIG.
    setLow16("SYCONFIG", 0x00F7, v != 0, 8);
    if (!integer(v))
        return false;
    const bool fourWheelDrive = v != 0;
    setLow16("FourWheelDrive", fourWheelDrive ? 1 : 0);
    if (!integer(v))
        return false;
    const bool lowRangeCal = v != 0;
    setLow16("LowRangeCal", lowRangeCal ? 1 : 0);
    const std::optional<float> lowRange = real(0.0f);
    if (!lowRange)
        return false;
    if (*lowRange > 0)
        setFloat("LowRangeRatio", *lowRange);
    // The ratio takes effect here only with four-wheel drive, the low range flag and a positive
    // number together; otherwise the neutral 1.0 is stored. LowRangeRatio above ignores both
    // flags.
    setFloat("AuxRangeRatio", fourWheelDrive && lowRangeCal && *lowRange > 0 ? *lowRange : 1.0f);

    // A text that ends before this point leaves the tables without any of the collected cells.
    fillTables();

    if (!integer(v))
        return false;
    setLow16("SYCONFIG2", 0x00FD, v != 0, 2);
    if (!integer(v))
        return false;
    const bool heavyDuty = id.transmissionType.find("4L80E") != std::string::npos;
    // For a type containing "4L80E" the bit is set even when the line says 0, but the line must
    // still be present.
    setLow16("SYCONFIG2", 0x00FE, v != 0 || heavyDuty, 1);
    return true;
}

} // namespace

bool LookupOldType(const std::string& mapPath, std::string_view typeName,
                   std::string& definitionName) {
    definitionName.clear();
    const InputFile::FilePtr opened = InputFile::fopenRegular(mapPath);
    std::FILE* file = opened.get();
    if (file == nullptr)
        return false;
    char buffer[MaxMapLine + 1];
    while (!typeName.empty() && std::fgets(buffer, sizeof buffer, file) != nullptr) {
        const std::string_view line(buffer);
        const std::size_t equals = line.find('=');
        // Only the type's own length is compared, so "4L60" also accepts a line starting "4L60E="
        // when that comes first. The order of the map lines therefore matters.
        if (equals == std::string_view::npos || !startsWithNoCase(line, typeName))
            continue;
        // The name is joined to the product directory: keep only its file name part.
        definitionName = AppPaths::baseName(std::string(scan::trimBlanks(line.substr(equals + 1))));
        break;
    }
    return true;
}

bool ImportOldCalibration(CGDXDoc& doc, std::string_view text) {
    return OldImport(doc, text).run();
}
