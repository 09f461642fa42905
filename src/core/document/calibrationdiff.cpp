/*
 * Compares two calibrations by flattening each into a list of named entries, variables first and
 * then the cells of the tables, and matching the entries by name. comparable builds a list,
 * DiffCalibrations walks both, and difference turns a mismatch into a result row. Each entry
 * carries a key that decides equality and a separate text that is only shown. The VariableText
 * functions supply both from a variable row.
 */
#include "document/calibrationdiff.h"

#include "definition/tablestore.h"
#include "definition/variabletable.h"
#include "document/gdxdoc.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace {

constexpr const char* AbsentText = "(absent)";

// Text beyond 95 characters is cut, since snprintf never writes past the buffer.
template <class... Args> std::string formatted(const char* format, Args... args) {
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// One comparable entry: what must be equal, what is shown, and the cell it stands for.
struct Compared {
    std::string key;
    std::string text;
    int table = -1;
    int cell = -1;
    std::int16_t value = 0;
};

using Entries = std::vector<std::pair<std::string, Compared>>;

// tableNames is indexed by table address, so the caller must size it to MaxTables. A name already
// set is kept, which lets the first row that refers to a table name it.
void addVariables(const VariableTable& vars, Entries& items, std::vector<std::string>& tableNames) {
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < vars.variableCount(); ++i) {
        const VariableEntry& row = vars.row(i);
        if (row.kind == VariableKind::Text)
            continue;
        if (isTableKind(row.kind) && TableStore::validTable(row.address) &&
            tableNames[row.address].empty())
            tableNames[row.address] = row.name;
        // A new map entry starts at 0, so the first "x" counts as 1 and keeps its plain name while
        // the second becomes "x#2". Repeated names therefore match by their order of occurrence.
        const int n = ++seen[row.name];
        std::string label = n == 1 ? row.name : row.name + "#" + std::to_string(n);
        // The key holds the kind and the whole stored value, not the shown text. An I8 row holding
        // 0x105 shows as 5 but compares as 261, and a change of kind alone is a difference.
        std::string key = VariableText::kindName(row.kind) + ":" + std::to_string(row.value);
        if (const std::string* text = VariableText::rowText(vars, i))
            key += ":" + *text;
        Compared item{std::move(key), VariableText::valueText(vars, i)};
        items.emplace_back(std::move(label), std::move(item));
    }
}

Entries comparable(const CGDXDoc& doc) {
    Entries items;
    std::vector<std::string> tableNames(MaxTables);
    addVariables(doc.variables(), items, tableNames);
    // Goes through all tables, declared or not, so a changed cell 7 of an unnamed table 3 appears
    // as "Table 3[7]".
    for (int t = 0; t < MaxTables; ++t) {
        const std::string name =
            tableNames[t].empty() ? "Table " + std::to_string(t) : tableNames[t];
        for (int c = 0; c < CellsPerTable; ++c) {
            const std::int16_t cell = doc.tables().cell(t, c);
            const std::string v = std::to_string(cell);
            items.emplace_back(name + "[" + std::to_string(c) + "]", Compared{v, v, t, c, cell});
        }
    }
    return items;
}

// At least one of `a` and `b` must be non-null, because the table and cell are taken from
// whichever is present. The stored cell of an absent side reads 0, so only the text tells it from
// a real zero.
CalibrationDifference difference(const std::string& name, const Compared* a, const Compared* b) {
    CalibrationDifference d;
    d.name = name;
    d.a = a != nullptr ? a->text : AbsentText;
    d.b = b != nullptr ? b->text : AbsentText;
    const Compared* either = a != nullptr ? a : b;
    d.table = either->table;
    d.cell = either->cell;
    d.cellA = a != nullptr ? a->value : 0;
    d.cellB = b != nullptr ? b->value : 0;
    return d;
}

} // namespace

std::vector<CalibrationDifference> DiffCalibrations(const CGDXDoc& a, const CGDXDoc& b) {
    const Entries itemsA = comparable(a);
    const Entries itemsB = comparable(b);
    // Points into itemsB, which must stay unchanged while the map is used. emplace keeps the first
    // entry when two share a name.
    std::map<std::string, const Compared*> byNameB;
    for (const auto& entry : itemsB)
        byNameB.emplace(entry.first, &entry.second);
    std::vector<CalibrationDifference> rows;
    std::set<std::string> inA;
    for (const auto& [name, item] : itemsA) {
        inA.insert(name);
        const auto it = byNameB.find(name);
        if (it == byNameB.end())
            rows.push_back(difference(name, &item, nullptr));
        else if (it->second->key != item.key)
            rows.push_back(difference(name, &item, it->second));
    }
    for (const auto& [name, item] : itemsB)
        if (!inA.contains(name))
            rows.push_back(difference(name, nullptr, &item));
    return rows;
}

namespace VariableText {

std::string kindName(VariableKind kind) {
    const std::string_view listed = listedTypeName(kind);
    return listed.empty() ? std::to_string(static_cast<unsigned>(kind)) : std::string(listed);
}

const std::string* rowText(const VariableTable& vars, std::size_t i) {
    const VariableEntry& row = vars.row(i);
    if (row.kind == VariableKind::Text)
        return &row.name;
    // A string row has text only when the next row is in use and is a text row; otherwise the
    // result is null and valueText gives an empty string.
    if (row.kind == VariableKind::Str && i + 1 < vars.variableCount() &&
        vars.row(i + 1).kind == VariableKind::Text)
        return &vars.row(i + 1).name;
    return nullptr;
}

std::string valueText(const VariableTable& vars, std::size_t i) {
    const VariableEntry& row = vars.row(i);
    const std::uint32_t v = row.value;
    switch (row.kind) {
    case VariableKind::I8:
        return std::to_string(v & 0xFF);
    case VariableKind::I16:
        return std::to_string(v & 0xFFFF);
    case VariableKind::I32:
        return std::to_string(v);
    // The narrow signed cast restores the sign: a stored 0xFF gives -1 here, where an I8 row gives
    // 255.
    case VariableKind::S8:
        return std::to_string(static_cast<std::int8_t>(v & 0xFF));
    case VariableKind::S16:
        return std::to_string(static_cast<std::int16_t>(v & 0xFFFF));
    case VariableKind::S32:
        return std::to_string(static_cast<std::int32_t>(v));
    case VariableKind::F32:
        return formatted("%g", static_cast<double>(row.floatValue()));
    case VariableKind::T8:
    case VariableKind::T16: {
        const TableDescriptor d = row.table();
        return formatted("cells %u, start 0x%04x, width %u", unsigned{d.cells},
                         unsigned{d.nvmStart}, unsigned{d.width});
    }
    case VariableKind::Str:
    case VariableKind::Text:
        if (const std::string* text = rowText(vars, i))
            return "\"" + *text + "\"";
        return "";
    }
    // Reached by a kind value that none of the cases handles; the raw value is shown in hex.
    return formatted("0x%08" PRIx32, v);
}

} // namespace VariableText
