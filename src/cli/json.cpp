/*
 * Builds JSON text in memory, adding commas and escaping strings as it goes. Every value and key
 * passes through beforeValue(), which consults a stack with one flag per open object or array and
 * a flag set by key(). Calls must be properly nested, with a value after each key, because nothing
 * here checks the order.
 */
#include "json.h"

#include <cmath>
#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at text[i] (2 to 4), or 0 when the bytes there are
// none: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const auto continuation = [&](std::size_t k) {
        // The bounds test comes first, so a sequence cut off at the end of the text is rejected
        // without reading past it.
        return i + k < text.size() && (byte(k) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII
    // characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

void appendEscaped(std::string& out, unsigned char c) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
    out += escaped;
}

} // namespace

// Returns the text quoted and escaped, and accepts bytes that are not valid UTF-8, so the result
// is always valid UTF-8.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            appendEscaped(out, c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t n = utf8SequenceLength(text, i); n != 0) {
            out.append(text.substr(i, n));
            // The loop adds the last step itself, so a three-byte character advances i by 2 here.
            i += n - 1;
        } else {
            appendEscaped(out, c);
        }
    }
    return out + "\"";
}

JsonWriter& JsonWriter::beginObject() {
    // Must run before the push, because the comma belongs to the enclosing level and not to the
    // new one.
    beforeValue();
    text_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    text_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    text_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    text_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    text_ += jsonString(name);
    text_ += ':';
    // Makes the next beforeValue() skip the comma, since the value directly follows the colon.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    beforeValue();
    text_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(bool on) {
    return raw(on ? "true" : "false");
}

JsonWriter& JsonWriter::value(long long number) {
    return raw(std::to_string(number));
}

JsonWriter& JsonWriter::value(unsigned long long number) {
    return raw(std::to_string(number));
}

// format must take exactly one double. Non-finite numbers become null, as JSON cannot express
// them.
JsonWriter& JsonWriter::number(double number, const char* format) {
    if (!std::isfinite(number))
        return null();
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return raw(text);
}

JsonWriter& JsonWriter::null() {
    return raw("null");
}

// Inserted without escaping or checking, so json must already be one complete JSON value.
JsonWriter& JsonWriter::raw(std::string_view json) {
    beforeValue();
    text_ += json;
    return *this;
}

JsonWriter& JsonWriter::strings(const std::vector<std::string>& list) {
    beginArray();
    for (const std::string& s : list)
        value(s);
    return endArray();
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // No open level means a top-level value, which takes no comma.
    if (first_.empty())
        return;
    // In an array of 1 and 2 the flag is true before 1 and false before 2, giving "[1,2".
    if (!first_.back())
        text_ += ',';
    first_.back() = false;
}
