// The readback decoder fed with arbitrary signature files and images: the first byte gives
// the image length, the image follows, the rest is the signature file. Every answer of the
// choice is taken in turn; a named file must be a plain name of at most 200 characters.
#include "base/userchoices.h"
#include "transfer/transreadbackdecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

struct Picker : UserChoices {
    int answer = 0;
    int SelectTable(std::uint16_t, bool) override { return TableChoiceCancel; }
    int ChooseTransmissionType(const std::vector<std::string>& texts) override {
        if (texts.empty() || texts.size() > CTransReadbackDecoder::MaxChoices)
            std::abort();
        return answer;
    }
    bool SaveModified(const std::string&) override { return true; }
    bool WriteWithoutTransmissionType() override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t imageSize = std::min<std::size_t>(data[0], size - 1);
    const std::span<const std::uint8_t> image(data + 1, imageSize);
    const std::size_t textSize = size - 1 - imageSize;
    std::vector<char> text(data + 1 + imageSize, data + size);
    for (int answer : {0, 1, 9, -1}) {
        std::FILE* file = textSize == 0 ? std::tmpfile() : fmemopen(text.data(), textSize, "r");
        if (file == nullptr)
            return 0;
        Picker picker;
        picker.answer = answer;
        CTransReadbackDecoder decoder(&picker);
        std::string name;
        if (decoder.DecodeSignatures(file, name, image) &&
            (name.empty() || name.size() > CTransReadbackDecoder::MaxNameLength ||
             name.find('/') != std::string::npos || name.find('\\') != std::string::npos))
            std::abort();
        std::fclose(file);
    }
    return 0;
}
