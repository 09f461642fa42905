#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Calibration file bytes put together field by field from the documented layout, with no
// code of the program: for checking what the program writes and for feeding it files it
// would never write (other versions, hostile lengths and counts).
namespace gdc {

inline std::string le16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string le32(std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v & 0xFFFF)) + le16(static_cast<std::uint16_t>(v >> 16));
}
inline std::string f32(float v) {
    return le32(std::bit_cast<std::uint32_t>(v));
}

// A string with its length prefix: one byte below 255, else 0xFF and 16 bits below 0xFFFE,
// else 0xFF, 0xFFFF and 32 bits.
inline std::string str(std::string_view s) {
    std::string out;
    if (s.size() < 0xFF)
        out = std::string(1, static_cast<char>(s.size()));
    else if (s.size() < 0xFFFE)
        out = "\xFF" + le16(static_cast<std::uint16_t>(s.size()));
    else
        out = "\xFF" + le16(0xFFFF) + le32(static_cast<std::uint32_t>(s.size()));
    return out + std::string(s);
}

// A string of 16-bit characters: 0xFF, 0xFFFE, then its own prefix and the characters.
inline std::string wide(std::u16string_view s) {
    std::string out = "\xFF" + le16(0xFFFE);
    if (s.size() < 0xFF)
        out += static_cast<char>(s.size());
    else
        out += "\xFF" + le16(static_cast<std::uint16_t>(s.size()));
    for (const char16_t c : s)
        out += le16(c);
    return out;
}

struct Row {
    std::uint32_t value = 0;
    std::uint16_t address = 0xFFFF;
    std::uint8_t kind = 0;
    std::uint8_t count = 0;
    std::string name; // encoded
};

// One file. Strings are held encoded, so a test can put any prefix in their place.
struct File {
    std::string header = "GDC03";
    int tables = 100;
    std::array<std::string, 15> identity;
    std::array<std::uint8_t, 142> record{};
    std::vector<std::int16_t> cells;
    std::string options = str("");
    std::string reservedText = str("");
    std::vector<std::uint8_t> display1 = std::vector<std::uint8_t>(508);
    std::vector<std::uint8_t> display2;
    std::vector<std::pair<float, std::int32_t>> conv; // display value, native
    std::array<std::int32_t, 10> layoutHead{};        // $TotalBlockSize .. $NVMType
    std::array<std::int32_t, 4> layoutTail{};         // $CalBufferStart .. $CalPSVBase
    std::int16_t flashBlockSize = 0;
    std::int16_t calBufferSize = 0;
    std::optional<std::uint32_t> variableCount; // default: rows.size()
    std::optional<std::uint32_t> storeCount;
    std::optional<std::uint32_t> loadCount;
    std::string definition = str("");
    std::vector<std::uint8_t> reservedBlock = std::vector<std::uint8_t>(1024);
    std::vector<Row> rows;
    std::vector<std::string> store; // encoded
    std::vector<std::string> load;  // encoded

    // A GDC03 file, or with `version2` a GDC02 one (50 tables, 136-byte display record 2).
    explicit File(bool version2 = false)
        : header(version2 ? "GDC02" : "GDC03"), tables(version2 ? 50 : 100),
          cells(static_cast<std::size_t>(tables) * 10), display2(version2 ? 136 : 188),
          conv(static_cast<std::size_t>(tables) * 20) {
        identity.fill(str(""));
    }

    void setRecord16(std::size_t offset, std::uint16_t v) {
        record[offset] = static_cast<std::uint8_t>(v & 0xFF);
        record[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }

    std::string bytes() const {
        std::string out = header + "\n";
        for (const std::string& s : identity)
            out += s;
        out.append(record.begin(), record.end());
        for (const std::int16_t c : cells)
            out += le16(static_cast<std::uint16_t>(c));
        out += options + reservedText;
        out.append(display1.begin(), display1.end());
        out.append(display2.begin(), display2.end());
        for (const auto& [display, native] : conv)
            out += f32(display) + le32(static_cast<std::uint32_t>(native));
        for (const std::int32_t v : layoutHead)
            out += le32(static_cast<std::uint32_t>(v));
        out += le32(variableCount.value_or(static_cast<std::uint32_t>(rows.size())));
        out += le32(storeCount.value_or(static_cast<std::uint32_t>(store.size())));
        out += le32(loadCount.value_or(static_cast<std::uint32_t>(load.size())));
        for (const std::int32_t v : layoutTail)
            out += le32(static_cast<std::uint32_t>(v));
        out += le16(static_cast<std::uint16_t>(flashBlockSize));
        out += le16(static_cast<std::uint16_t>(calBufferSize));
        out += std::string(12, '\0');
        out += definition;
        out.append(reservedBlock.begin(), reservedBlock.end());
        for (const Row& r : rows)
            out += le32(r.value) + le16(r.address) + static_cast<char>(r.kind) +
                   static_cast<char>(r.count) + r.name;
        for (const std::string& s : store)
            out += s;
        for (const std::string& s : load)
            out += s;
        return out;
    }
};

} // namespace gdc
