#pragma once

#include "rtf/rtfdocument.h"

#include <cstddef>
#include <string_view>

namespace rtf {

// Bounds on what one file may make the reader hold. Past one of them the reader stops and
// returns what it has read (Document::complete false), except that deeper groups and larger
// pictures are only left out.
struct Limits {
    std::size_t maxInputBytes = std::size_t{64} << 20;
    std::size_t maxDepth = 256; // nested groups kept; deeper ones are skipped
    // Paragraphs, runs, pictures, cells and rows; help pages have a few hundred, and the
    // layout of a QTextDocument slows down a lot past some ten thousand.
    std::size_t maxElements = 50'000;
    std::size_t maxTableRows = 1000;                     // per table
    std::size_t maxPictureBytes = std::size_t{32} << 20; // per picture
    std::size_t maxTableEntries = 4096; // fonts, colours, lists and list overrides each
    std::size_t maxCellsPerRow = 64;    // further cells join the last one
};

// Reads an RTF file's bytes. Input that does not start with "{\rtf" is read as plain text,
// one paragraph per line. Never fails: a damaged file gives what could be read before the
// damage.
Document Read(std::string_view input, const Limits& limits = {});

} // namespace rtf
