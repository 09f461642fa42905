// Reads arbitrary bytes as OldTypetoDef.map and looks types up in it: the delivered types and
// the text before "=" of the first lines. A found name is a plain file name taken from the
// map (the import joins it to the product directory), the same for the type in any letter
// case, and an empty type finds nothing.
#include "document/oldimport.h"
#include "fuzzsupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::check;

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The delivered types and the text before "=" of the first lines of the map.
std::vector<std::string> typesOf(std::string_view map) {
    std::vector<std::string> types = {"4L60E", "4L80E", "4L80-E", "4L85E"};
    while (!map.empty() && types.size() < 12) {
        const std::size_t end = std::min(map.find('\n'), map.size());
        const std::string_view line = map.substr(0, end);
        map.remove_prefix(std::min(end + 1, map.size()));
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos)
            types.emplace_back(line.substr(0, equals));
    }
    return types;
}

std::string lookUp(const std::string& path, std::string_view type) {
    std::string name = "not looked up";
    check(LookupOldType(path, type, name));
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view map = fuzz::bytes(data, size);
    const fuzz::MemoryFile file(map);
    check(lookUp(file.path(), "").empty());
    const std::vector<std::string> types = typesOf(map);
    // The letter case is tried on one type of each input: every lookup reads the whole file.
    const std::size_t cased = std::hash<std::string_view>{}(map) % types.size();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::string name = lookUp(file.path(), types[i]);
        check(name.find_first_of("/\\") == std::string::npos);
        check(name.empty() || map.find(name) != std::string_view::npos);
        if (i != cased)
            continue;
        check(lookUp(file.path(), upperAscii(types[i])) == name);
        check(lookUp(file.path(), lowerAscii(types[i])) == name);
    }
    return 0;
}
