#pragma once

#include "definition/variableentry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGDXDoc;
class VariableTable;

// One variable or table cell whose value differs between two calibrations.
struct CalibrationDifference {
    std::string name; // variable name (a repeated name numbered "#2", ...) or "Table[cell]"
    std::string a;    // the value in A as stored, "(absent)" when A has no such entry
    std::string b;    // the same for B
    int table = -1;   // for a table cell: its table and cell; -1 for a variable
    int cell = -1;
    std::int16_t cellA = 0; // the stored cells of a table cell
    std::int16_t cellB = 0;

    bool isCell() const { return table >= 0; }
};

// The variables and table cells that differ between `a` and `b`: first those of A in A's order
// (with B's value, or "(absent)"), then those only B has. Variables match by name; text rows
// count through the string row they belong to; every table cell is named by its table's first
// table variable ("Table <n>" without one).
std::vector<CalibrationDifference> DiffCalibrations(const CGDXDoc& a, const CGDXDoc& b);

// What a calibration's variables show as text, shared by the listings of a calibration.
namespace VariableText {
// The type name of a kind as listings show it, else its number.
std::string kindName(VariableKind kind);
// The text a string row stands for: the text row after a pSTR row, or a text row's own; null
// for other rows.
const std::string* rowText(const VariableTable& vars, std::size_t i);
// Row i's value: integers by their kind's width and sign, floats "%g", tables their layout,
// strings quoted.
std::string valueText(const VariableTable& vars, std::size_t i);
} // namespace VariableText
