#pragma once

#include "definition/valuescopy.h"
#include "items/dataitems.h"
#include "items/recordformula.h"

#include <vector>

// What the stream reader computes the live viewer's values from: copies, taken on the main
// thread, of the logged data items and of the variables and tables their formulas reference.
// The reader never reads the document; an unresolved name is no value there, without a
// message (the main thread reported it when the items were loaded). Only the reader uses a
// published snapshot's formula.
struct ReaderSnapshot {
    ReaderSnapshot(const VariableTable& sourceVariables, const TableStore& sourceTables,
                   std::vector<DataItem> loggedItems)
        : values(sourceVariables, sourceTables), items(std::move(loggedItems)),
          formula(values.variables, values.tables) {}
    ReaderSnapshot(const ReaderSnapshot&) = delete;
    ReaderSnapshot& operator=(const ReaderSnapshot&) = delete;

    // Whether the snapshot still shows `sourceVariables` and `sourceTables`.
    bool shows(const VariableTable& sourceVariables, const TableStore& sourceTables) const {
        return values.shows(sourceVariables, sourceTables);
    }

    ValuesCopy values;
    std::vector<DataItem> items;
    RecordFormula formula;
};
