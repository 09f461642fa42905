#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class UserChoices;

// Names the definition file of a calibration image read back from a controller, from the
// signatures in TransReadback.sig of the product directory. A signature line is
// "@offset:value:mask ... = result"; the first line whose bytes all match decides. The result
// is a definition file name, empty (keep the current definition) or "*" followed by choice
// lines "*file name*display text", from which the user picks one of similar transmission
// types.
class CTransReadbackDecoder {
public:
    static constexpr const char* SignatureFileName = "TransReadback.sig";
    static constexpr const char* Caption = "Select Current Transmission Type";
    static constexpr const char* PromptText =
        "The calibration that was just read from this controller is for one of these similar "
        "transmission types.\n\nPlease select the correct type for this transmission from the "
        "list below, then click \"OK\".";
    static constexpr std::size_t MaxLineLength = 399;
    static constexpr std::size_t MaxNameLength = 200;
    static constexpr std::size_t MaxChoices = 10;

    struct Choice {
        std::string fileName;
        std::string displayText;
    };

    // One "@offset:value:mask" item of a signature; the mask is all bits when it is missing.
    struct SignatureItem {
        std::int32_t offset = 0;
        std::int32_t value = 0;
        std::int32_t mask = -1;
    };

    // What a line after a "*" result is to the choice list.
    enum class ChoiceLine {
        Blank,  // skipped
        Choice, // "*file name*display text"
        End     // ends the list
    };

    // How the last DecodeReadback ended.
    enum class Outcome {
        Named,        // a definition file was named
        NoSignatures, // the product directory has no signature file
        NoMatch,      // no signature line matches the image: its definition is not recognised
        KeepCurrent,  // the matching line names no definition (keep the current one)
        NotChosen,    // the user cancelled the choice among similar types, or none was listed
    };

    // `choices` asks the user to pick among similar types; null: such a list gives false.
    explicit CTransReadbackDecoder(UserChoices* choices) : choices_(choices) {}

    // True with `outputName` set (a plain file name, at most MaxNameLength characters) when a
    // signature line of "<productDirectory>/TransReadback.sig" matches `image` and names a
    // definition file (directly, or by the user's choice). False, without a message, for a
    // missing file, no matching line, an empty result or a cancelled choice; outcome() tells
    // which.
    bool DecodeReadback(const std::string& productDirectory, std::string& outputName,
                        std::span<const std::uint8_t> image);

    // The same on the text of a signature file, read from `file` (left open).
    bool DecodeSignatures(std::FILE* file, std::string& outputName,
                          std::span<const std::uint8_t> image);

    // Whether every "@offset:value:mask" item of `signature` matches `image`: the bits of
    // `mask` (all bits when it is missing) equal those of `value`. An offset outside the image
    // fails; an item without mask ends the list; fewer than two numbers do not match.
    static bool MatchSignature(std::string_view signature, std::span<const std::uint8_t> image);

    // The items of `signature` as MatchSignature reads them. False when it matches no image
    // whatever its bytes: no item, an item of fewer than two numbers or with text after it,
    // a negative offset.
    static bool ParseSignature(std::string_view signature, std::vector<SignatureItem>& items);

    // The pieces of a signature file as the decoder reads them.
    // One line: at most MaxLineLength characters, the line break included when it fits (a
    // longer line comes in pieces), up to a NUL. False at the end of the file.
    static bool ReadLine(std::FILE* file, std::string& line);
    // A signature line: the text before its first "=" and the trimmed text after it. False
    // for a line that is none (shorter than 2 characters or without "=").
    static bool SplitSignatureLine(std::string_view line, std::string_view& signature,
                                   std::string_view& result);
    // A line after a "*" result, with its choice when it is one.
    static ChoiceLine ReadChoiceLine(std::string_view line, Choice& choice);

    // The choice list of the last DecodeReadback that offered one.
    const std::vector<Choice>& choices() const { return list_; }
    Outcome outcome() const { return outcome_; }

private:
    bool decode(std::FILE* file, std::string& outputName, std::span<const std::uint8_t> image);

    UserChoices* choices_;
    Outcome outcome_ = Outcome::NoSignatures;
    std::vector<Choice> list_;
};
