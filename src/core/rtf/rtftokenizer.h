#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf {

struct Token {
    enum class Type {
        End,         // no more input
        GroupStart,  // {
        GroupEnd,    // }
        ControlWord, // \name or \nameN
        Symbol,      // \ followed by one non-letter (\* \~ \- \_ \| \: ...)
        HexByte,     // \'hh
        Text,        // plain bytes; never holds { } \ CR or LF
        Binary,      // the data of \binN
    };
    Type type = Type::End;
    std::string_view word; // ControlWord: the name; Text, Binary: the bytes
    bool hasParameter = false;
    std::int32_t parameter = 0; // ControlWord
    char symbol = 0;            // Symbol; the literal for \\ \{ \} is a one-byte Text token
    std::uint8_t byte = 0;      // HexByte
};

// Splits RTF into tokens. Never reads past the input: a control word name is cut at
// MaxWordLength letters, a parameter is clamped to 32 bits, \binN takes at most the bytes
// that are left, and a backslash at the end ends the input.
class Tokenizer {
public:
    static constexpr std::size_t MaxWordLength = 32;

    explicit Tokenizer(std::string_view input) : in_(input) {}

    Token next();
    // Bytes consumed so far.
    std::size_t position() const { return pos_; }

private:
    Token controlWord();
    Token escaped();
    Token text();
    std::int32_t parameter(bool& present);

    std::string_view in_;
    std::size_t pos_ = 0;
};

} // namespace rtf
