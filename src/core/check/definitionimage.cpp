// DefinitionCheck: the declarations, the image the store pass builds and the formula lists.

#include "check/definitioncheck.h"

#include "base/numeric.h"
#include "calibration/calibrationfile.h"
#include "document/imagebuild.h"
#include "transfer/calibrationtransfer.h"

#include <algorithm>

namespace {

// Turns a row's placement status into the text of its problem. The two statuses that are no
// refusal share the empty string. There is no default label, so a compiler that checks enum
// switches can point out a status added later.
const char* refusalText(ImageRowStatus status) {
    switch (status) {
    case ImageRowStatus::TableIndex:
        return "table index outside 0..99";
    case ImageRowStatus::Interpolation:
        return "$DynamicInterpolation below 1";
    case ImageRowStatus::NoNvmStart:
        return "table without NVM start address";
    case ImageRowStatus::CellWidth:
        return "cell width not 1 or 2";
    case ImageRowStatus::TooManyCells:
        return "more image cells than the table's ten cells can fill";
    case ImageRowStatus::StaticAddress:
        return "address not below $StaticBlockSize";
    case ImageRowStatus::OutsideImage:
        return "bytes outside $TotalBlockSize";
    case ImageRowStatus::NotInImage:
    case ImageRowStatus::InImage:
        break;
    }
    return "";
}

// The end of the range is inclusive: first 10 with 4 bytes gives "image bytes 10..13". A size of 0
// or 1 gives the single-byte form, which avoids a range that ends before it starts.
std::string byteRange(long long first, std::size_t bytes) {
    if (bytes <= 1)
        return "image byte " + std::to_string(first);
    return "image bytes " + std::to_string(first) + ".." +
           std::to_string(first + static_cast<long long>(bytes) - 1);
}

} // namespace

void DefinitionCheck::checkLayout() {
    const BlockLayout& l = layout();
    // A null result means the transfer accepts the layout. The size limit is looked at only then,
    // so one bad $TotalBlockSize is told once.
    if (const char* refusal = CalibrationTransfer::LayoutRefusal(l))
        problemAtLine(declarationLine("$TotalBlockSize"),
                      std::string("a table transfer ") + "refuses this layout: " + refusal);
    else if (static_cast<std::size_t>(l.totalBlockSize) > MaxImageBytes)
        problemAtLine(declarationLine("$TotalBlockSize"),
                      "$TotalBlockSize above " + std::to_string(MaxImageBytes) + " bytes");
    // The start is widened before the addition so that two large values cannot overflow. A block
    // that ends exactly at the total passes: start 0 and size 512 fit in a total of 512, start 1
    // does not.
    if (static_cast<long long>(l.staticBlockStart) + l.staticBlockSize > l.totalBlockSize)
        problemAtLine(declarationLine("$StaticBlockSize"),
                      "the static block runs past $TotalBlockSize");
    if (static_cast<long long>(l.dynamicBlockStart) + l.dynamicBlockSize > l.totalBlockSize)
        problemAtLine(declarationLine("$DynamicBlockSize"),
                      "the dynamic block runs past $TotalBlockSize");
    if (l.dynamicInterpolation < 1)
        problemAtLine(declarationLine("$DynamicInterpolation"), "$DynamicInterpolation below 1");
}

// Every row where the image passes put it: inside the image, and no image byte owned by two
// variables.
void DefinitionCheck::checkImageRows() {
    const BlockLayout& l = layout();
    // A negative size counts as 0 here, since the cast would otherwise turn it into a huge count
    // and the allocation below would follow it.
    const auto total = static_cast<std::size_t>(std::max(l.totalBlockSize, 0));
    // checkLayout has its own problem for this size, so the pass ends without a word. The checksum
    // check is left out with it, as it needs the owner map.
    if (total > MaxImageBytes)
        return;
    // Each image byte's variable: its row + 1, 0 for none.
    std::vector<std::uint16_t> owner(total);
    const auto rows = doc_.variables().rows();
    // Marks the bytes of a placed row as its own and stops at the first clash, so one overlap
    // gives one problem. If row 4 holds bytes 10..13 and a row of another name is placed at
    // 12..13, only byte 12 is told. The index is not tested here: claim may be called only for a
    // place with status InImage.
    const auto claim = [&](const ImageRowPlace& place, std::size_t row) {
        const std::string& name = rows[row].name;
        for (std::size_t b = 0; b < place.bytes; ++b) {
            std::uint16_t& o = owner[static_cast<std::size_t>(place.offset) + b];
            // Names are compared, not row numbers, so several rows of one variable may share
            // bytes. The later row then becomes the owner.
            if (o != 0 && rows[o - 1u].name != name) {
                problemAtLine(declarationLine(name),
                              name + ": " + byteRange(place.offset + static_cast<long long>(b), 1) +
                                  " also belongs to " + rows[o - 1u].name);
                return;
            }
            o = static_cast<std::uint16_t>(row + 1);
        }
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const VariableEntry& row = rows[i];
        const ImageRowPlace place = PlaceImageRow(row, l, total);
        if (place.status == ImageRowStatus::NotInImage ||
            place.status == ImageRowStatus::Interpolation) // told once by checkLayout
            continue;
        if (place.status == ImageRowStatus::InImage) {
            claim(place, i);
            continue;
        }
        std::string text = row.name + ": " + refusalText(place.status);
        // Only this status gets the byte range added, because its text alone does not tell how far
        // out the row lies.
        if (place.status == ImageRowStatus::OutsideImage)
            text += " (" + byteRange(place.offset, place.bytes) + ")";
        // The image passes would end at this row, but the loop goes on, so one run lists the later
        // refused rows too.
        problemAtLine(declarationLine(row.name), text + ": the image passes stop here");
    }
    checkChecksum(owner);
}

// CalChecksum32 is stored at its address as an image offset and covers the bytes before it.
void DefinitionCheck::checkChecksum(const std::vector<std::uint16_t>& owner) {
    // The checksum is computed over a zeroed image of the same size as the owner map. Only the
    // result status matters here; the scratch bytes are dropped.
    std::vector<std::uint8_t> scratch(owner.size());
    const CalChecksumResult result = doc_.CalChecksum32(scratch);
    if (result == CalChecksumResult::NotDeclared)
        return;
    const int line = declarationLine("CalChecksum32");
    if (result == CalChecksumResult::OutsideImage) {
        problemAtLine(line, "CalChecksum32 lies outside the image");
        return;
    }
    std::uint16_t address = NoAddress;
    doc_.variables().ResolveInteger("CalChecksum32", &address);
    if (layout().staticBlockStart != 0)
        problemAtLine(line, "CalChecksum32 is stored at its address as an image offset: the "
                            "static block must start at 0");
    // Bytes below the address are covered, so the search starts at the address itself. With
    // address 508, an owner found in 508..511 lies in the checksum's own four bytes, and one from
    // 512 on lies after it. Only the first owner found is told.
    for (std::size_t b = address; b < owner.size(); ++b) {
        if (owner[b] == 0)
            continue;
        problemAtLine(line, doc_.variables().row(owner[b] - 1u).name +
                                (b < address + 4u ? " lies in the bytes of CalChecksum32"
                                                  : " lies after CalChecksum32 and is not "
                                                    "covered by it"));
        break;
    }
}

// Declared defaults reach the image unchanged: integers fit their width, table cells survive
// the store conversion.
void DefinitionCheck::checkDefaults() {
    for (const VariableEntry& row : doc_.variables().rows()) {
        if (row.address == NoAddress)
            continue;
        // The largest value the kind can hold: 255 for I8, 65535 for I16. For the other kinds the
        // limit is the full 32 bits.
        const std::uint32_t limit = row.kind == VariableKind::I8    ? 0xFFu
                                    : row.kind == VariableKind::I16 ? 0xFFFFu
                                                                    : 0xFFFFFFFFu;
        if (isIntegerKind(row.kind) && row.value > limit)
            problemAtLine(declarationLine(row.name),
                          row.name + ": default " + std::to_string(row.value) + " does not fit");
        // For a table row the address is the table number, so it has to be a valid one before it
        // is used as an index below.
        if (!isTableKind(row.kind) || row.count == 0 || !TableStore::validTable(row.address))
            continue;
        const int t = row.address;
        for (int c = 0; c < CellsPerTable; ++c) {
            const std::int16_t cell = doc_.tables().cell(t, c);
            // A round trip through the table's own formulas: the cell becomes its image byte, and
            // that byte is converted back and rounded as a store value. A cell of 10 that is
            // stored as 2 and read back as 8 is a problem, as the default would change without an
            // edit.
            const std::uint8_t native =
                doc_.TraceValueToNative(t, cell, StoreToIntFormula, 0, static_cast<float>(c));
            const std::int16_t back =
                numeric::roundStoreValue(doc_.TraceNativeToValue(t, native, IntToStoreFormula));
            if (back != cell) {
                problemAtLine(declarationLine(row.name),
                              row.name + ": cell " + std::to_string(c) + " default " +
                                  std::to_string(cell) + " is stored as image byte " +
                                  std::to_string(native) + ", read back as " +
                                  std::to_string(back));
                // One changed cell is enough to show that the conversion does not fit, so the
                // table's other cells are not told.
                break;
            }
        }
    }
}

// Leaves image_ empty when the build does not finish, so a partly filled image is not handed out.
void DefinitionCheck::buildImage() {
    // A refusal was told by the layout and row checks; the formulas are checked line by line.
    if (BuildStoreImage(doc_, image_) != ImageResult::Done)
        image_.clear();
    // Messages recorded by now are dropped, so they do not stay in the list for a later check to
    // report as its own.
    messages_.list.clear();
}

// Each formula of the lists, found in the text after its marker: the list keeps the line's
// first word joined to the rest.
void DefinitionCheck::checkFormulaLists() {
    const std::string& text = doc_.definition().text();
    // Walks the list and the text side by side. Each search starts one past the last hit, so two
    // lines that both begin with the same target are found at their own places. A line that is not
    // found leaves the start where it was, and the lines after it can still be found.
    const auto check = [&](const std::vector<std::string>& list, const char* marker,
                           const char* what) {
        std::size_t from = text.find(std::string("\n") + marker);
        for (const std::string& line : list) {
            // Only the part before "=" is searched for, since the rest may differ from the text. A
            // line without "=" is searched for whole.
            const std::string head = "\n" + line.substr(0, line.find('='));
            const std::size_t at = from == std::string::npos ? from : text.find(head, from);
            if (at != std::string::npos)
                from = at + 1;
            // The hit is the line break, so the line itself starts one further on. A line that is
            // not found is still checked, with position 0.
            checkFormulaLine(line, at == std::string::npos ? 0 : at + 1, what);
        }
    };
    check(doc_.variables().storeFormulas(), "StoreFormulae:", "store formula");
    check(doc_.variables().loadFormulas(), "LoadFormulae:", "load formula");
}
