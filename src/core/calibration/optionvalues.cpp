/*
 * Keeps named settings as plain text in one string and finds an entry by searching for its key, so
 * no parsed copy has to be kept in step. The text exchange is the one place that searches or edits
 * the string. The numeric exchanges format their number, pass it through the text exchange and
 * scan the resulting text back into the caller's variable, in set mode too.
 */
#include "calibration/optionvalues.h"

#include "base/scannumber.h"
#include "calibration/calibrationlimits.h"

#include <cstdio>

namespace {

// Owner "A" and name "B" give ":A:B ". The closing blank keeps "B" from matching an entry named
// "Bc". Names that agree up to the length limit share one entry.
std::string optionKey(std::string_view owner, std::string_view name) {
    std::string key = ":";
    key += owner.substr(0, MaxOptionOwner);
    key += ':';
    key += name.substr(0, MaxOptionName);
    key += ' ';
    return key;
}

std::string formatFloat(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

bool OptionValues::ExchangeOptionText(std::string_view owner, std::string_view name,
                                      std::string& value, int mode) {
    const std::string key = optionKey(owner, name);
    const std::size_t at = text_.find(key);
    if (at != std::string::npos) {
        const std::size_t begin = at + key.size();
        const std::size_t end = text_.find(';', begin);
        const std::size_t colon = text_.find(':', begin);
        // In ":a:b 5:c:d 6; " the first ";" after the key belongs to c:d. The colon before it
        // shows that a:b has no end of its own.
        const bool wellFormed =
            end != std::string::npos && (colon == std::string::npos || end < colon);
        if (wellFormed) {
            if (mode == OptionSet)
                text_.replace(begin, end - begin, value);
            else
                value = text_.substr(begin, end - begin);
            return true;
        }
        // Get-or-add fails here as well: it neither reads nor replaces a malformed entry.
        if (mode != OptionSet)
            return false;
        text_.erase(at, key.size());
    } else if (mode == OptionGet) {
        return false;
    }
    text_ += std::string_view(key).substr(0, MaxOptionKeyAppended);
    text_ += std::string_view(value).substr(0, MaxOptionValueAppended);
    text_ += "; ";
    return true;
}

int OptionValues::ExchangeOptionShort(std::string_view owner, std::string_view name,
                                      std::int16_t& value, int mode) {
    std::string text = std::to_string(value);
    if (!ExchangeOptionText(owner, name, text, mode))
        return 0;
    return scan::scanShort(text, value);
}

int OptionValues::ExchangeOptionInt(std::string_view owner, std::string_view name,
                                    std::int32_t& value, int mode) {
    std::string text = std::to_string(value);
    if (!ExchangeOptionText(owner, name, text, mode))
        return 0;
    return scan::scanInt(text, value);
}

int OptionValues::ExchangeOptionFloat(std::string_view owner, std::string_view name, float& value,
                                      int mode) {
    // "%g" keeps six significant digits, so setting 0.1234567 stores 0.123457 and hands that back
    // in `value`.
    std::string text = formatFloat(value);
    if (!ExchangeOptionText(owner, name, text, mode))
        return 0;
    return scan::scanFloat(text, value);
}
