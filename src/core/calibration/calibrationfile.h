#pragma once

#include "calibration/calibrationlimits.h"
#include "calibration/displaystate.h"
#include "calibration/identificationrecord.h"
#include "calibration/traceattributes.h"
#include "definition/applicationidentity.h"
#include "definition/tablestore.h"
#include "definition/variabletable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Calibration files (.gdc): "GDC03" is written; "GDC03" and "GDC02" are read; a first line
// "GDC01" in double quotes is a file of the former program, handed to the old import.

// Sizes and limits of calibration files.
inline constexpr int Gdc03Tables = 100;
inline constexpr int Gdc02Tables = 50;
// A GDC03 file holds the whole table store and a conversion table for each trace.
static_assert(Gdc03Tables == MaxTables && Gdc03Tables == MaxTraces);
inline constexpr std::size_t Gdc02DisplayRecord2Bytes = 136;
inline constexpr std::size_t LayoutBlockBytes = 84;
inline constexpr std::size_t LayoutReservedBytes = 12;
inline constexpr std::size_t IdentityStringCount = 15;
// Longest first line looked at for the version; anything longer is no known header.
inline constexpr std::size_t MaxHeaderLine = 64;
// Largest file that is opened: a calibration holds at most 4096 short rows and a definition
// text well under 1 MiB, so anything much larger is not a calibration.
inline constexpr std::size_t MaxCalibrationFileBytes = 64u * 1024u * 1024u;
// Largest calibration image built or read back ($TotalBlockSize of a real controller table is
// a few kilobytes).
inline constexpr std::size_t MaxImageBytes = 1024u * 1024u;

// What the first line of a file announces.
enum class CalibrationFormat { Unknown, Old, Gdc02, Gdc03 };
CalibrationFormat CalibrationFormatOf(std::string_view firstLine);

// Everything a GDC02 or GDC03 file holds, read in full before any of it reaches a document.
struct CalibrationFileContent {
    CalibrationFormat format = CalibrationFormat::Gdc03;
    ApplicationIdentity identity;
    IdentificationRecord::Bytes identification{};
    std::vector<TableStore::Table> tables; // 100, or 50 for GDC02
    std::string optionValues;
    std::string reservedText;
    std::array<std::uint8_t, DisplayRecord1Bytes> displayRecord1{};
    std::vector<std::uint8_t> displayRecord2;                     // 188 bytes, or 136 for GDC02
    std::vector<std::array<ConvPair, ConvTablePairs>> convTables; // one per table
    BlockLayout layout;
    std::string definitionText;
    std::array<std::uint8_t, ReservedBlockBytes> reservedBlock{};
    std::vector<VariableEntry> rows;
    // The formula counts the file gives; the lists keep at most MaxFormulas.
    std::uint32_t storeCount = 0;
    std::uint32_t loadCount = 0;
    std::vector<std::string> storeFormulas;
    std::vector<std::string> loadFormulas;
};

// Why a file could not be read.
enum class CalibrationReadError {
    None,
    Truncated,        // ends early, or a length runs past its end
    TooManyVariables, // more rows than the variable table has
    Mismatched        // bytes follow the last formula: the parts do not fit the header's version
};

// Reads the part of a GDC02 or GDC03 file after its header line; the parts must take up the
// whole of it.
CalibrationReadError ReadCalibrationContent(std::string_view body, CalibrationFormat format,
                                            CalibrationFileContent& content);

// The parts of a calibration that a GDC03 file holds, as their owners keep them.
struct CalibrationParts {
    const ApplicationIdentity& identity;
    const IdentificationRecord& identification;
    const TableStore& tables;
    const std::string& optionValues;
    const std::string& reservedText;
    const DisplayState& display;
    const TraceAttributeSet& traces;
    const VariableTable& variables;
    const std::string& definitionText;
    const std::array<std::uint8_t, ReservedBlockBytes>& reservedBlock;
};

// The GDC03 file of the parts, header line included, byte for byte.
std::string WriteCalibrationContent(const CalibrationParts& parts);

// The first line of a file's bytes (line end removed) and what follows it. Only the first
// MaxHeaderLine + 1 bytes are searched: a longer first line is no known header.
void SplitCalibrationHeader(std::string_view bytes, std::string_view& line, std::string_view& body);

// Reads a whole regular file of at most `maxBytes`. False when it cannot be opened or read,
// with `tooLarge` set when it holds more and `*notRegular` (when given) set when it is no
// regular file (which is not opened).
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                   bool& tooLarge, bool* notRegular = nullptr);

// The texts of the messages of this module.
namespace CalibrationFileText {
inline constexpr const char* InvalidHeader =
    "This file is not recognized as a valid calibration file. Please try to load a different "
    "file.";
inline constexpr const char* InvalidHeaderCaption = "Invalid Calibration File Format:";
inline constexpr const char* OldFormat =
    "You have just loaded a data file from the old Ardentor XCU application program. It is "
    "highly recommended that you select \"Save As\" from the file menu and save it under a new "
    "file name before making any changes. If this file is saved without changing the file "
    "name, then the original file format will be lost and you will no longer be able to open "
    "this file in the old application (if needed).";
inline constexpr const char* OldFormatCaption = "Old File Format Detected";
inline constexpr const char* OldFileEndedEarly =
    "This old calibration file ends before all of its settings were read. The settings read up "
    "to that point were imported; please check every setting before using this calibration.";
inline constexpr const char* TooManyStoreFormulas =
    "Too many store formulas (%d) for array size, truncating to maximum number.";
inline constexpr const char* TooManyStoreFormulasCaption = "Store formula array size exceeded";
inline constexpr const char* TooManyLoadFormulas =
    "Too many load formulas (%d) for array size, truncating to maximum number.";
inline constexpr const char* TooManyLoadFormulasCaption = "Load formula array size exceeded";
inline constexpr const char* ErrorCaption = "Calibration File Error";
inline constexpr const char* Damaged =
    "This calibration file is damaged or incomplete and could not be loaded.";
inline constexpr const char* TooManyVariables =
    "This calibration file holds more variables than the program can keep (4096) and could not "
    "be loaded.";
inline constexpr const char* CannotOpen = "The calibration file could not be opened.";
inline constexpr const char* NotRegular =
    "This is not a regular file (a pipe, device or directory) and could not be loaded as a "
    "calibration.";
inline constexpr const char* TooLarge =
    "This file is too large to be a calibration file and could not be loaded.";
inline constexpr const char* CannotSave =
    "The calibration could not be saved. The file on disk was left unchanged.";
// Heads the one box that lists the errors and warnings of one load.
inline constexpr const char* LoadMessagesCaption = "Messages While Loading the Calibration";
} // namespace CalibrationFileText
