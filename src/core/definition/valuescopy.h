#pragma once

#include "definition/tablestore.h"
#include "definition/variabletable.h"

// A copy of a calibration's variables and tables for work on another thread (the stream reader,
// the data viewer's pass over a log, an export): what formulas over the copy read cannot change
// under them while the user interface thread edits, undoes or loads. The copy has no notifier:
// an unresolved name is no value there, without a message.
struct ValuesCopy {
    ValuesCopy(const VariableTable& sourceVariables, const TableStore& sourceTables)
        : tables(sourceTables), variables(tables, sourceVariables) {}
    ValuesCopy(const ValuesCopy&) = delete;
    ValuesCopy& operator=(const ValuesCopy&) = delete;

    // Whether the copy still shows `sourceVariables` and `sourceTables`.
    bool shows(const VariableTable& sourceVariables, const TableStore& sourceTables) const {
        return tables == sourceTables && variables.sameRows(sourceVariables);
    }

    TableStore tables;
    VariableTable variables;
};
