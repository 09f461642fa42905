#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A JSON string literal, quotes included. UTF-8 sequences pass through as they are; only the
// quote, the backslash and control characters are escaped (\n, \r, \t, else \u00XX). A byte
// that is no part of a valid UTF-8 sequence (a single-byte text from a definition or an old
// calibration) is written as the Latin-1 character it stands for, \u00XX, so the output is
// always valid UTF-8.
std::string jsonString(std::string_view text);

// The one JSON writer of the command line: builds one JSON text without blanks, in the order
// the values are given. Commas come by themselves; inside an object every value follows its
// key(). Numbers are written as given: integers in decimal, doubles with a printf format
// (null when not finite), or a ready number text through raw().
//
//   JsonWriter json;
//   json.beginObject().key("records").value(12).key("file").value(path).endObject();
//   out << json.text() << "\n";
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(bool on);
    JsonWriter& value(long long number);
    JsonWriter& value(unsigned long long number);
    JsonWriter& value(int number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(long number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(unsigned number) { return value(static_cast<unsigned long long>(number)); }
    JsonWriter& value(unsigned long number) {
        return value(static_cast<unsigned long long>(number));
    }
    // A double written with `format` ("%.9g" and the like); null when it is not finite.
    JsonWriter& number(double number, const char* format);
    JsonWriter& null();
    // A value that is already JSON text (a number formatted by the caller).
    JsonWriter& raw(std::string_view json);
    // An array of strings.
    JsonWriter& strings(const std::vector<std::string>& list);

    const std::string& text() const { return text_; }

private:
    void beforeValue();

    std::string text_;
    std::vector<bool> first_; // per open object or array: no element written yet
    bool afterKey_ = false;
};
