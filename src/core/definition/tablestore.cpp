/*
 * Bounds-checked cell access for the calibration tables and their starting ramp; a refused index
 * leaves the store and the caller's value untouched.
 */
#include "definition/tablestore.h"

bool TableStore::setCell(int table, int cell, std::int16_t value) {
    if (!validCell(table, cell))
        return false;
    tables_[table][cell] = value;
    return true;
}

bool TableStore::flatCell(int index, std::int16_t& value) const {
    if (index < 0 || index >= MaxTables * CellsPerTable)
        return false;
    value = tables_[index / CellsPerTable][index % CellsPerTable];
    return true;
}

void TableStore::fillInitialValues() {
    for (int t = 0; t < MaxTables; ++t)
        for (int c = 0; c < CellsPerTable; ++c) {
            // Cell 3, for example, gives 1600 in table 0 and 800 in table 1.
            const int v = 1000 + 200 * c;
            tables_[t][c] = static_cast<std::int16_t>(t % 2 == 0 ? v : v / 2);
        }
}
