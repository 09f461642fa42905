#pragma once

#include <string>
#include <string_view>

class Notifier;

// Parses and evaluates a one-variable arithmetic formula directly from its text, each time it
// is asked (there is no compiled form). Knows numbers, the variable X, the constants A to H
// and a fixed list of functions. One instance is used by one thread at a time.
class CFormulaParser {
public:
    explicit CFormulaParser(Notifier* notifier = nullptr);

    // Evaluates `formula` with X = `x`. An empty formula returns 0.0 and leaves both outputs
    // unchanged. Otherwise `errorPosition` is 0 after a complete parse, or the 1-based position
    // where parsing stopped; `errorText` carries the syntax error text followed by the last
    // arithmetic error text (which may be set on success too). A refused evaluation (see
    // Refused) returns 0.0 with the position where it stopped and a "System Error: " text.
    double Evaluate(std::string_view formula, double x, int& errorPosition, std::string& errorText,
                    bool simplify);

    // Whether the last Evaluate was refused (a formula nested too deeply): it has no value.
    bool Refused() const { return refused_; }

    // Sets the constant `index` (1..9; A..H are 1..8); returns the index. Any other index
    // shows "ProgrammError in SetFunctConst()" and stores nothing.
    int SetFunctConst(int index, double value);

    // The textual simplification applied before evaluation when asked for.
    static std::string Simplify(std::string_view formula);

private:
    void nextToken();
    double expression();
    double term();
    double power();
    double signedFactor();
    double factor();
    double number();
    bool function(double& value);
    double applyFunction(int index, double argument);

    Notifier* notifier_;
    double constants_[10] = {};

    // State of the evaluation in progress.
    const char* text_ = nullptr;
    std::size_t length_ = 0;
    std::size_t position_ = 0; // 1-based position of the current token
    char token_ = 0;           // current character; 0 is the end marker
    double x_ = 0.0;
    const char* error_ = nullptr; // last arithmetic error text, or none
    int depth_ = 0;               // nesting of factors, bounded
    bool refused_ = false;        // the last evaluation was refused
    std::string simplified_;      // the simplified copy being evaluated
};
