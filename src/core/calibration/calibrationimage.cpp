/*
 * Moves calibration data between the variable table and table store on one side and a flat byte
 * image on the other, in either direction. A store runs its formulas first, so that their results
 * reach the image; a load fills the rows first, so that its formulas see the loaded values. Both
 * passes walk the rows through one shared placement check, which decides where a row lies or stops
 * the pass. Table cells go through the trace converter and the pad rules, static values are copied
 * byte by byte. The checksum functions work on the image bytes alone.
 */
#include "calibration/calibrationimage.h"

#include "base/notifier.h"
#include "base/numeric.h"
#include "base/scannumber.h"
#include "calibration/calibrationlimits.h"
#include "calibration/references.h"
#include "calibration/traceattributes.h"
#include "calibration/traceconversion.h"
#include "definition/tablestore.h"
#include "definition/variabletable.h"
#include "formula/formulaparser.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

constexpr const char* StoreFormulaCaption = "Error in store formula";
constexpr const char* LoadFormulaCaption = "Error in load formula";
constexpr const char* StoreOverflowCaption = "Store formula array size exceeded";
constexpr const char* LoadOverflowCaption = "Load formula array size exceeded";

std::int16_t applyPadRule(const PadRule& rule, std::int16_t value, int cell, int mode,
                          ReferenceSubstituter& references) {
    // A trace whose rule could not be parsed, or whose rule does not list this cell, keeps its
    // value unchanged.
    if (!rule.valid || std::find(rule.cells.begin(), rule.cells.end(), cell) == rule.cells.end())
        return value;
    const IntegerRef pad = references.resolveInteger(rule.variable);
    if (!pad || rule.second < 0 || rule.second > 99 || rule.enable != 1)
        return value;
    // Only the low 16 bits of the variable count, and the sums wrap at 16 bits: a variable of
    // 0xFFFF acts as -1. Adding and then subtracting the same amount therefore restores the cell
    // even after a wrap.
    const auto amount = static_cast<std::int16_t>(pad.get() & 0xFFFFu);
    if (mode == PadAdd)
        return static_cast<std::int16_t>(value + amount);
    if (mode == PadSubtract)
        return static_cast<std::int16_t>(value - amount);
    return value;
}

// Bytes of a static value in the image, by kind.
std::size_t staticWidth(VariableKind kind) {
    switch (kind) {
    case VariableKind::I8:
        return 1;
    case VariableKind::I16:
        return 2;
    case VariableKind::I32:
    case VariableKind::F32:
        return 4;
    // Width 0 makes a row of another kind cover no image bytes, so a store pass writes nothing for
    // it.
    default:
        return 0;
    }
}

// Where a table row's image cells lie, once every limit was checked.
struct TableGeometry {
    int table = 0;
    std::size_t start = 0; // image offset of cell 0
    int cells = 0;
    int width = 1;
};

// Offset and size are filled in before the checks, so the caller gets them with a refusal too. The
// first failing check gives the status, so the order of the tests decides which reason is
// reported.
ImageRowPlace placeTable(const VariableEntry& row, const BlockLayout& layout,
                         std::size_t imageSize) {
    const TableDescriptor d = row.table();
    ImageRowPlace place;
    place.offset = static_cast<long long>(layout.dynamicBlockStart) + d.nvmStart;
    place.bytes = static_cast<std::size_t>(d.cells) * d.width;
    if (!TableStore::validTable(row.address))
        place.status = ImageRowStatus::TableIndex;
    else if (layout.dynamicInterpolation < 1)
        place.status = ImageRowStatus::Interpolation;
    else if (d.nvmStart == NoAddress)
        place.status = ImageRowStatus::NoNvmStart;
    else if (d.width != 1 && d.width != 2)
        place.status = ImageRowStatus::CellWidth;
    else if (d.cells >
             (CellsPerTable - 1) * static_cast<long long>(layout.dynamicInterpolation) + 1)
        place.status = ImageRowStatus::TooManyCells;
    else if (place.offset < 0 ||
             place.offset + static_cast<long long>(place.bytes) > static_cast<long long>(imageSize))
        place.status = ImageRowStatus::OutsideImage;
    else
        place.status = ImageRowStatus::InImage;
    return place;
}

ImageRowPlace placeStatic(const VariableEntry& row, const BlockLayout& layout,
                          std::size_t imageSize) {
    ImageRowPlace place;
    place.offset = static_cast<long long>(layout.staticBlockStart) + row.address;
    place.bytes = staticWidth(row.kind);
    // Only the first byte is held against the static block size; the test below covers the full
    // width against the image size.
    if (static_cast<long long>(row.address) >= layout.staticBlockSize)
        place.status = ImageRowStatus::StaticAddress;
    else if (place.offset < 0 ||
             place.offset + static_cast<long long>(place.bytes) > static_cast<long long>(imageSize))
        place.status = ImageRowStatus::OutsideImage;
    else
        place.status = ImageRowStatus::InImage;
    return place;
}

} // namespace

ImageRowPlace PlaceImageRow(const VariableEntry& row, const BlockLayout& layout,
                            std::size_t imageSize) {
    // An empty table gives the default NotInImage, which the passes skip, whereas a refused row
    // ends them.
    if (isTableKind(row.kind))
        return row.count == 0 ? ImageRowPlace{} : placeTable(row, layout, imageSize);
    if (row.count == 1 && row.address != NoAddress)
        return placeStatic(row, layout, imageSize);
    return {};
}

// Each early return leaves `valid` false, though `enable` and `second` may already be filled.
// "1:5:Gain 3 4" gives enable 1, second 5, variable "Gain" and cells 3 and 4.
PadRule ParsePadRule(std::string_view text) {
    PadRule rule;
    std::size_t pos = 0;
    std::size_t used = 0;
    if (scan::scanShort(text, rule.enable, &used) != 1)
        return rule;
    pos = used;
    if (!scan::scanLiteral(text, pos, ':') ||
        scan::scanShort(text.substr(pos), rule.second, &used) != 1)
        return rule;
    // `used` counts from the start of the substring just scanned, so it is added to `pos` rather
    // than assigned.
    pos += used;
    std::string_view name;
    if (!scan::scanLiteral(text, pos, ':') ||
        scan::scanWord(text.substr(pos), MaxPadVariableName, name, &used) != 1)
        return rule;
    pos += used;
    rule.variable = name;
    rule.valid = true;
    std::string_view rest = text.substr(pos);
    std::int16_t cell = 0;
    // The list ends at the first text that is no number; the cells read before it are kept and the
    // rule stays valid.
    while (scan::scanShort(rest, cell, &used) == 1) {
        rule.cells.push_back(cell);
        rest.remove_prefix(used);
    }
    return rule;
}

// State of one pass: the pad rule of each trace, read once.
struct CalibrationImage::PassState {
    std::array<std::optional<PadRule>, MaxTraces> padRules;
    std::size_t limit = 0; // image bytes that may be touched
    int interpolation = 1;

    // The rule text is parsed at the first cell of a trace and kept for the pass, but the variable
    // is resolved again for each cell. In a load pass a pad variable restored by an earlier row
    // therefore already acts with its new value, so row order matters.
    std::int16_t padCell(int t, int cell, int mode, const TraceAttributeSet& traces,
                         const TableStore& tables, ReferenceSubstituter& references) {
        const std::int16_t value = tables.cell(t, cell);
        if (!TraceAttributeSet::validTrace(t))
            return value;
        std::optional<PadRule>& rule = padRules[static_cast<std::size_t>(t)];
        if (!rule)
            rule = ParsePadRule(traces.formula(t, PadEnableText));
        return applyPadRule(*rule, value, cell, mode, references);
    }

    // The rows the image holds, in the variable table's order: onTable(geometry) for every table
    // row with a count, onStatic(row, offset, width) for every other row with count 1 and an
    // address. False at the first row whose bytes would lie outside the image, the rows before it
    // done.
    template <typename OnTable, typename OnStatic>
    bool forEachImageRow(std::span<VariableEntry> rows, const BlockLayout& layout, OnTable onTable,
                         OnStatic onStatic) const {
        for (VariableEntry& row : rows) {
            // Every row is placed against `limit`, so the callbacks can index the image without
            // range checks of their own.
            const ImageRowPlace place = PlaceImageRow(row, layout, limit);
            if (place.status == ImageRowStatus::NotInImage)
                continue;
            if (place.status != ImageRowStatus::InImage)
                return false;
            const auto at = static_cast<std::size_t>(place.offset);
            if (isTableKind(row.kind)) {
                const TableDescriptor d = row.table();
                onTable(TableGeometry{row.address, at, d.cells, d.width});
            } else {
                onStatic(row, at, place.bytes);
            }
        }
        return true;
    }
};

bool CalibrationImage::runFormulas(bool store) {
    const std::vector<std::string>& list =
        store ? variables_.storeFormulas() : variables_.loadFormulas();
    // With too many formulas the first MaxFormulas still run; the overflow is reported afterwards
    // and makes the result false.
    const std::size_t count = std::min(list.size(), MaxFormulas);
    std::string message;
    for (std::size_t i = 0; i < count; ++i) {
        // A formula that fails is reported and the next one runs; it does not make the pass fail.
        if (!ExecuteFormulaLine(list[i], message) && notifier_ != nullptr)
            notifier_->message(message, store ? StoreFormulaCaption : LoadFormulaCaption,
                               MessageIcon::Error);
    }
    if (list.size() <= MaxFormulas)
        return true;
    if (notifier_ != nullptr) {
        const std::string text =
            std::string(store ? "Too many store formulas (" : "Too many load formulas (") +
            std::to_string(list.size()) + ") for array size";
        notifier_->message(text, store ? StoreOverflowCaption : LoadOverflowCaption,
                           MessageIcon::Error);
    }
    return false;
}

bool CalibrationImage::TransferImage(std::span<std::uint8_t> image, int direction) {
    // Names, kinds and addresses do not change during a pass: each name is looked up once.
    ReferenceSubstituter::LookupCache cache(references_);
    PassState pass;
    const BlockLayout& layout = variables_.layout();
    // A negative block size becomes 0 before the cast, which would otherwise turn it into a huge
    // limit.
    pass.limit =
        std::min(image.size(), static_cast<std::size_t>(std::max(layout.totalBlockSize, 0)));
    pass.interpolation = layout.dynamicInterpolation;
    // Too many store formulas keep the image from being written at all. Any direction other than
    // ImageStore is a load, where the rows have already been read back when the formula count is
    // checked.
    if (direction == ImageStore)
        return runFormulas(true) && storePass(image, pass);
    return loadPass(image, pass) && runFormulas(false);
}

bool CalibrationImage::storePass(std::span<std::uint8_t> image, PassState& pass) {
    const int f = pass.interpolation;
    // The factor divides safely here, because placement refuses every table when it is below 1,
    // before this callback runs.
    const auto storeTable = [&](const TableGeometry& g) {
        for (int j = 0; j < g.cells; ++j) {
            const int k = j / f;
            const std::int16_t lower =
                pass.padCell(g.table, k, PadAdd, traces_, tables_, references_);
            double c = lower;
            // An image cell between two table cells takes the mean of both after padding. With a
            // factor of 2, image cell 3 lies between table cells 1 and 2 and is converted at
            // position 1.5. The sum is formed as int, so it cannot wrap at 16 bits, and dividing
            // by 2.0 keeps the half.
            if (j % f != 0)
                c = (lower + pass.padCell(g.table, k + 1, PadAdd, traces_, tables_, references_)) /
                    2.0;
            const std::uint8_t native =
                converter_.TraceValueToNative(g.table, static_cast<float>(c), StoreToIntFormula, 0,
                                              static_cast<float>(static_cast<double>(j) / f));
            const std::size_t at = g.start + static_cast<std::size_t>(j * g.width);
            image[at] = native;
            // The native value is one byte, so in a two-byte cell it is the low byte and the high
            // byte is cleared.
            if (g.width == 2)
                image[at + 1] = 0;
        }
    };
    // Bytes go out lowest first from the row's 32-bit `value`; a narrower kind stores only its low
    // bytes.
    const auto storeStatic = [&](const VariableEntry& row, std::size_t at, std::size_t width) {
        for (std::size_t b = 0; b < width; ++b)
            image[at + b] = static_cast<std::uint8_t>(row.value >> (8 * b));
    };
    return pass.forEachImageRow(variables_.rows(), variables_.layout(), storeTable, storeStatic);
}

bool CalibrationImage::loadPass(std::span<std::uint8_t> image, PassState& pass) {
    const int f = pass.interpolation;
    const auto loadTable = [&](const TableGeometry& g) {
        // Only image cells that stand for a table cell are read: 9 cells with a factor of 4 give
        // image cells 0, 4 and 8 for table cells 0, 1 and 2. The ones between were derived when
        // storing, and table cells beyond the last keep their values.
        for (int j = 0; j < g.cells; j += f) {
            const int k = j / f;
            // Only the low byte of a cell carries the native value.
            const std::uint8_t u = image[g.start + static_cast<std::size_t>(j * g.width)];
            const float store = converter_.TraceNativeToValue(g.table, u, IntToStoreFormula);
            // The padded value must be in the table first, because padCell reads the cell from
            // there before taking the pad off.
            tables_.setCell(g.table, k, numeric::roundStoreValue(store));
            tables_.setCell(g.table, k,
                            pass.padCell(g.table, k, PadSubtract, traces_, tables_, references_));
        }
    };
    // The value is cleared first because the bytes are OR-ed in. Narrow kinds end up with zero
    // upper bits, without sign extension.
    const auto loadStatic = [&](VariableEntry& row, std::size_t at, std::size_t width) {
        row.value = 0;
        for (std::size_t b = 0; b < width; ++b)
            row.value |= static_cast<std::uint32_t>(image[at + b]) << (8 * b);
    };
    return pass.forEachImageRow(variables_.rows(), variables_.layout(), loadTable, loadStatic);
}

bool CalibrationImage::ExecuteFormulaLine(std::string_view line, std::string& message) {
    std::string target;
    std::string expression;
    const std::size_t equals = line.find('=');
    // The first '=' splits the line, so later ones belong to the expression. A line without one,
    // or starting with one, has no target and is refused below.
    if (equals != std::string_view::npos && equals > 0) {
        target = scan::trimBlanks(line.substr(0, equals));
        expression = scan::trimBlanks(line.substr(equals + 1));
    } else {
        expression = scan::trimBlanks(line);
    }
    if (target.empty()) {
        message = "Store variable not found for formula " + expression;
        return false;
    }
    // Only the first letter of the target selects how the result is written; the text between it
    // and the '@' is not examined.
    const char type = target.front();
    const bool isSigned = type == 'S' || type == 's';
    const bool isUnsigned = type == 'I' || type == 'i';
    const bool isFloat = type == 'F' || type == 'f';
    if (!isSigned && !isUnsigned && !isFloat) {
        message =
            std::string("Store variable type '") + type + "' not recognized for variable " + target;
        return false;
    }
    const std::size_t at = target.find('@');
    if (at == std::string::npos) {
        message = "Store variable name not marked with '@' for variable " + target;
        return false;
    }
    std::string_view name = std::string_view(target).substr(at + 1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);

    // References are replaced by text inside the expression first, since the parser is handed only
    // the resulting string.
    references_.SubstituteReferences(expression, 0.0f);
    int errorPosition = 0;
    std::string errorText;
    const auto value =
        static_cast<float>(parser_.Evaluate(expression, 1.0, errorPosition, errorText, true));
    if (isFloat) {
        if (const FloatRef ref = references_.resolveFloat(name))
            ref.set(value);
        return true;
    }
    // Signed values round halves away from zero; unsigned ones add 0.5 and truncate.
    if (const IntegerRef ref = references_.resolveInteger(name))
        ref.set(isSigned ? static_cast<std::uint32_t>(numeric::roundToInt32(value))
                         : static_cast<std::uint32_t>(
                               numeric::truncToInt64(static_cast<double>(value) + 0.5)));
    return true;
}

// Parses the rule text at every call, unlike the passes, so it follows a changed rule at once.
std::int16_t CalibrationImage::PadCell(int t, int cell, int mode) {
    const std::int16_t value = tables_.cell(t, cell);
    return applyPadRule(ParsePadRule(traces_.formula(t, PadEnableText)), value, cell, mode,
                        references_);
}

std::uint32_t CalibrationImage::ImageChecksum32(std::span<const std::uint8_t> image,
                                                std::size_t length) {
    length = std::min(length, image.size());
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    for (std::size_t i = 0; i < length; i += 2) {
        // Bytes 01 02 03 04 05 give the words 0x0201, 0x0403 and 0x0005. The first and third add
        // up to 0x0206 in the low sum, the second goes to the high sum, and the result is
        // 0x04030206. Each sum wraps on its own, with no carry from low to high.
        const auto word =
            static_cast<std::uint16_t>(image[i] | (i + 1 < length ? image[i + 1] << 8 : 0));
        if (i % 4 == 0)
            low = static_cast<std::uint16_t>(low + word);
        else
            high = static_cast<std::uint16_t>(high + word);
    }
    return (static_cast<std::uint32_t>(high) << 16) | low;
}

CalChecksumResult CalChecksum32(std::span<std::uint8_t> image, const VariableTable& variables,
                                std::uint32_t* checksum) {
    // The first integer row with this name decides the result; if it has no address, no later row
    // is tried.
    for (const VariableEntry& row : variables.rows()) {
        if (!isIntegerKind(row.kind) || row.name != "CalChecksum32")
            continue;
        if (row.address == NoAddress)
            return CalChecksumResult::NotDeclared;
        const std::size_t at = row.address;
        if (at + 4 > image.size())
            return CalChecksumResult::OutsideImage;
        // The sum stops just before the checksum's own bytes, so storing it does not alter what it
        // covers. Image bytes before the address must be final by now.
        const std::uint32_t sum = CalibrationImage::ImageChecksum32(image, at);
        for (std::size_t b = 0; b < 4; ++b)
            image[at + b] = static_cast<std::uint8_t>(sum >> (8 * b));
        if (checksum != nullptr)
            *checksum = sum;
        return CalChecksumResult::Stored;
    }
    return CalChecksumResult::NotDeclared;
}
