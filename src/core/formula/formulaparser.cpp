/*
 * Evaluates a formula in X while parsing it, by recursive descent and without building a tree.
 * Evaluate sets up the text and the cursor, then expression, term, power, signedFactor and factor
 * call each other from the loosest binding to the tightest, and factor goes back to expression for
 * parentheses. They share the current character in token_, and each leaves it on the first
 * character it did not use. Mathematical errors are noted in error_ and parsing goes on with a
 * substitute value. A syntax error shows only as text left over at the end, and exceptions are
 * caught in Evaluate.
 */
#include "formula/formulaparser.h"

#include "base/notifier.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <locale.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;
// X = 0 is replaced by 2^-126 so that formulas dividing by X never divide by zero.
constexpr double SmallestX = 1.1754943508222875e-38;
// Factors nest through parentheses and function arguments; deeper formulas are refused so
// that a hostile text cannot exhaust the stack.
constexpr int MaxDepth = 256;

// The leading blank separates these texts from the position message they may be appended to.
// error_ keeps just the pointer, so they need static lifetime.
const char* const DivideByZero = " Divide by zero!";
const char* const NegativeRoot = " No SQRT from neg. values!";
const char* const FunctionError = " General Parser Error blocked!";

// The function names in matching order; index 0 is the empty name.
constexpr std::array<std::string_view, 26> FunctionNames{
    "",    "PI",  "ABS",  "SQRT",   "SINH",   "COSH",   "TANH",   "ARCTAN", "LN",
    "LOG", "EXP", "SIN",  "COS",    "TAN",    "COT",    "ARCSIN", "ARCCOS", "INT",
    "RAD", "DEG", "SIGN", "ARSINH", "ARCOSH", "ARTANH", "KGV",    "GGT"};

// The numbers are indexes into FunctionNames, so both lists must be changed together and in the
// same order.
enum Function {
    FnPi = 1,
    FnAbs,
    FnSqrt,
    FnSinh,
    FnCosh,
    FnTanh,
    FnArctan,
    FnLn,
    FnLog,
    FnExp,
    FnSin,
    FnCos,
    FnTan,
    FnCot,
    FnArcsin,
    FnArccos,
    FnInt,
    FnRad,
    FnDeg,
    FnSign,
    FnArsinh,
    FnArcosh,
    FnArtanh,
    FnKgv,
    FnGgt
};

// For each upper-case initial, the function indexes that start with it, in list order, so a
// lookup tries only the names that can match and still finds the first one in list order.
struct InitialTable {
    // Eight slots per letter are enough for the fullest one, A, with seven names. A ninth would
    // fail to compile, because the table is built in a constant expression.
    std::array<std::array<unsigned char, 8>, 26> entries{};
    std::array<unsigned char, 26> counts{};
    constexpr InitialTable() {
        // Starts at 1 because the empty name has no initial.
        for (unsigned char i = 1; i < FunctionNames.size(); ++i) {
            const int letter = FunctionNames[i][0] - 'A';
            entries[letter][counts[letter]++] = i;
        }
    }
};
constexpr InitialTable ByInitial;

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Truncation of a double to a 32-bit integer as the x86 conversion does it: values outside
// the range (and NaN) give INT_MIN.
int truncate32(double v) {
    // Both comparisons are false for NaN. The test must precede the cast, as converting an
    // out-of-range double to int is undefined.
    if (v >= -2147483648.0 && v < 2147483648.0)
        return static_cast<int>(v);
    return INT_MIN;
}

// Decimal text to double as strtod converts it in the "C" locale, stopping at the first
// character that does not fit; no digits gives 0.
double decimalToDouble(const char* first, const char* last) {
    // from_chars leaves the value untouched when nothing converts, so this 0.0 is the result for a
    // lone ".".
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    if (result.ec != std::errc::result_out_of_range)
        return value;
    // Overflow and underflow: strtod's infinity, denormal or zero.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs terminated text, which the range inside the formula is not.
    const std::string copy(first, last);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// One pass from left to right, in which inserted text is not searched again. `from` must not be
// empty, or the search would never advance.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    std::size_t hit;
    bool changed = false;
    while ((hit = s.find(from, start)) != std::string::npos) {
        out.append(s, start, hit - start);
        out.append(to);
        start = hit + from.size();
        changed = true;
    }
    if (!changed)
        return;
    out.append(s, start, std::string::npos);
    s = std::move(out);
}

// For every '(' the index of its matching ')', npos for the others and for an unclosed one.
std::vector<std::size_t> matchingParens(const std::string& s) {
    std::vector<std::size_t> match(s.size(), std::string::npos);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') {
            open.push_back(i);
        } else if (s[i] == ')' && !open.empty()) {
            match[open.back()] = i;
            open.pop_back();
        }
    }
    return match;
}

// Removes the pairs of parentheses that enclose the whole text, outermost first: the text is
// cut once after counting them, since a removed enclosing pair changes no other match.
void peelEnclosingParens(std::string& s) {
    if (s.size() < 2 || s.front() != '(')
        return;
    const std::vector<std::size_t> match = matchingParens(s);
    const std::size_t n = s.size();
    std::size_t k = 0;
    // In "((a+b))" the brackets at 0 and 1 match those at 6 and 5, so k reaches 2 and "a+b"
    // remains. "(a)+(b)" stays whole because its first bracket closes at 2. The length test keeps
    // the two ends from crossing.
    while (2 * k + 2 <= n && s[k] == '(' && match[k] == n - 1 - k)
        ++k;
    if (k > 0)
        s = s.substr(k, n - 2 * k);
}

// Removes inner pairs of doubled parentheses "((...))" where both pairs close together.
void reduceDoubledParens(std::string& s) {
    bool changed = s.find("((") != std::string::npos;
    while (changed) {
        changed = false;
        const std::vector<std::size_t> match = matchingParens(s);
        std::vector<bool> removed(s.size(), false);
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] != '(' || s[i + 1] != '(')
                continue;
            const std::size_t inner = match[i + 1];
            // "sin((x))" loses its inner pair, but "((a)+(b))" keeps all of its brackets because
            // the first inner one closes early.
            if (inner != std::string::npos && match[i] == inner + 1) {
                removed[i + 1] = removed[inner] = true;
                changed = true;
            }
        }
        if (changed) {
            std::string kept;
            kept.reserve(s.size());
            for (std::size_t i = 0; i < s.size(); ++i)
                if (!removed[i])
                    kept += s[i];
            s = std::move(kept);
        }
    }
}

} // namespace

CFormulaParser::CFormulaParser(Notifier* notifier) : notifier_(notifier) {}

int CFormulaParser::SetFunctConst(int index, double value) {
    // Rejected indexes come back unchanged just like accepted ones, so the return value does not
    // tell them apart.
    if (index < 1 || index > 9) {
        if (notifier_ != nullptr)
            notifier_->message("ProgrammError in SetFunctConst()", "", MessageIcon::None,
                               MessageButtons::Ok);
        return index;
    }
    constants_[index] = value;
    return index;
}

std::string CFormulaParser::Simplify(std::string_view formula) {
    std::string s;
    s.reserve(formula.size());
    for (char c : formula) {
        switch (c) {
        case ' ':
            break;
        case ',':
            // Allows a decimal comma: "2,5" is read as 2.5.
            s += '.';
            break;
        case '[':
        case '{':
            s += '(';
            break;
        case ']':
        case '}':
            s += ')';
            break;
        default:
            s += c;
        }
    }
    // The patterns are literal and rely on the blanks being gone and the brackets being round by
    // now. They know only the lower-case x, so "*(X)" stays as it is.
    replaceAll(s, "*(1)", "");
    replaceAll(s, "(1)*", "");
    replaceAll(s, "*(x)", "*x");
    replaceAll(s, "((x)*", "(x*");
    replaceAll(s, "+(x)*", "+x*");
    replaceAll(s, "-(x)*", "-x*");
    replaceAll(s, "*(x)*", "*x*");
    static constexpr std::string_view WrappedCalls[][2] = {
        {"(sin(x))", "sin(x)"}, {"(cos(x))", "cos(x)"}, {"(cot(x))", "cot(x)"},
        {"(tan(x))", "tan(x)"}, {"(exp(x))", "exp(x)"}, {"(log(x))", "log(x)"},
        {"(ln(x))", "ln(x)"}};
    for (const auto& call : WrappedCalls)
        replaceAll(s, call[0], call[1]);
    // Comes before the plus signs are trimmed, so that "(+3)" ends up as "3".
    peelEnclosingParens(s);
    const std::size_t lead = s.find_first_not_of("+ ");
    s.erase(0, lead == std::string::npos ? s.size() : lead);
    const std::size_t trail = s.find_last_not_of(' ');
    s.erase(trail == std::string::npos ? 0 : trail + 1);
    reduceDoubledParens(s);
    return s;
}

double CFormulaParser::Evaluate(std::string_view formula, double x, int& errorPosition,
                                std::string& errorText, bool simplify) {
    // Cleared ahead of every return, so a refusal from an earlier call does not linger.
    refused_ = false;
    // The text ends at its first NUL, as a C string would.
    if (const auto nul = formula.find('\0'); nul != std::string_view::npos)
        formula = formula.substr(0, nul);
    // Returns without writing errorPosition or errorText, so the caller's values stay in place.
    if (formula.empty())
        return 0.0;
    try {
        if (simplify) {
            // text_ points into this member, which must not change during parsing. Error positions
            // then count in the simplified text: in " x $" the "$" is reported at 2, without
            // simplification at 4.
            simplified_ = Simplify(formula);
            text_ = simplified_.data();
            length_ = simplified_.size();
        } else {
            text_ = formula.data();
            length_ = formula.size();
        }
        error_ = nullptr;
        x_ = (x == 0.0) ? SmallestX : x;
        position_ = 0;
        depth_ = 0;
        nextToken();
        const double value = expression();
        // Position 0 means only that the whole text was used. "1/0" returns 1 with position 0 and
        // a non-empty error text, so a caller has to look at both.
        if (token_ == 0) {
            errorPosition = 0;
            errorText = error_ != nullptr ? error_ : "";
            return value;
        }
        errorPosition = static_cast<int>(position_);
        char head[48];
        std::snprintf(head, sizeof head, "Error found on position %d!", errorPosition);
        errorText = head;
        if (error_ != nullptr)
            errorText += error_;
        return value;
    } catch (const std::exception& e) {
        refused_ = true;
        errorPosition = position_ > 0 ? static_cast<int>(position_) : 1;
        errorText = "System Error: " + std::string(e.what()).substr(0, 255);
        return 0.0;
    }
}

void CFormulaParser::nextToken() {
    do {
        // position_ counts from 1 and stops one past the end, so further calls there keep giving
        // token 0.
        if (position_ <= length_)
            ++position_;
        token_ = position_ <= length_ ? text_[position_ - 1] : 0;
    } while (token_ == ' ');
}

double CFormulaParser::expression() {
    double value = term();
    // The loop groups from the left: 8-3-2 is 3.
    while (token_ == '+' || token_ == '-') {
        const char op = token_;
        nextToken();
        const double right = term();
        value = op == '+' ? value + right : value - right;
    }
    return value;
}

double CFormulaParser::term() {
    double value = power();
    while (token_ == '*' || token_ == '/') {
        const char op = token_;
        nextToken();
        const double right = power();
        // A zero divisor leaves the value as it was, and the following operators are still applied
        // to it.
        if (op == '*')
            value *= right;
        else if (right == 0.0)
            error_ = DivideByZero;
        else
            value /= right;
    }
    return value;
}

double CFormulaParser::power() {
    // The sign is taken before the power, so -2^2 is 4. Chains group from the left, so 2^3^2 is
    // 64.
    double base = signedFactor();
    while (token_ == '^') {
        nextToken();
        const double e = signedFactor();
        if (base > 0.0)
            base = std::pow(base, e);
        else if (std::fabs(e) <= 1.0 || e != static_cast<double>(truncate32(e)))
            error_ = NegativeRoot;
        else
            base = std::pow(base, e);
    }
    return base;
}

double CFormulaParser::signedFactor() {
    // Since every operand passes through here, a minus may also follow an operator: 2*-3 is -6 and
    // 2^-1 is 0.5.
    if (token_ == '-') {
        nextToken();
        return -factor();
    }
    return factor();
}

double CFormulaParser::factor() {
    // A missing operand at the end of the text counts as 0.
    if (token_ == 0)
        return 0.0;
    if (isDigit(token_) || token_ == '.')
        return number();
    // Numbers have returned by now because they do not nest. The throw skips the matching
    // decrement, which is harmless because Evaluate resets the depth.
    if (++depth_ > MaxDepth)
        throw std::length_error("formula nested too deeply");
    double value = 0.0;
    if (token_ == '(') {
        nextToken();
        value = expression();
        // The closing bracket is optional: "(2+3" gives 5 without an error.
        if (token_ == ')')
            nextToken();
    } else if (token_ == 'X' || token_ == 'x') {
        nextToken();
        value = x_;
    } else if (function(value)) {
        // value set by the function
    } else if (const char u = upper(token_); u >= 'A' && u <= 'H') {
        nextToken();
        // Reached only when no function name matched, so "exp(x)" is not taken for constant E,
        // index 5. A character that fits nowhere is not consumed and gives 0, which is how
        // Evaluate finds it left over.
        value = constants_[u - 'A' + 1]; // A..H are constants 1..8
    }
    --depth_;
    return value;
}

double CFormulaParser::number() {
    // position_ counts from 1, so this is the offset of the first digit.
    const std::size_t first = position_ - 1;
    while (isDigit(token_) || token_ == '.')
        nextToken();
    // The number text runs up to the current token, blanks included; the conversion stops
    // at the first character that does not fit, so "1 2" is 1 and "1.2.3" is 1.2.
    return decimalToDouble(text_ + first, text_ + position_ - 1);
}

bool CFormulaParser::function(double& value) {
    const char initial = upper(token_);
    if (initial < 'A' || initial > 'Z')
        return false;
    const int letter = initial - 'A';
    const std::size_t at = position_ - 1;
    // List order decides between names that share a beginning: SINH comes before SIN, so "sinh(x)"
    // is not read as SIN followed by an H.
    for (int k = 0; k < ByInitial.counts[letter]; ++k) {
        const int index = ByInitial.entries[letter][k];
        const std::string_view name = FunctionNames[index];
        // Cannot wrap, because a letter in token_ means the position is still inside the text.
        if (length_ - at < name.size())
            continue;
        bool same = true;
        for (std::size_t i = 1; i < name.size() && same; ++i)
            same = upper(text_[at + i]) == name[i];
        if (!same)
            continue;
        // Moves to the last letter of the name, and nextToken then steps to the argument.
        position_ += name.size() - 1;
        nextToken();
        // The argument is one factor, so brackets are optional and "sin x^2" squares the sine. PI
        // reads a factor too and ignores it; in "PI*2" that factor is 0 and consumes nothing.
        value = applyFunction(index, factor());
        return true;
    }
    return false;
}

double CFormulaParser::applyFunction(int index, double a) {
    bool failed = false;
    double r = a;
    switch (index) {
    case FnPi:
        r = Pi;
        break;
    case FnAbs:
        r = std::fabs(a);
        break;
    case FnSqrt:
        failed = a < 0.0;
        if (!failed)
            r = std::sqrt(a);
        break;
    case FnSinh:
        r = std::sinh(a);
        break;
    case FnCosh:
        r = std::cosh(a);
        break;
    case FnTanh:
        r = std::tanh(a);
        break;
    case FnArctan:
        r = std::atan(a);
        break;
    case FnLn:
        // X = 0 arrives as 2^-126, so LN(X) then gives about -87.3 instead of minus infinity.
        failed = a < 0.0;
        if (!failed)
            r = std::log(a);
        break;
    case FnLog:
        failed = a < 0.0;
        if (!failed)
            r = std::log10(a);
        break;
    case FnExp:
        // The limit corresponds to a result of about 6.4e17.
        failed = a > 41.0;
        if (!failed)
            r = std::exp(a);
        break;
    case FnSin:
        r = std::sin(a);
        break;
    case FnCos:
        r = std::cos(a);
        break;
    case FnTan:
        failed = std::cos(a) == 0.0;
        if (!failed)
            r = std::tan(a);
        break;
    case FnCot:
        r = std::cos(a) / std::sin(a);
        break;
    case FnArcsin:
        failed = std::fabs(a) >= 1.0;
        if (!failed)
            r = std::asin(a);
        break;
    case FnArccos:
        failed = std::fabs(a) > 1.0;
        if (!failed)
            r = std::acos(a);
        break;
    case FnInt:
        // Cuts toward zero, so -2.7 becomes -2. Values beyond 32 bits become -2147483648.
        r = truncate32(a);
        break;
    case FnRad:
        r = a * Pi / 180.0;
        break;
    case FnDeg:
        r = a * 180.0 / Pi;
        break;
    case FnSign:
        r = a > 0.0 ? 1.0 : (a < 0.0 ? -1.0 : 0.0);
        break;
    case FnArsinh:
        // Negative arguments use the mirrored formula, because adding a large negative a to the
        // root would cancel nearly all digits.
        r = a >= 0.0 ? std::log(std::sqrt(a * a + 1.0) + a) : -std::log(std::sqrt(a * a + 1.0) - a);
        break;
    case FnArcosh:
        failed = std::fabs(a) < 1.0;
        if (!failed)
            r = std::log(std::sqrt(a * a - 1.0) + a);
        break;
    case FnArtanh:
        failed = std::fabs(a) > 1.0;
        if (!failed)
            r = 0.5 * std::log((1.0 + a) / (1.0 - a));
        break;
    default:
        break; // KGV, GGT: the argument unchanged
    }
    if (failed) {
        // The argument stands in for the result, so SQRT(-4) continues as -4. A later error
        // replaces this one, since only the last is kept.
        error_ = FunctionError;
        return a;
    }
    return r;
}
