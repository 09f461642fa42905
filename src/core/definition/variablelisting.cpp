/*
 * Writes the variable table as a plain text listing: a heading with the file names, then one line
 * per row and, for table rows, a second line with the cell values. Each row is formatted by
 * appendf and valueText into one string buffer, which goes to the stream in large pieces. The
 * table itself is not changed.
 */
#include "definition/variabletable.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

// printf into a string of any length.
__attribute__((format(printf, 2, 3))) void appendf(std::string& out, const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy,
    // taken before that call.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // A result equal to the buffer size already means truncation, because the terminator needs a
    // byte too: 255 characters fit, 256 take the second pass. A negative result appends nothing.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
    } else if (n > 0) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        out.append(big.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
}

// Integers are masked to the width of their kind, since the upper value bytes are not meaningful
// for narrow ones: an I8 row holding 0x1FF shows "255 / 0xff".
std::string valueText(const VariableEntry& row) {
    std::string text;
    const std::uint32_t v = row.value;
    switch (row.kind) {
    case VariableKind::I8:
        appendf(text, "%u / %#x", v & 0xFFu, v & 0xFFu);
        break;
    case VariableKind::I16:
        appendf(text, "%u / %#x", v & 0xFFFFu, v & 0xFFFFu);
        break;
    case VariableKind::I32:
        appendf(text, "%lu / %#lx", static_cast<unsigned long>(v), static_cast<unsigned long>(v));
        break;
    case VariableKind::S8:
        // The cast to a signed 8-bit type restores the sign, so a low byte of 0xFF prints as -1.
        appendf(text, "%d", static_cast<int>(static_cast<std::int8_t>(v & 0xFFu)));
        break;
    case VariableKind::S16:
        appendf(text, "%d", static_cast<int>(static_cast<std::int16_t>(v & 0xFFFFu)));
        break;
    case VariableKind::S32:
        appendf(text, "%ld", static_cast<long>(static_cast<std::int32_t>(v)));
        break;
    case VariableKind::F32:
        appendf(text, "%f", static_cast<double>(row.floatValue()));
        break;
    case VariableKind::T8:
    case VariableKind::T16: {
        const TableDescriptor d = row.table();
        appendf(text, "Number of cells: %u, Start Address: %#x, Offset: %u", unsigned{d.cells},
                unsigned{d.nvmStart}, unsigned{d.width});
        break;
    }
    default: // pSTR, STR and codes that are no kind
        break;
    }
    return text;
}

} // namespace

void VariableTable::WriteVariableListing(std::ostream& out, std::string_view calibrationPath,
                                         std::string_view productDirectory,
                                         std::string_view definitionFileName) const {
    std::string text;
    appendf(text, "Current Cal File: %s\n", std::string(calibrationPath).c_str());
    appendf(text, "Current Def File: %s/%s\n\n", std::string(productDirectory).c_str(),
            std::string(definitionFileName).c_str());
    text += "Variable Name:                                   Type:  Addr:  Value:\n";
    text += "-------------------------------------------------------------------------------\n";
    for (std::size_t i = 0; i < variableCount_; ++i) {
        const VariableEntry& row = rows_[i];
        appendf(text, "%-48s %-6s 0x%.4x %s\n", row.name.c_str(),
                std::string(listedTypeName(row.kind)).c_str(), unsigned{row.address},
                valueText(row).c_str());
        // For table rows the address is an index into the store; one outside it still gets its row
        // line, but no values line.
        if (isTableKind(row.kind) && TableStore::validTable(row.address)) {
            // Cells past the table's tenth continue into the following tables, as the store
            // is one table-major array; the listing stops at the end of the store.
            text += "Table Values:";
            // With 10 cells per table, address 2 starts at flat index 20, and C10 of a 12-cell row
            // is index 30, cell 0 of table 3.
            const int first = row.address * CellsPerTable;
            for (unsigned c = 0; c < row.table().cells; ++c) {
                std::int16_t cell = 0;
                if (!tables_.flatCell(first + static_cast<int>(c), cell))
                    break;
                appendf(text, " C%u:%d", c, static_cast<int>(cell));
            }
            text += "\n";
        }
        // Checked only after a complete row, this bounds the buffer for long listings; the write
        // after the loop sends the remainder, or just the heading when there are no rows.
        if (text.size() >= 65536) {
            out << text;
            text.clear();
        }
    }
    out << text;
}
