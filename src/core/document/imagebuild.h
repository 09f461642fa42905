#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CGDXDoc;

// The calibration image as a transfer to or from the controller builds and reads it.

// The byte an image buffer is filled with before a pass: 0xFF for NVM types above 1 (flash
// that reads erased as 0xFF), 0x00 otherwise.
std::uint8_t ImageFillByte(std::uint16_t nvmType);

enum class ImageResult {
    Done,
    BadSize,        // $TotalBlockSize is not 1..MaxImageBytes, or the image has another size
    PassFailed,     // the store or load pass refused the layout
    ChecksumOutside // CalChecksum32 leaves no room for its 4 bytes in the image
};

// The image a write sends: $TotalBlockSize bytes of the fill byte, the store pass, and for a
// flash controller (NVM type 1 and above) the image checksum stored in the place of an
// integer variable "CalChecksum32" when the definition declares one.
ImageResult BuildStoreImage(CGDXDoc& doc, std::vector<std::uint8_t>& image);

// Reads an image of exactly $TotalBlockSize bytes into the document (load pass) and marks the
// document modified.
ImageResult LoadStoreImage(CGDXDoc& doc, std::span<std::uint8_t> image);
