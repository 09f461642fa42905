#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The diagnostic report's fixed description of the six-speed controller's memory: where the
// operating state and the adaptive-learning blocks lie, and how they are shown as a text file
// and an HTML file.
namespace ReportLayout {

inline constexpr int OperatingStateAddress = 0; // RAM
inline constexpr int OperatingStateBytes = 0x2800;
inline constexpr int DynamicLearnAddress = 0x18000; // flash: learning histories
inline constexpr int DynamicLearnBytes = 0x8000;
inline constexpr int InitialLearnAddress = 0x29000;    // flash: initial learn values
inline constexpr int OneTimeAdaptiveAddress = 0x28000; // flash: one-time adaptive data
inline constexpr int LearnBlockBytes = 128;

inline constexpr int LoadColumns = 15;      // 0, 5, .. 50, 60, 70, 80, 90+ % load
inline constexpr int HistoryRecords = 1024; // 16-bit records per learned table
inline constexpr int HistoryTableBytes = 2048;
inline constexpr int CurrentValuesOffset = 0x1D40; // 30 bytes per table: apply, then release

// A line saying that a region could not be read; its bytes are then shown as "--".
inline constexpr const char* OperatingStateFailedText =
    "Read failed: the controller operating state could not be read.";
inline constexpr const char* DynamicLearnFailedText =
    "Read failed: the dynamic learn data could not be read.";
inline constexpr const char* InitialLearnFailedText =
    "Read failed: the initial learn data could not be read.";
inline constexpr const char* OneTimeAdaptiveFailedText =
    "Read failed: the one-time adaptive data could not be read.";

} // namespace ReportLayout

// One memory region read for the report. `ok` is false when its read did not complete: its
// bytes are then unknown and never shown.
struct ReportRegion {
    explicit ReportRegion(std::size_t size) : bytes(size, 0) {}

    std::uint8_t byte(int offset) const;
    // The little-endian word at `offset`; 0 outside the region.
    std::uint16_t word(int offset) const;

    std::vector<std::uint8_t> bytes;
    bool ok = false;
};

// Everything the report reads from the controller.
struct ReportMemory {
    ReportRegion operatingState{ReportLayout::OperatingStateBytes};
    ReportRegion dynamicLearn{ReportLayout::DynamicLearnBytes};
    ReportRegion initialLearn{ReportLayout::LearnBlockBytes};
    ReportRegion oneTimeAdaptive{ReportLayout::LearnBlockBytes};
};

struct ReportTexts {
    std::string text;
    std::string html;
};

// The whole report: the sections of both files (title with `runTime`, solenoid check, adaptive
// learning introduction, initial learn values, the learned tables), then, in the text file
// only, `variableListing`, an empty line and the hexadecimal dumps of the four regions.
ReportTexts FormatDiagnosticReport(const ReportMemory& memory, std::string_view runTime,
                                   std::string_view variableListing);

// One learned table t (0..11) in direction d (0 apply, 1 release): its current values (from
// the operating state) and its learning history (from the dynamic learn block), newest record
// of each load column first.
void WriteLearnedTable(std::string& text, std::string& html, const ReportRegion& dynamicLearn,
                       const ReportRegion& operatingState, int t, int d, std::string_view name);

// A hexadecimal dump: `title`, the column header, then 16 bytes per row labelled with the
// row's offset within the region ("--" for each byte of a region that was not read).
std::string HexDump(std::string_view title, const ReportRegion& region,
                    std::string_view failedText);
