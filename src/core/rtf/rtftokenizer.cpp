/*
 * Cuts RTF bytes into tokens on demand, without interpreting groups or control words beyond what
 * is needed to find where a token ends. next() looks at one character and hands over to text(),
 * escaped() or controlWord(), which advance the shared position pos_ past what they consume. Words
 * are views, mostly into the input, so the input has to outlive the tokens.
 */
#include "rtf/rtftokenizer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rtf {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

Token of(Token::Type type) {
    Token t;
    t.type = type;
    return t;
}

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

Token Tokenizer::next() {
    while (pos_ < in_.size()) {
        const char c = in_[pos_];
        // Bare line breaks carry no meaning in RTF and only separate tokens.
        if (c == '\r' || c == '\n') {
            ++pos_;
            continue;
        }
        if (c == '{') {
            ++pos_;
            return of(Token::Type::GroupStart);
        }
        if (c == '}') {
            ++pos_;
            return of(Token::Type::GroupEnd);
        }
        if (c == '\\') {
            ++pos_;
            // pos_ now equals the input size, so further calls keep returning End.
            if (pos_ >= in_.size())
                return {};
            return isLetter(in_[pos_]) ? controlWord() : escaped();
        }
        return text();
    }
    return {};
}

// Entered on a character that is no delimiter, so it consumes at least one byte and next() makes
// progress.
Token Tokenizer::text() {
    const std::size_t start = pos_;
    while (pos_ < in_.size()) {
        const char c = in_[pos_];
        if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
            break;
        ++pos_;
    }
    Token t = of(Token::Type::Text);
    t.word = in_.substr(start, pos_ - start);
    return t;
}

Token Tokenizer::escaped() {
    // next() has checked that a character follows the backslash.
    const char c = in_[pos_++];
    if (c == '\\' || c == '{' || c == '}') {
        Token t = of(Token::Type::Text);
        t.word = in_.substr(pos_ - 1, 1);
        return t;
    }
    // A backslash before a line break means \par. With CR LF only the CR is taken here, and next()
    // skips the LF.
    if (c == '\r' || c == '\n') {
        Token t = of(Token::Type::ControlWord);
        t.word = "par";
        return t;
    }
    if (c == '\'') {
        const int high = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
        const int low = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
        // Only the backslash and quote are consumed, so the characters after them are read as
        // ordinary input. The token returned has an empty word.
        if (high < 0 || low < 0)
            return of(Token::Type::Text); // a broken escape is dropped
        pos_ += 2;
        Token t = of(Token::Type::HexByte);
        t.byte = static_cast<std::uint8_t>(high * 16 + low);
        return t;
    }
    Token t = of(Token::Type::Symbol);
    t.symbol = c;
    return t;
}

std::int32_t Tokenizer::parameter(bool& present) {
    bool negative = false;
    // A minus sign belongs to the parameter only when a digit follows; otherwise it stays in the
    // input as text.
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && isDigit(in_[pos_ + 1])) {
        negative = true;
        ++pos_;
    }
    present = pos_ < in_.size() && isDigit(in_[pos_]);
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
        // Accumulation stops once the limit is passed, so 64 bits suffice for digit runs of any
        // length, yet the remaining digits are still consumed and do not turn up as text.
        if (value <= limit)
            value = value * 10 + (in_[pos_] - '0');
        ++pos_;
    }
    // Clamping precedes the sign, so results lie between -2147483647 and 2147483647.
    if (value > limit)
        value = limit;
    return static_cast<std::int32_t>(negative ? -value : value);
}

Token Tokenizer::controlWord() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && isLetter(in_[pos_]))
        ++pos_;
    Token t = of(Token::Type::ControlWord);
    // Letters past the limit are cut from the name but already consumed.
    t.word = in_.substr(start, std::min(pos_ - start, MaxWordLength));
    t.parameter = parameter(t.hasParameter);
    // One space ends the control word and is part of it; a second one is text. It has to go before
    // \bin data is measured, or the data would start one byte early.
    if (pos_ < in_.size() && in_[pos_] == ' ')
        ++pos_;
    // Binary data may contain braces and backslashes, so it is taken whole here. The parameter
    // keeps the announced length: \bin10 with 4 bytes left gives a 4-byte word and parameter 10,
    // from which pictureBinary() sees the loss.
    if (t.word == "bin") {
        const std::size_t wanted = t.parameter > 0 ? static_cast<std::size_t>(t.parameter) : 0;
        const std::size_t length = std::min(wanted, in_.size() - pos_);
        Token data = of(Token::Type::Binary);
        data.word = in_.substr(pos_, length);
        data.hasParameter = true;
        data.parameter = t.parameter;
        pos_ += length;
        return data;
    }
    return t;
}

} // namespace rtf
