// Readback decoding: signature matching and the choice among similar transmission types, on
// written signature files and on the delivered ones.
#include "support/scratchdir.h"
#include "support/scriptedchoices.h"
#include "transfer/transreadbackdecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> imageWith(std::size_t size,
                                    std::initializer_list<std::pair<int, int>> bytes) {
    std::vector<std::uint8_t> image(size, 0);
    for (const auto& [offset, value] : bytes)
        image[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
    return image;
}

struct MatchCase {
    const char* signature;
    std::vector<std::uint8_t> image;
    bool match;
};

TEST(TransReadback, MatchSignature) {
    const auto img = imageWith(16, {{10, 3}, {11, 0x41}, {8, 8}});
    const MatchCase cases[] = {
        {"@10:3:255 @11:0x40:0x40", img, true},
        {"@10:3:255 @11:0x40:0x40", imageWith(16, {{10, 3}, {11, 0x01}}), false},
        {"@10:3:0x0F", imageWith(16, {{10, 0xF3}}), true}, // only the masked bits count
        {"@0:0xAA:0", img, true},                          // mask 0 compares nothing
        {"@010:010:0xFF", img, true},                      // octal offset and value
        // An item without mask compares all bits and ends the list.
        {"@10:3 @11:0x80:0x80", img, true},
        {"@10:4 @11:0x40:0x40", img, false},
        // Offsets at or beyond the image, or negative, never match.
        {"@16:0:0", img, false},
        {"@-1:0:0", img, false},
        {"@10:3:255 @400:0:0", img, false},
        // Not an item list.
        {"", img, false},
        {"   ", img, false},
        {"@5", img, false},
        {"10:3:255", img, false},
        {"# comment", img, false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(CTransReadbackDecoder::MatchSignature(c.signature, c.image), c.match)
            << c.signature;
}

class DecodeTest : public ::testing::Test {
protected:
    // Writes TransReadback.sig and decodes `image` with it.
    bool decode(const std::string& sig, const std::vector<std::uint8_t>& image) {
        dir.write("TransReadback.sig", sig);
        CTransReadbackDecoder decoder(&choices);
        name.clear();
        const bool ok = decoder.DecodeReadback(dir.path(), name, image);
        listed = decoder.choices();
        outcome = decoder.outcome();
        return ok;
    }

    ScratchDir dir;
    ScriptedChoices choices;
    std::string name;
    std::vector<CTransReadbackDecoder::Choice> listed;
    CTransReadbackDecoder::Outcome outcome{};
};
using Outcome = CTransReadbackDecoder::Outcome;

TEST_F(DecodeTest, FirstMatchingLineNamesTheDefinition) {
    const auto image = imageWith(32, {{10, 3}, {11, 0x40}});
    const std::string sig = "# a comment = with an equals sign\n"
                            "@10:9:255 = Other.def\n"
                            "@10:3:255 @11:0x40:0x40 =   A.def  \n"
                            "@10:3:255 = B.def\n";
    ASSERT_TRUE(decode(sig, image));
    EXPECT_EQ(name, "A.def");
    EXPECT_EQ(outcome, Outcome::Named);
    EXPECT_TRUE(choices.typeQuestions.empty());

    // The caller warns only when no line matches: an empty result keeps the definition on
    // purpose, and without signatures there is nothing to recognise the image by.
    EXPECT_FALSE(decode("@10:3:255 =\n@10:3:255 = B.def\n", image)) << "an empty result decides";
    EXPECT_EQ(outcome, Outcome::KeepCurrent);
    EXPECT_FALSE(decode("@10:7:255 = A.def\n", image)) << "no line matches";
    EXPECT_EQ(outcome, Outcome::NoMatch);

    CTransReadbackDecoder decoder(&choices);
    ScratchDir empty;
    EXPECT_FALSE(decoder.DecodeReadback(empty.path(), name, image)) << "no signature file";
    EXPECT_EQ(decoder.outcome(), Outcome::NoSignatures);
}

TEST_F(DecodeTest, ChoiceListAsksTheUser) {
    const auto image = imageWith(8, {{0, 1}});
    const std::string sig = "@0:1:255 = *\n"
                            "*A.def*Type A\n"
                            "\n"
                            "   *B.def*  Type B  \n"
                            "not a choice line ends the list\n"
                            "*C.def*Type C\n";
    choices.typeAnswers = {1};
    ASSERT_TRUE(decode(sig, image));
    EXPECT_EQ(name, "B.def");
    ASSERT_EQ(choices.typeQuestions.size(), 1u);
    EXPECT_EQ(choices.typeQuestions[0], (std::vector<std::string>{"Type A", "Type B"}));

    choices.typeAnswers = {-1};
    EXPECT_FALSE(decode(sig, image)) << "cancelled";
    EXPECT_EQ(outcome, Outcome::NotChosen);

    // A choice without display text is not listed; the answer still names the right file.
    choices.typeAnswers = {1};
    ASSERT_TRUE(decode("@0:1:255 = *\n*A.def*\n*B.def*Type B\n*C.def*Type C\n", image));
    EXPECT_EQ(choices.typeQuestions.back(), (std::vector<std::string>{"Type B", "Type C"}));
    EXPECT_EQ(name, "C.def");

    // A choice line whose second '*' is missing or first ends the list.
    ASSERT_FALSE(decode("@0:1:255 = *\n**A.def\n*B.def*Type B\n", image));
    EXPECT_TRUE(listed.empty());
}

TEST_F(DecodeTest, AtMostTenChoices) {
    std::string sig = "@0:1:255 = *\n";
    for (int i = 1; i <= 12; ++i)
        sig += "*T" + std::to_string(i) + ".def*Type " + std::to_string(i) + "\n";
    choices.typeAnswers = {9};
    ASSERT_TRUE(decode(sig, imageWith(8, {{0, 1}})));
    EXPECT_EQ(choices.typeQuestions.back().size(), 10u);
    EXPECT_EQ(name, "T10.def");
}

TEST_F(DecodeTest, OutsideInputIsBounded) {
    const auto image = imageWith(8, {{0, 1}});
    // A name can only name a file of the product directory.
    ASSERT_TRUE(decode("@0:1:255 = ../../etc/evil.def\n", image));
    EXPECT_EQ(name, "evil.def");
    ASSERT_TRUE(decode("@0:1:255 = sub\\dir\\x.def\n", image));
    EXPECT_EQ(name, "x.def");
    EXPECT_FALSE(decode("@0:1:255 = ..\n", image));
    choices.typeAnswers = {0};
    ASSERT_TRUE(decode("@0:1:255 = *\n*/abs/a.def*A\n", image));
    EXPECT_EQ(name, "a.def");

    // Names are cut to 200 characters.
    ASSERT_TRUE(decode("@0:1:255 = " + std::string(300, 'n') + "\n", image));
    EXPECT_EQ(name, std::string(200, 'n'));

    // Lines are read in pieces of at most 399 characters: a signature pushed beyond that
    // by blanks is no longer one line with its result.
    EXPECT_FALSE(decode("@0:1:255" + std::string(400, ' ') + "= A.def\n", image));
    ASSERT_TRUE(decode("@0:1:255" + std::string(380, ' ') + "= A.def\n", image));

    // Bytes that are no text do no harm; a NUL ends a line's text.
    std::string junk = "@0:1:255 = *\n*A.def*Ju";
    junk += '\0';
    junk += "nk\n*\xff\x01*\xfe\n";
    choices.typeAnswers = {1};
    ASSERT_TRUE(decode(junk, image));
    EXPECT_EQ(choices.typeQuestions.back(), (std::vector<std::string>{"Ju", "\xfe"}));
    EXPECT_EQ(name, "\xff\x01");
}

struct DeliveredCase {
    const char* productDir;
    std::vector<std::uint8_t> image;
    int answer;           // scripted choice, -2: no question expected
    const char* expected; // nullptr: no definition named
};

TEST(TransReadbackDelivered, ProductSignatures) {
    const std::string appDir = TORQUILL_APP_DIR;
    std::vector<std::uint8_t> erased4(256, 0xFF);
    erased4[1] = 5;
    erased4[0x31] = 0xFE; // no 4L80E solenoid bit: the user chooses
    std::vector<std::uint8_t> erased4With80 = erased4;
    erased4With80[0x31] = 0x01;
    const DeliveredCase cases[] = {
        {"PID4/5", imageWith(256, {{0, 0x60}, {1, 5}}), -2, "4L60E.def"},
        {"PID4/5", imageWith(256, {{0, 0x80}, {1, 5}}), -2, "4L80E.def"},
        {"PID4/5", erased4With80, -2, "4L80E.def"},
        {"PID4/5", erased4, 1, "4L80E.def"},
        {"PID4/5", erased4, -1, nullptr},
        {"PID4/5", imageWith(256, {{0, 0x60}, {1, 4}}), -2, nullptr},
        {"PID6/3", imageWith(1024, {{0, 6}, {1, 1}, {2, 3}}), -2, "6SpeedRWD.def"},
        {"PID6/3", std::vector<std::uint8_t>(1024, 0xFF), -2, nullptr},
        {"PID205/1", imageWith(512, {{0, 0xCD}, {1, 1}}), -2, "TransSim.def"},
    };
    for (const DeliveredCase& c : cases) {
        ScriptedChoices choices;
        if (c.answer != -2)
            choices.typeAnswers = {c.answer};
        CTransReadbackDecoder decoder(&choices);
        std::string name;
        const bool ok = decoder.DecodeReadback(appDir + "/" + c.productDir, name, c.image);
        SCOPED_TRACE(std::string(c.productDir) + " " + (c.expected ? c.expected : "-"));
        EXPECT_EQ(ok, c.expected != nullptr);
        if (c.expected != nullptr) {
            EXPECT_EQ(name, c.expected);
        }
        EXPECT_EQ(choices.typeQuestions.size(), c.answer == -2 ? 0u : 1u);
        if (c.answer != -2 && !choices.typeQuestions.empty()) {
            EXPECT_EQ(choices.typeQuestions[0].size(), 2u);
        }
    }
}

} // namespace
