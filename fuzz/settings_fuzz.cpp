// Reads arbitrary bytes as the settings file, reads every key the program reads, then writes
// keys and reads the file again. The input is the file, then optionally a line "--" and one
// write per line, "section|key|value" with \n, \r, \\ and \0 as escapes.
//
// A write that succeeds reads back the value at once and, blanks around it trimmed, from the
// file; it changes no other key; and loading the saved file and writing the same values again
// saves the same bytes.
#include "base/inifile.h"
#include "base/scannumber.h"
#include "comm/commsettings.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

using fuzz::check;

// Loads the input as a settings file, applies up to four writes to it and compares the values of a
// fixed list of probed keys before and after each one. The list is the program's keys followed by
// the written ones, and every snapshot uses its order, so equal indexes mean equal keys.
// Successful writes are collected, one per key, and then checked against a fresh load of the file.
// Replaying them on another load must leave the file's bytes as they were.
struct Key {
    std::string section;
    std::string key;
};

struct Write {
    Key key;
    std::string value;
};

// The keys the program reads.
const std::vector<Key>& programKeys() {
    static const std::vector<Key> keys = {
        {"Communication Settings", "COMPortNumber"},
        {"HardwareProfile", "DeviceType"},
        {"HardwareProfile", "FirmwareVersion"},
        {"HardwareProfile", "FirmwareVersionMinor"},
        {"HardwareProfile", "HardwareVersion"},
        {"AdvancedDataMode", "Level"},
        {"AboutBox", "ShowAtStartup"},
        {"StartBox", "ShowAtStartup"},
        {"BarPositions", "Geometry"},
        {"BarPositions", "State"},
        {"BarPositions", "DataViewer"},
        {"Recent File List", "File1"},
        {"Recent File List", "File4"},
        {"Dashboard Data Items", "Tach1"},
        {"GraphicalDataViewerItems", "Tach1"},
    };
    return keys;
}

// Letter case is ignored, and strcasecmp stops at the first NUL, which an escape can put into a
// name: "A\0x" and "a" count as the same key.
bool sameKey(const Key& a, const Key& b) {
    return strcasecmp(a.section.c_str(), b.section.c_str()) == 0 &&
           strcasecmp(a.key.c_str(), b.key.c_str()) == 0;
}

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Any other escaped character stands for itself, which covers the doubled backslash.
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
    }
    return out;
}

// "section|key|value" lines; others are skipped.
std::vector<Write> parseWrites(std::string_view text) {
    std::vector<Write> writes;
    // Only accepted lines count towards the four; skipped ones do not.
    while (!text.empty() && writes.size() < 4) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t a = line.find('|');
        // Only the first two bars separate, so "s|k|a|b" writes the value "a|b". Splitting comes
        // before unescaping, so a backslash does not protect a bar.
        const std::size_t b = a == std::string_view::npos ? a : line.find('|', a + 1);
        if (b == std::string_view::npos)
            continue;
        writes.push_back({{unescape(line.substr(0, a)), unescape(line.substr(a + 1, b - a - 1))},
                          unescape(line.substr(b + 1))});
    }
    return writes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Default handed to getString, so that an absent key can be told from one with an empty value.
constexpr std::string_view Missing = "\x01missing";

std::vector<std::string> readAll(const IniFile& ini, const std::vector<Key>& keys) {
    std::vector<std::string> values;
    for (const Key& k : keys)
        values.push_back(ini.getString(k.section, k.key, std::string(Missing)));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::scratchDirectory() + "/Torquill.INI";
    const std::string_view input = fuzz::bytes(data, size);
    const std::size_t cut = input.find("\n--\n");
    // Without a separator cut is npos and the whole input becomes the file. The path is the same
    // for every input, so this also replaces what the previous run left.
    fuzz::writeFile(path, input.substr(0, cut));
    const std::vector<Write> writes =
        cut == std::string_view::npos ? std::vector<Write>() : parseWrites(input.substr(cut + 4));

    IniFile ini(path);
    const std::string port = CommSettings::readPortPath(&ini);
    check(port != "0" && scan::trimBlanks(port) == port);
    for (const Key& k : programKeys())
        ini.getInt(k.section, k.key, -1);

    std::vector<Key> probes = programKeys();
    for (const Write& w : writes)
        probes.push_back(w.key);
    // Taken before the first write: the values that keys without a successful write must still
    // have after the reload.
    const std::vector<std::string> loaded = readAll(ini, probes);

    std::vector<Write> done;
    for (const Write& w : writes) {
        // Taken anew for each write, since earlier writes may already have changed some probes.
        const std::vector<std::string> before = readAll(ini, probes);
        if (!ini.writeString(w.key.section, w.key.key, w.value))
            continue;
        check(ini.getString(w.key.section, w.key.key, std::string(Missing)) == w.value);
        const std::vector<std::string> after = readAll(ini, probes);
        // Probes may repeat a key or differ from it in case only; sameKey exempts all of those
        // from the comparison.
        for (std::size_t i = 0; i < probes.size(); ++i)
            check(sameKey(probes[i], w.key) || after[i] == before[i]);
        // Keeps only the latest value of a key: after k=1 and K=2 only K=2 remains, so the replay
        // below writes final values and never an outdated one.
        std::erase_if(done, [&](const Write& d) { return sameKey(d.key, w.key); });
        done.push_back(w);
    }
    if (done.empty())
        return 0;

    // What was written is what the file holds.
    const IniFile reloaded(path);
    const std::vector<std::string> now = readAll(reloaded, probes);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        // Empty means the key was not written, which differs from a write of an empty value; only
        // the former falls back to loaded.
        std::optional<std::string> expected;
        for (const Write& w : done)
            if (sameKey(w.key, probes[i]))
                expected = std::string(scan::trimBlanks(w.value));
        check(now[i] == expected.value_or(loaded[i]));
    }
    // Must be read before the replay, which writes to the same path. The replay uses the untrimmed
    // values, so blanks around them must not alter the saved bytes either.
    const std::string saved = readFile(path);
    IniFile again(path);
    for (const Write& w : done)
        check(again.writeString(w.key.section, w.key.key, w.value));
    check(readFile(path) == saved);
    return 0;
}
