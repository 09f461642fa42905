// Reads arbitrary bytes as an RTF help file, once with the normal limits and once with tiny
// ones, and checks what the reader returns: every picture a run names exists, list levels and
// picture sizes stay in range, and a DIB picture converts to a BMP file no larger than itself
// plus the file header.
#include "rtf/rtfreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

void checkParagraph(const rtf::Document& doc, const rtf::Paragraph& p) {
    check(p.listLevel >= 0 && p.listLevel <= 8);
    for (const rtf::Run& run : p.runs) {
        check(run.format.halfPoints >= 1 && run.format.halfPoints <= 1000);
        check(run.format.font < static_cast<int>(doc.fonts.size()));
        if (run.picture >= 0)
            check(static_cast<std::size_t>(run.picture) < doc.pictures.size());
    }
}

void checkDocument(const rtf::Document& doc, std::size_t inputSize) {
    for (const rtf::Block& block : doc.blocks) {
        if (const auto* p = std::get_if<rtf::Paragraph>(&block)) {
            checkParagraph(doc, *p);
            continue;
        }
        for (const rtf::Row& row : std::get<rtf::Table>(block).rows)
            for (const rtf::Cell& cell : row.cells)
                for (const rtf::Paragraph& p : cell.paragraphs)
                    checkParagraph(doc, p);
    }
    for (const rtf::Picture& picture : doc.pictures) {
        check(picture.data.size() <= inputSize);
        const rtf::PixelSize size = rtf::DisplaySize(picture, {picture.width, picture.height});
        check(size.width >= 1 && size.width <= rtf::MaxPictureSide);
        check(size.height >= 1 && size.height <= rtf::MaxPictureSide);
        if (picture.kind == rtf::PictureKind::Dib) {
            const std::vector<std::uint8_t> bmp = rtf::DibToBmp(picture.data);
            check(bmp.empty() || bmp.size() == picture.data.size() + 14);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkDocument(rtf::Read(input), size);

    rtf::Limits tiny;
    tiny.maxInputBytes = 2048;
    tiny.maxDepth = 8;
    tiny.maxElements = 64;
    tiny.maxTableRows = 4;
    tiny.maxPictureBytes = 16;
    tiny.maxTableEntries = 4;
    tiny.maxCellsPerRow = 2;
    const rtf::Document small = rtf::Read(input, tiny);
    checkDocument(small, size);
    check(small.pictures.size() <= tiny.maxElements);
    return 0;
}
