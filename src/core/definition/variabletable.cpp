/*
 * Keeps the variable rows in a vector that grows on demand and looks them up by name. The lookups
 * scan the rows in use linearly and match both kind and name, so a row of the wrong kind does not
 * hide a later one that fits. Integer and float lookups return references into the row storage,
 * while table and string lookups return indexes. A failed lookup goes through unresolved(), which
 * filters repeats before the notifier is called.
 */
#include "definition/variabletable.h"

#include <algorithm>

VariableTable::VariableTable(TableStore& tables, Notifier* notifier)
    : tables_(tables), notifier_(notifier) {
    // growTo() stops at MaxVariables, so with this capacity it never reallocates; otherwise a held
    // IntegerRef or FloatRef would dangle.
    rows_.reserve(MaxVariables);
    storeFormulas_.reserve(MaxFormulas);
    loadFormulas_.reserve(MaxFormulas);
}

// NumNVMTables is read through the source's pointer, so a value bound elsewhere is copied into
// this table's own field.
VariableTable::VariableTable(TableStore& tables, const VariableTable& source)
    : tables_(tables), ownNumNvmTables_(*source.numNvmTables_),
      rows_(source.rows_.begin(),
            source.rows_.begin() + static_cast<std::ptrdiff_t>(source.variableCount_)),
      variableCount_(source.variableCount_), layout_(source.layout_),
      storeFormulas_(source.storeFormulas_), loadFormulas_(source.loadFormulas_) {}

// Rows compare by every field, address and count included, and floats by their bits, so 0.0 and
// -0.0 differ. Layout and formulas are not compared.
bool VariableTable::sameRows(const VariableTable& other) const {
    return *numNvmTables_ == *other.numNvmTables_ && std::ranges::equal(rows(), other.rows());
}

void VariableTable::growTo(std::size_t count) {
    if (count > rows_.size())
        rows_.resize(std::min(count, MaxVariables));
}

// Lowering the count keeps the rows past it with their contents; raising it again shows them.
void VariableTable::setVariableCount(std::size_t count) {
    variableCount_ = std::min(count, MaxVariables);
    growTo(variableCount_);
}

VariableEntry& VariableTable::row(std::size_t i) {
    if (i < MaxVariables)
        growTo(i + 1);
    return rows_.at(i);
}

const VariableEntry& VariableTable::row(std::size_t i) const {
    static const VariableEntry unwritten;
    // A const table cannot grow, so missing rows share one default entry; at() throws for indexes
    // from MaxVariables up.
    return i < rows_.size() || i >= MaxVariables ? rows_.at(i) : unwritten;
}

void VariableTable::ClearVariables(int level) {
    reported_.clear();
    storeFormulas_.clear();
    loadFormulas_.clear();
    // Covers rows beyond variableCount_ too, so no stale address survives there.
    for (VariableEntry& row : rows_) {
        row.address = NoAddress;
        row.count = 0;
        if (level >= 1) {
            row.name.clear();
            row.value = 0;
            row.kind = VariableKind::I8;
        }
    }
    if (level >= 2) {
        layout_.totalBlockSize = 0;
        layout_.dynamicBlockSize = 0;
        layout_.numDynamicTableCells = 0;
        layout_.numDynamicTableEntries = 0;
        layout_.dynamicBlockStart = 0;
        layout_.staticBlockSize = 0;
        layout_.staticBlockStart = 0;
        variableCount_ = 0;
    }
}

void VariableTable::notify(const std::string& text, const std::string& caption,
                           MessageIcon icon) const {
    if (notifier_ != nullptr)
        notifier_->message(text, caption, icon);
}

// The key joins message and name, so one name can be reported both as an integer and as a float.
void VariableTable::unresolved(const char* text, std::string_view name) const {
    // Once per name and definition: the same formula is evaluated again on every refresh.
    if (!reported_.insert(std::string(text) + '\n' + std::string(name)).second)
        return;
    notify(text, std::string(name), MessageIcon::Warning);
}

IntegerRef VariableTable::ResolveInteger(std::string_view name, std::uint16_t* address) {
    for (std::size_t i = 0; i < variableCount_; ++i) {
        VariableEntry& row = rows_[i];
        if (isIntegerKind(row.kind) && row.name == name) {
            if (address != nullptr)
                *address = row.address;
            return IntegerRef(&row.value);
        }
    }
    // Reached only when no integer row has this name; such a row takes precedence.
    if (name == "NumNVMTables")
        return IntegerRef(numNvmTables_);
    unresolved(UnresolvedIntegerText, name);
    return {};
}

FloatRef VariableTable::ResolveFloat(std::string_view name) {
    for (std::size_t i = 0; i < variableCount_; ++i) {
        VariableEntry& row = rows_[i];
        if (row.kind == VariableKind::F32 && row.name == name)
            return FloatRef(&row);
    }
    unresolved(UnresolvedFloatText, name);
    return {};
}

int VariableTable::ResolveTable(std::string_view name) {
    for (std::size_t i = 0; i < variableCount_; ++i) {
        const VariableEntry& row = rows_[i];
        if (isTableKind(row.kind) && row.name == name) {
            // A table index outside the store (0xFFFF for a table the current definition does
            // not declare) must never reach a caller that indexes the store.
            if (!TableStore::validTable(row.address))
                break;
            return row.address;
        }
    }
    unresolved(UnresolvedTableText, name);
    return -1;
}

int VariableTable::ResolveString(std::string_view name) {
    for (std::size_t i = 0; i < variableCount_; ++i) {
        const VariableEntry& row = rows_[i];
        if (row.kind == VariableKind::Str && row.name == name) {
            // A header in row 4 gives 5; one in row MaxVariables - 1 has no row after it and
            // counts as unresolved.
            if (i + 1 >= MaxVariables)
                break;
            return static_cast<int>(i + 1);
        }
    }
    unresolved(UnresolvedStringText, name);
    return -1;
}
