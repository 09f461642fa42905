#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How an option value is exchanged.
enum OptionMode : int {
    OptionGet = 0,     // read the stored value
    OptionSet = 1,     // store the given value
    OptionGetOrAdd = 2 // read the stored value, or store the given one when there is none
};

// The option-values text: values of settings that have no controller variable, kept as
// entries ":owner:name value; " one after another. Saved with the calibration; not cleared by
// a new calibration.
class OptionValues {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    // Gets or sets the value of (owner, name). An entry is well formed when a ";" ends its
    // value before any further ":". Get: false when the entry is absent or malformed. Set:
    // replaces a well-formed value, else drops the malformed key and appends a new entry.
    // Get-or-add: appends the given value when the entry is absent.
    bool ExchangeOptionText(std::string_view owner, std::string_view name, std::string& value,
                            int mode);
    // The same for numbers ("%d" / "%g" written, "%hi" / "%i" / "%g" read back). Return the
    // number of values read back (0 or 1); on 0 `value` is unchanged.
    int ExchangeOptionShort(std::string_view owner, std::string_view name, std::int16_t& value,
                            int mode);
    int ExchangeOptionInt(std::string_view owner, std::string_view name, std::int32_t& value,
                          int mode);
    int ExchangeOptionFloat(std::string_view owner, std::string_view name, float& value, int mode);

    bool operator==(const OptionValues&) const = default;

private:
    std::string text_;
};
