#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CFormulaParser;
class Notifier;
class ReferenceSubstituter;
class TableStore;
class TraceAttributeSet;
class TraceConverter;
class VariableTable;
struct BlockLayout;
struct VariableEntry;

// Directions of TransferImage.
enum ImageDirection : int { ImageLoad = 0, ImageStore = 1 };

// Pad rule modes of PadCell.
enum PadMode : int { PadAdd = 0, PadSubtract = 1 };

// Where the image passes put a row of the variable table, or why they refuse it (the pass
// then stops at that row).
enum class ImageRowStatus {
    NotInImage,    // neither a table row with a count nor another row with count 1 and address
    InImage,       // its bytes lie inside the image
    TableIndex,    // a table index outside the table store
    Interpolation, // $DynamicInterpolation below 1
    NoNvmStart,    // a table without NVM start address
    CellWidth,     // a cell width other than 1 or 2
    TooManyCells,  // more image cells than the table's cells can fill
    StaticAddress, // an address not below $StaticBlockSize
    OutsideImage   // bytes before the image start or past its end
};

struct ImageRowPlace {
    ImageRowStatus status = ImageRowStatus::NotInImage;
    long long offset = 0;  // image offset of its first byte (also when outside the image)
    std::size_t bytes = 0; // bytes it covers: cells times cell width, or the static width
};

// Where the passes put `row` in an image of `imageSize` bytes (the buffer or $TotalBlockSize,
// whichever is smaller).
ImageRowPlace PlaceImageRow(const VariableEntry& row, const BlockLayout& layout,
                            std::size_t imageSize);

// A table's pad rule "enable:second:variable cell cell ...": the variable's value is added to
// the listed cells in a store pass and subtracted in a load pass when enable is 1 and second
// lies in 0..99.
struct PadRule {
    bool valid = false; // the head gave all three parts
    std::int16_t enable = 0;
    std::int16_t second = 0;
    std::string variable;
    std::vector<std::int16_t> cells;
};

// Reads a pad rule as the passes do: the head "%hi:%hi:%70s", then cell numbers while they
// parse.
PadRule ParsePadRule(std::string_view text);

// The calibration image: the controller's block of $TotalBlockSize bytes built from the
// variable table and the table store (store pass) and read back into them (load pass), with
// the definition's store and load formulas and the per-trace pad rules.
class CalibrationImage {
public:
    CalibrationImage(VariableTable& variables, TableStore& tables, const TraceAttributeSet& traces,
                     ReferenceSubstituter& references, TraceConverter& converter,
                     CFormulaParser& parser, Notifier* notifier)
        : variables_(variables), tables_(tables), traces_(traces), references_(references),
          converter_(converter), parser_(parser), notifier_(notifier) {}

    // ImageStore: runs the store formulas, then writes every table row (count not 0) and every
    // other row with count 1 and an address into `image`. ImageLoad: reads them back, then runs
    // the load formulas. False at once, with the rows already done kept, at a table index above
    // 99, an interpolation factor below 1, a static address not below $StaticBlockSize, and at
    // anything that would lie outside the image (`image` is the block of $TotalBlockSize bytes;
    // offsets beyond either are refused): a table without NVM start address, a cell width
    // other than 1 or 2, more cells than the table store can fill.
    bool TransferImage(std::span<std::uint8_t> image, int direction);

    // One store or load formula "type ... @name = expression". False with `message` set when
    // the target has no name, an unknown type letter or no "@".
    bool ExecuteFormulaLine(std::string_view line, std::string& message);

    // Cell `cell` of table t with t's pad rule applied (PadAdd adds the rule's variable,
    // PadSubtract subtracts it, other modes leave it).
    std::int16_t PadCell(int t, int cell, int mode);

    // Two 16-bit sums of the 16-bit little-endian words of image[0 .. length): words at
    // offsets that are multiples of 4 into the low sum, the others into the high sum. A last
    // odd byte counts as a word with high byte 0; `length` is limited to the image.
    static std::uint32_t ImageChecksum32(std::span<const std::uint8_t> image, std::size_t length);

private:
    struct PassState;

    bool storePass(std::span<std::uint8_t> image, PassState& pass);
    bool loadPass(std::span<std::uint8_t> image, PassState& pass);
    bool runFormulas(bool store);

    VariableTable& variables_;
    TableStore& tables_;
    const TraceAttributeSet& traces_;
    ReferenceSubstituter& references_;
    TraceConverter& converter_;
    CFormulaParser& parser_;
    Notifier* notifier_;
};

// What CalChecksum32 did.
enum class CalChecksumResult {
    NotDeclared, // no integer variable "CalChecksum32" with an address
    Stored,
    OutsideImage // its address leaves no room for 4 bytes in the image
};

// Before a flash write: when the variable table declares an integer "CalChecksum32", stores
// ImageChecksum32 of image bytes 0 .. address-1 as 32-bit little-endian at image offset
// `address` (the variable itself is not changed). `checksum` gets the value when stored.
CalChecksumResult CalChecksum32(std::span<std::uint8_t> image, const VariableTable& variables,
                                std::uint32_t* checksum = nullptr);
