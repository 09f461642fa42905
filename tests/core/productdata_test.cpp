// The product data delivered beside the program (data/): the program's data check finds no
// problem in it (see CheckDataDirectory for what it checks), every delivered product is there,
// the default calibration of every definition, written and read back, is recognised as that
// definition, and the help pages and pictures are well formed.

#include "base/inifile.h"
#include "check/datacheck.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"
#include "document/imagebuild.h"
#include "document/oldimport.h"
#include "support/recordingnotifier.h"
#include "support/scriptedchoices.h"
#include "transfer/transreadbackdecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path DataDir = fs::path(TORQUILL_SOURCE_DIR) / "data";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

TEST(ProductData, TheDataCheckFindsNoProblem) {
    for (const char* product : {"PID4/5", "PID6/3", "PID205/1"})
        EXPECT_TRUE(fs::is_directory(DataDir / product)) << product;
    std::vector<CheckProblem> problems;
    std::string error;
    ASSERT_TRUE(CheckDataDirectory(DataDir.string(), problems, error)) << error;
    std::string text;
    for (const CheckProblem& p : problems)
        text += ProblemText(p) + "\n";
    EXPECT_EQ(text, "");
}

// A new calibration of each definition, as a write sends it, read back: the signatures name
// that definition (for a choice list, the user picks it).
TEST(ProductData, TheDefaultImageOfEveryDefinitionIsRecognised) {
    int definitions = 0;
    for (const char* product : {"PID4/5", "PID6/3", "PID205/1"}) {
        const fs::path dir = DataDir / product;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".def")
                continue;
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(std::string(product) + "/" + name);
            ++definitions;
            RecordingNotifier notifier;
            IniFile settings;
            CGDXDoc doc(notifier, settings, DataDir.string());
            ASSERT_TRUE(doc.LoadDefinitionText(entry.path().string()));
            ASSERT_TRUE(doc.ReadApplicationID());
            ASSERT_TRUE(doc.ParseDeclarations(1));
            std::vector<std::uint8_t> image;
            ASSERT_EQ(BuildStoreImage(doc, image), ImageResult::Done);

            ScriptedChoices choices;
            CTransReadbackDecoder decoder(&choices);
            std::string named;
            if (!decoder.DecodeReadback(dir.string(), named, image)) {
                // A choice list: pick this definition's entry.
                const auto& list = decoder.choices();
                std::vector<std::string> shown;
                for (const auto& c : list)
                    if (!c.displayText.empty())
                        shown.push_back(c.fileName);
                const auto it = std::find(shown.begin(), shown.end(), name);
                ASSERT_NE(it, shown.end()) << "not recognised";
                choices.typeAnswers = {static_cast<int>(it - shown.begin())};
                ASSERT_TRUE(decoder.DecodeReadback(dir.string(), named, image));
            }
            EXPECT_EQ(named, name);
            EXPECT_TRUE(notifier.messages.empty()) << notifier.messages[0].text;
        }
    }
    EXPECT_GE(definitions, 4);
}

// The old calibration import, for every type of OldTypetoDef.map: the sample calibration with
// that type loads the mapped definition, which declares every variable the import fills (an
// unresolved one would show a message) and the tables it fills.
TEST(ProductData, EveryMappedDefinitionTakesAnOldCalibration) {
    std::istringstream sample(readFile(DataDir / "samples" / "OldTruck_4L80E.gdc"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(sample, line);)
        lines.push_back(line);
    std::size_t typeLine = 1; // after the comment, which ends with a quote
    while (typeLine < lines.size() && (lines[typeLine].empty() || lines[typeLine].back() != '"'))
        ++typeLine;
    ++typeLine;
    ASSERT_LT(typeLine, lines.size());

    std::istringstream map(readFile(DataDir / OldTypeMapName));
    int types = 0;
    for (std::string entry; std::getline(map, entry); ++types) {
        const std::string type = entry.substr(0, entry.find('='));
        SCOPED_TRACE(type);
        std::string expected;
        ASSERT_TRUE(LookupOldType((DataDir / OldTypeMapName).string(), type, expected));
        lines[typeLine] = "\"" + type + "\"";
        std::string text;
        for (const std::string& l : lines)
            text += l + "\n";

        RecordingNotifier notifier;
        IniFile settings;
        CGDXDoc doc(notifier, settings, DataDir.string());
        ASSERT_EQ(LoadCalibration(doc, text).status, CalibrationLoadStatus::OldImported);
        EXPECT_EQ(doc.identity().definitionFileName, expected);
        ASSERT_EQ(notifier.messages.size(), 1u) << notifier.messages.back().caption;
        EXPECT_EQ(notifier.messages[0].caption, "Old File Format Detected");
        for (const int t : {0, 1, 2, 3, 4, 5, 24}) {
            const auto rows = doc.variables().rows();
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                    [t](const VariableEntry& r) {
                                        return isTableKind(r.kind) && r.address == t &&
                                               r.count != 0;
                                    }))
                << "table " << t;
        }
    }
    EXPECT_GE(types, 2);
}

// Help pages carry embedded pictures; settings-page bitmaps are plain BMP files; the
// package letter is one printable character.
TEST(ProductData, HelpPagesBitmapsAndPackageLetterAreWellFormed) {
    int rtf = 0, bmp = 0;
    for (const auto& f : fs::directory_iterator(DataDir)) {
        const std::string content = readFile(f.path());
        if (f.path().extension() == ".rtf") {
            ++rtf;
            SCOPED_TRACE(f.path().filename().string());
            EXPECT_TRUE(startsWith(content, "{\\rtf1"));
            EXPECT_NE(content.find("\\pict"), std::string::npos);
            EXPECT_TRUE(content.find("\\pngblip") != std::string::npos ||
                        content.find("\\jpegblip") != std::string::npos);
            int depth = 0;
            for (std::size_t i = 0; i < content.size(); ++i) {
                if (content[i] == '\\')
                    ++i;
                else
                    depth += (content[i] == '{') - (content[i] == '}');
            }
            EXPECT_EQ(depth, 0);
        }
        if (f.path().extension() == ".bmp") {
            ++bmp;
            SCOPED_TRACE(f.path().filename().string());
            ASSERT_GE(content.size(), 54u);
            EXPECT_TRUE(startsWith(content, "BM"));
            const auto u32 = [&](std::size_t at) {
                return static_cast<std::uint32_t>(static_cast<unsigned char>(content[at])) |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(content[at + 1]))
                           << 8 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(content[at + 2]))
                           << 16 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(content[at + 3]))
                           << 24;
            };
            EXPECT_EQ(u32(2), content.size());
            EXPECT_LE(content.size(), 64u * 1024u);
        }
    }
    EXPECT_GE(rtf, 1);
    EXPECT_GE(bmp, 1);
    const std::string letter = readFile(DataDir / "Package.ver");
    ASSERT_FALSE(letter.empty());
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(letter[0])));
}
