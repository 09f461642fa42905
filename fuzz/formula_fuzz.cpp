// Evaluates arbitrary text as a formula, plain and simplified.
#include "formula/formulaparser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Evaluates the input twice on one parser, first with 0.0 and the flag off, then with -3.25 and it
// on, passing the same position and error variables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CFormulaParser parser;
    int position = 0;
    std::string error;
    parser.Evaluate(text, 0.0, position, error, false);
    parser.Evaluate(text, -3.25, position, error, true);
    return 0;
}
