#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Byte layout of a data log file: a 128-byte header, a 4096-byte reserved block, then one
// 128-byte record per live sample (the latest frames of types 30 and 45).
namespace LogFormat {

constexpr std::size_t HeaderSize = 128;
constexpr std::size_t ReservedSize = 4096;
constexpr std::size_t DataOffset = HeaderSize + ReservedSize; // 4224
constexpr std::size_t RecordSize = 128;
constexpr std::string_view Magic{"VLG01\n", 6};
constexpr std::size_t MaxDefinitionName = 20;
// Controller ticks per second of the record timestamps.
constexpr double TicksPerSecond = 2000.0;

using Record = std::array<std::uint8_t, RecordSize>;
using Header = std::array<std::uint8_t, HeaderSize>;

// The header a logger writes: magic, fixed bytes, the definition file name (at most 20
// characters, zero-terminated), zeros.
Header makeHeader(std::string_view definitionFileName);

bool hasMagic(const std::uint8_t* header, std::size_t size);

// Records in a file of `fileSize` bytes; a partial record at the end does not count.
std::uint64_t recordCount(std::uint64_t fileSize);

// Timestamp of a record: unsigned 32-bit at offset 0.
std::uint32_t timestampOf(const std::uint8_t* record);

// Seconds from `base` to `timestamp`, across the 32-bit wrap.
double elapsedSeconds(std::uint32_t base, std::uint32_t timestamp);

// Name of a live log: the calibration title cut at its last "." plus the local time as
// "_%b%d,%Y_%H.%M.%S.log" with English month names.
std::string liveLogName(std::string_view calibrationTitle, const std::tm& localTime);

// Default name of a CSV export: ".LOG" (any case) and what follows become ".CSV".
std::string csvExportName(std::string_view logPath);

// Default name of a log copy: "_cOPY_<n>.LOG", or "_eDIT_<n>.LOG" for filtered data,
// counting up when the path already carries the marker.
std::string logCopyName(std::string_view logPath, bool filteredCopy);

} // namespace LogFormat
