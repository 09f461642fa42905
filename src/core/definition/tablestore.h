#pragma once

#include "definition/definitionlimits.h"

#include <array>
#include <cstdint>

// The calibration's tables: MaxTables tables of CellsPerTable signed 16-bit cells. Table t is
// also trace t of the tuning view. Indexes outside the store are refused, never used.
class TableStore {
public:
    using Table = std::array<std::int16_t, CellsPerTable>;

    static constexpr bool validTable(int table) { return table >= 0 && table < MaxTables; }
    static constexpr bool validCell(int table, int cell) {
        return validTable(table) && cell >= 0 && cell < CellsPerTable;
    }

    // The cell's value; 0 outside the store.
    std::int16_t cell(int table, int cell) const {
        return validCell(table, cell) ? tables_[table][cell] : 0;
    }
    // False, changing nothing, outside the store.
    bool setCell(int table, int cell, std::int16_t value);

    // Cell `index` of the store read as one table-major array (index = table * 10 + cell);
    // false outside the store.
    bool flatCell(int index, std::int16_t& value) const;

    // Table t (valid index) as an array.
    Table& table(int t) { return tables_.at(static_cast<std::size_t>(t)); }
    const Table& table(int t) const { return tables_.at(static_cast<std::size_t>(t)); }

    // Initial values of a new calibration: 1000 + 200 * cell in even tables, half of that in
    // odd ones.
    void fillInitialValues();

    bool operator==(const TableStore&) const = default;

private:
    std::array<Table, MaxTables> tables_{};
};
