// Embedded pictures: their data as the reader collects it, and their shown size.

#include "rtf/rtfdocument.h"
#include "rtf/rtfparser.h"

#include <algorithm>
#include <cstdint>

namespace rtf {

namespace {

// The unit all sizes below pass through: 1440 twips to the inch divided by 96 pixels.
constexpr std::int64_t TwipsPerPixel = 15; // at 96 dpi
constexpr std::int64_t UnknownSideTwips = 32 * TwipsPerPixel;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isMetafile(PictureKind kind) {
    return kind == PictureKind::WindowsMetafile || kind == PictureKind::EnhancedMetafile;
}

// One side in twips: the goal, else the extent (0.01 mm for metafiles, else pixels), else
// the decoded image's pixels.
std::int64_t sideTwips(std::int32_t goal, std::int32_t extent, int natural, bool metafile) {
    // Only positive values count, so a zero or negative goal falls through to the extent and then
    // to the decoded size. A metafile extent of 2540 gives 2540 * 1440 / 2540 = 1440 twips; a
    // bitmap extent of 100 pixels gives 1500.
    if (goal > 0)
        return goal;
    if (extent > 0)
        return metafile ? std::int64_t{extent} * 1440 / 2540 : extent * TwipsPerPixel;
    if (natural > 0)
        return natural * TwipsPerPixel;
    return UnknownSideTwips;
}

// Applies the scale in percent and rounds to the nearest pixel, with 1 as the least result. A
// scale of zero or less counts as 100, and one above 10000 is capped. For 1440 twips at 50
// percent: 720, plus 7 for rounding, divided by 15 gives 48 pixels.
std::int64_t scaledPixels(std::int64_t twips, std::int32_t scale) {
    const std::int64_t percent = scale > 0 ? std::min<std::int32_t>(scale, 10000) : 100;
    return std::max<std::int64_t>(1, (twips * percent / 100 + TwipsPerPixel / 2) / TwipsPerPixel);
}

// The casts come before the shifts because a byte promotes to signed int, where a shift by 24 can
// reach the sign bit. The caller must have checked that at + 3 lies inside the vector.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void putLe32(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

PixelSize DisplaySize(const Picture& picture, PixelSize natural) {
    const bool metafile = isMetafile(picture.kind);
    std::int64_t w = scaledPixels(
        sideTwips(picture.goalWidth, picture.width, natural.width, metafile), picture.scaleX);
    std::int64_t h = scaledPixels(
        sideTwips(picture.goalHeight, picture.height, natural.height, metafile), picture.scaleY);
    // Both sides are divided by the same longest value, which keeps the proportions; the lower
    // bound of 1 stops a very thin picture from losing a side.
    const std::int64_t longest = std::max(w, h);
    if (longest > MaxPictureSide) {
        w = std::max<std::int64_t>(1, w * MaxPictureSide / longest);
        h = std::max<std::int64_t>(1, h * MaxPictureSide / longest);
    }
    return {static_cast<int>(w), static_cast<int>(h)};
}

// Puts a BMP file header in front of a bare DIB. The work lies in finding the pixel offset, which
// depends on the header, the masks and the palette. Data that is too short or does not fit its own
// header gives an empty vector.
std::vector<std::uint8_t> DibToBmp(const std::vector<std::uint8_t>& dib) {
    constexpr std::uint64_t FileHeader = 14;
    if (dib.size() < 12)
        return {};
    const std::uint64_t headerSize = le32(dib, 0);
    std::uint64_t entries = 0;
    std::uint64_t entrySize = 4;
    std::uint64_t masks = 0;
    if (headerSize == 12) { // core header
        const unsigned bits = le16(dib, 10);
        entries = bits <= 8 ? std::uint64_t{1} << bits : 0;
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= dib.size()) {
        // The size test above guarantees 40 bytes, enough for the reads here, which end at offset
        // 35.
        const unsigned bits = le16(dib, 14);
        const std::uint32_t compression = le32(dib, 16);
        const std::uint64_t used = le32(dib, 32);
        // A count of zero means the full palette of the bit depth: 8 bits give 256 entries of 4
        // bytes, so the offset becomes 14 + 40 + 1024 = 1078.
        entries = used != 0 ? used : (bits <= 8 ? std::uint64_t{1} << bits : 0);
        // Only the 40-byte header has its masks behind it; larger headers contain them, so nothing
        // is added there.
        if (headerSize == 40 && compression == 3) // bit fields
            masks = 12;
        else if (headerSize == 40 && compression == 6) // alpha bit fields
            masks = 16;
    } else {
        return {};
    }
    // The sum is 64 bits wide, so a huge palette count cannot wrap around and slip under the check
    // below.
    const std::uint64_t offset = FileHeader + headerSize + masks + entries * entrySize;
    if (offset > FileHeader + dib.size())
        return {};
    std::vector<std::uint8_t> bmp{'B', 'M'};
    putLe32(bmp, FileHeader + dib.size());
    putLe32(bmp, 0);
    putLe32(bmp, offset);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    return bmp;
}

void Parser::startPicture() {
    picture_ = Picture{};
    pictureOpen_ = true;
    pendingNibble_ = -1;
    setDestination(Destination::Picture);
}

void Parser::pictureHex(std::string_view bytes) {
    // Characters that are not hex digits are skipped without disturbing a half-read pair.
    for (char c : bytes) {
        const int v = hexValue(c);
        if (v >= 0)
            pictureByte(static_cast<std::uint8_t>(v));
    }
}

// Joins two hex digits into one byte, the first being the high half. The waiting digit lives in a
// member because a pair may be split over two Text tokens, which end at line breaks. Past the size
// limit pairs are still consumed but only clear the complete flag.
void Parser::pictureByte(std::uint8_t nibble) {
    if (pendingNibble_ < 0) {
        pendingNibble_ = nibble;
        return;
    }
    if (picture_.data.size() < limits_.maxPictureBytes)
        picture_.data.push_back(static_cast<std::uint8_t>(pendingNibble_ << 4 | nibble));
    else
        picture_.complete = false;
    pendingNibble_ = -1;
}

void Parser::pictureBinary(const Token& token) {
    const std::string_view bytes = token.word;
    // The inner minimum keeps the unsigned subtraction from going below zero.
    const std::size_t room =
        limits_.maxPictureBytes - std::min(limits_.maxPictureBytes, picture_.data.size());
    const std::size_t taken = std::min(room, bytes.size());
    picture_.data.insert(picture_.data.end(), bytes.begin(), bytes.begin() + taken);
    // The picture is incomplete when the limit cut the data, or when \binN announced more bytes
    // than the input had left, which shows as a parameter larger than the word.
    if (taken < bytes.size() ||
        static_cast<std::size_t>(std::max(0, token.parameter)) > bytes.size())
        picture_.complete = false;
}

void Parser::endPicture() {
    pictureOpen_ = false;
    if (pendingNibble_ >= 0)
        picture_.complete = false; // an odd number of hex digits
    pendingNibble_ = -1;
    appendPicture();
}

} // namespace rtf
