#include "transfer/transreadbackdecoder.h"

#include "base/apppaths.h"
#include "base/inputfile.h"
#include "base/scannumber.h"
#include "base/userchoices.h"

#include <cstdio>
#include <memory>

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && scan::isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && scan::isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// "@%i:%i:%i %n" at the start of `text`: the numbers converted (0 to 3) and, when all three
// were read, the characters consumed including the blanks after the item.
int scanItem(std::string_view text, std::int32_t numbers[3], std::size_t& consumed) {
    // Stays 0 unless all three numbers were read, which is how ParseSignature recognises an item
    // without a mask. For "@16:5:15 @" it becomes 9: eight characters and the blank.
    consumed = 0;
    std::size_t i = 0;
    if (text.empty() || text[0] != '@')
        return 0;
    ++i;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (i >= text.size() || text[i] != ':')
                return k;
            ++i;
        }
        std::size_t used = 0;
        if (scan::scanInt(text.substr(i), numbers[k], &used) != 1)
            return k;
        i += used;
    }
    while (i < text.size() && scan::isSpace(text[i]))
        ++i;
    consumed = i;
    return 3;
}

// A definition file name from the signature file: at most MaxNameLength characters and no
// directory part, so that it can only name a file of the product directory.
bool plainFileName(std::string_view text, std::string& name) {
    // The cut to the maximum length comes before the directory part is dropped. The output is
    // overwritten even when the name is then refused.
    name = AppPaths::baseName(std::string(text.substr(0, CTransReadbackDecoder::MaxNameLength)));
    return !name.empty() && name != "." && name != "..";
}

} // namespace

bool CTransReadbackDecoder::ParseSignature(std::string_view signature,
                                           std::vector<SignatureItem>& items) {
    items.clear();
    // The blank keeps an empty signature from matching: it is read as an item that fails.
    const std::string text = std::string(signature) + " ";
    std::string_view rest = text;
    while (!rest.empty()) {
        // The mask defaults to -1, all bits set, so an item that gives only offset and value
        // compares the whole byte.
        std::int32_t numbers[3] = {0, 0, -1};
        std::size_t consumed = 0;
        if (scanItem(rest, numbers, consumed) < 2 || numbers[0] < 0)
            return false;
        items.push_back({numbers[0], numbers[1], numbers[2]});
        if (consumed == 0)
            break; // an item without mask ends the list
        rest.remove_prefix(consumed);
    }
    return true;
}

bool CTransReadbackDecoder::MatchSignature(std::string_view signature,
                                           std::span<const std::uint8_t> image) {
    std::vector<SignatureItem> items;
    if (!ParseSignature(signature, items))
        return false;
    bool match = true;
    for (const SignatureItem& item : items) {
        // ParseSignature has refused negative offsets, so the cast cannot wrap; an offset past the
        // end of the image fails the whole signature.
        if (static_cast<std::size_t>(item.offset) >= image.size())
            return false;
        const unsigned byte = image[static_cast<std::size_t>(item.offset)];
        const auto value = static_cast<unsigned>(item.value);
        const auto mask = static_cast<unsigned>(item.mask);
        // Puts the masked bits of the value into the byte and expects no change. With byte 0x5A
        // and mask 0xF0, value 0x50 gives 0x5A and matches, while 0x60 gives 0x6A and does not.
        if ((((byte & ~mask) | (mask & value)) & 0xFFu) != byte)
            match = false;
    }
    return match;
}

bool CTransReadbackDecoder::ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    int c = 0;
    while (line.size() < MaxLineLength && (c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    // Tested before the cut at a NUL, so a line that starts with NUL comes back empty but does not
    // look like the end of the file.
    if (line.empty())
        return false;
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos)
        line.resize(nul);
    return true;
}

bool CTransReadbackDecoder::SplitSignatureLine(std::string_view line, std::string_view& signature,
                                               std::string_view& result) {
    const std::size_t equals = line.find('=');
    if (line.size() < 2 || equals == std::string_view::npos)
        return false;
    signature = line.substr(0, equals);
    result = trim(line.substr(equals + 1));
    return true;
}

CTransReadbackDecoder::ChoiceLine CTransReadbackDecoder::ReadChoiceLine(std::string_view line,
                                                                        Choice& choice) {
    std::string_view text = trim(line);
    if (text.empty())
        return ChoiceLine::Blank;
    if (text.front() != '*')
        return ChoiceLine::End;
    text.remove_prefix(1);
    const std::size_t star = text.find('*');
    // A missing second star, or one directly after the first, ends the list. "*Type A*a.x" gives
    // "Type A" and "a.x"; "* *a.x" is still a choice, with an empty text.
    if (star == std::string_view::npos || star < 1)
        return ChoiceLine::End;
    choice = {std::string(trim(text.substr(0, star))), std::string(trim(text.substr(star + 1)))};
    return ChoiceLine::Choice;
}

bool CTransReadbackDecoder::DecodeReadback(const std::string& productDirectory,
                                           std::string& outputName,
                                           std::span<const std::uint8_t> image) {
    const std::string path = productDirectory + "/" + SignatureFileName;
    const InputFile::FilePtr file = InputFile::fopenRegular(path);
    list_.clear();
    outcome_ = Outcome::NoSignatures;
    if (!file)
        return false;
    return DecodeSignatures(file.get(), outputName, image);
}

bool CTransReadbackDecoder::DecodeSignatures(std::FILE* file, std::string& outputName,
                                             std::span<const std::uint8_t> image) {
    const bool named = decode(file, outputName, image);
    if (named)
        outcome_ = Outcome::Named;
    return named;
}

bool CTransReadbackDecoder::decode(std::FILE* file, std::string& outputName,
                                   std::span<const std::uint8_t> image) {
    list_.clear();
    outcome_ = Outcome::NoMatch;
    std::string line;
    std::string_view result;
    bool matched = false;
    while (!matched && ReadLine(file, line)) {
        std::string_view signature;
        if (SplitSignatureLine(line, signature, result) && MatchSignature(signature, image))
            matched = true;
    }
    if (!matched)
        return false;
    outcome_ = Outcome::KeepCurrent;
    if (result.empty())
        return false;
    if (result.front() != '*')
        return plainFileName(result, outputName);
    outcome_ = Outcome::NotChosen;

    std::string choiceLine;
    Choice choice;
    while (list_.size() < MaxChoices && ReadLine(file, choiceLine)) {
        const ChoiceLine kind = ReadChoiceLine(choiceLine, choice);
        if (kind == ChoiceLine::End)
            break;
        if (kind == ChoiceLine::Choice)
            list_.push_back(choice);
    }

    // Only choices with a display text are listed; the answer is mapped back to its choice.
    std::vector<std::string> shown;
    std::vector<std::size_t> shownIndex;
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (!list_[i].displayText.empty()) {
            shown.push_back(list_[i].displayText);
            shownIndex.push_back(i);
        }
    if (shown.empty() || choices_ == nullptr)
        return false;
    const int picked = choices_->ChooseTransmissionType(shown);
    if (picked < 0 || static_cast<std::size_t>(picked) >= shown.size())
        return false;
    return plainFileName(list_[shownIndex[static_cast<std::size_t>(picked)]].fileName, outputName);
}
