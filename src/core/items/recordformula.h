#pragma once

#include "calibration/livevalues.h"
#include "calibration/references.h"
#include "formula/formulaparser.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Notifier;
class TableStore;
class VariableTable;

// Live values from a given record only (a log record, a snapshot of the live frame buffer).
// Memory reads fail at once: a record holds no controller memory, and a thread other than the
// main thread must never talk to the controller.
class RecordLiveValues : public LiveValueSource {
public:
    int ReadMemory(std::string_view name) override;
    std::int32_t LiveValue(std::string_view name, bool isSigned,
                           std::span<const std::uint8_t> record) override;
};

// Computes data item formulas on a record: references substituted (variables and tables of
// the calibration, D, U and L from the record, M failing), then evaluated. Each thread uses
// its own instance; the variable table is only read.
class RecordFormula {
public:
    RecordFormula(VariableTable& variables, TableStore& tables);
    RecordFormula(const RecordFormula&) = delete;
    RecordFormula& operator=(const RecordFormula&) = delete;

    struct Value {
        std::int32_t raw = 0; // SubstituteReferences' result: -1000, 1000 or the last live value
        double x = 0.0;       // the formula's value
        bool refused = false; // the evaluator refused the formula: x is no value
    };
    // Substitutes a copy of `formula` (cell position 0) and evaluates it with X = `xValue`.
    Value Compute(const std::string& formula, std::span<const std::uint8_t> record,
                  double xValue = 1.0, bool simplify = false);

    ReferenceSubstituter& substituter() { return references_; }

    // Compute in its two steps, for callers that reuse the result of an unchanged text:
    // substitutes a copy of `formula` into `substituted` (the result as SubstituteReferences),
    // then evaluates that text; `refused` tells whether the evaluator refused it.
    std::int32_t Substitute(const std::string& formula, std::span<const std::uint8_t> record,
                            std::string& substituted);
    double Evaluate(const std::string& substituted, double xValue, bool simplify, bool& refused);

    // A formula prepared for many records: its other references substituted once (cell
    // position 0), its live references (D, U, L) bound to their bytes of the record. Valid while
    // the variables and tables do not change.
    struct Bound {
        struct Live {
            char letter; // D, U or L, in either case
            int code;    // LiveAddress
        };
        std::vector<std::string> texts; // the text around the live references: one more
        std::vector<Live> live;
    };
    // False, with `bound` unusable, when `formula` has no bound form (a reference fails or
    // reads memory): Substitute it on each record instead.
    bool Bind(const std::string& formula, Bound& bound);
    // Substitute on a bound formula: the same text and result.
    std::int32_t Substitute(const Bound& bound, std::span<const std::uint8_t> record,
                            std::string& substituted);

private:
    double Evaluate(const std::string& substituted, double xValue, bool simplify);

    RecordLiveValues live_;
    ReferenceSubstituter references_;
    CFormulaParser parser_;
    std::string scratch_;
    std::string errorText_;
};
