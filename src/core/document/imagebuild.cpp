/*
 * Converts between the document's variables and the controller's byte image, with TransferImage
 * doing the work in both directions. The layout's total block size is checked first, so a bad size
 * leaves both image and document untouched.
 */
#include "document/imagebuild.h"

#include "calibration/calibrationfile.h"
#include "document/gdxdoc.h"

namespace {

bool validImageSize(std::int32_t size) {
    return size > 0 && static_cast<std::size_t>(size) <= MaxImageBytes;
}

} // namespace

std::uint8_t ImageFillByte(std::uint16_t nvmType) {
    return nvmType > 1 ? 0xFF : 0x00;
}

ImageResult BuildStoreImage(CGDXDoc& doc, std::vector<std::uint8_t>& image) {
    const BlockLayout& layout = doc.variables().layout();
    if (!validImageSize(layout.totalBlockSize))
        return ImageResult::BadSize;
    image.assign(static_cast<std::size_t>(layout.totalBlockSize),
                 ImageFillByte(layout.nvmTypeCode()));
    if (!doc.TransferImage(image, ImageStore))
        return ImageResult::PassFailed;
    // The checksum follows the store pass because it is computed over the bytes that pass has
    // written.
    if (layout.nvmTypeCode() >= 1 && doc.CalChecksum32(image) == CalChecksumResult::OutsideImage)
        return ImageResult::ChecksumOutside;
    return ImageResult::Done;
}

ImageResult LoadStoreImage(CGDXDoc& doc, std::span<std::uint8_t> image) {
    const std::int32_t size = doc.variables().layout().totalBlockSize;
    if (!validImageSize(size) || image.size() != static_cast<std::size_t>(size))
        return ImageResult::BadSize;
    const bool passed = doc.TransferImage(image, ImageLoad);
    // Set even when the pass was refused, since variables may have been loaded before it stopped.
    doc.SetModifiedFlag(true);
    return passed ? ImageResult::Done : ImageResult::PassFailed;
}
