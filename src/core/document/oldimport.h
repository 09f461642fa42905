#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CGDXDoc;

// Calibrations of the former program: text files with one value per line in a fixed order,
// mapped onto the variables of a current definition chosen through OldTypetoDef.map.

// The map of old transmission types to definition files, in the application directory.
inline constexpr const char* OldTypeMapName = "OldTypetoDef.map";
// Map lines are read in pieces of at most this many characters.
inline constexpr std::size_t MaxMapLine = 399;
// Lines of an old calibration are cut to this many characters (the rest is skipped); the
// joined comment keeps at most MaxOldComment characters.
inline constexpr std::size_t MaxOldLine = 1024;
inline constexpr std::size_t MaxOldComment = 16384;

// Looks the old transmission type up in the map file: the first line that begins with the
// type (compared case-insensitively over the type's length) and holds "=" gives the text
// after its first "=", trimmed and cut to its file name part. True whenever the map could be
// opened; `definitionName` stays empty when no line matches (an empty type matches none).
bool LookupOldType(const std::string& mapPath, std::string_view typeName,
                   std::string& definitionName);

// Imports an old calibration from its text after the first line: resets the document, loads
// the definition the map names from the product directory and fills the variables it
// declares (strings, ratios, integers, option bits, tables). Unresolved targets get the
// resolver's message and are skipped. False when the text ended before the last value, or
// its first comment line is empty: the import then stops there, keeping what was read.
bool ImportOldCalibration(CGDXDoc& doc, std::string_view text);
