// The virtual controller's products match the delivered product data, and keep any number of
// NVM tables from 1 to 4.
#include "definition/definitiontext.h"
#include "definition/tablestore.h"
#include "definition/variabletable.h"
#include "support/scratchdir.h"
#include "simfactory.h"
#include "support/simprocess.h"
#include "virtualcontroller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened gives an empty vector, so comparing it with a 512-byte table fails
// instead of passing unnoticed.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every product's identity names a delivered product directory whose generic definition
// declares the memory the controller has.
TEST(SimProducts, MatchTheirProductDirectories) {
    for (const SimProfile& p : {SimProfile::pid4(), SimProfile::pid6(), SimProfile::pid205()}) {
        SCOPED_TRACE(p.name);
        const std::string dir = std::string(TORQUILL_APP_DIR) + "/PID" +
                                std::to_string(p.productMajor) + "/" +
                                std::to_string(p.firmwareMajor);
        DefinitionText def;
        ASSERT_TRUE(def.LoadDefinitionText(dir + "/generic.init"));
        TableStore tables;
        VariableTable vars(tables);
        ASSERT_TRUE(vars.ParseDeclarations(def, 1));
        const BlockLayout& l = vars.layout();
        EXPECT_EQ(l.totalBlockSize, p.tableSize);
        EXPECT_EQ(l.nvmTypeCode(), p.nvmType);
        // A count word of 0 stands for two tables. Other values must agree as a whole word, and
        // the low byte alone is the number of tables.
        EXPECT_EQ(l.nvmTableCount(), p.countWord == 0 ? 2 : p.countWord);
        EXPECT_EQ(l.nvmTableCount() & 0xFF, p.tableCount);
        // Buffer and flash addresses are compared only for products whose NVM type is at least 1.
        if (p.nvmType >= 1) {
            EXPECT_EQ(l.calBufferStart, p.bufferStart);
            EXPECT_EQ(l.calBufferSize, p.bufferSize);
            EXPECT_EQ(l.calNvmStart, p.flashStart);
            EXPECT_EQ(l.calNvmPageSize, p.tableStride);
            EXPECT_EQ(l.flashBlockSize, p.flashBlockSize);
        }
        // Definitions beside generic.init share its layout.
        int definitions = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".def")
                continue;
            DefinitionText other;
            ASSERT_TRUE(other.LoadDefinitionText(entry.path().string()));
            // A store of its own for each definition keeps the declarations of one file out of the
            // next.
            TableStore t2;
            VariableTable v2(t2);
            ASSERT_TRUE(v2.ParseDeclarations(other, 1));
            EXPECT_EQ(v2.layout().totalBlockSize, l.totalBlockSize) << entry.path();
            EXPECT_EQ(v2.layout().nvmType, l.nvmType) << entry.path();
            ++definitions;
        }
        // A directory without any .def file would otherwise pass with nothing compared.
        EXPECT_GT(definitions, 0);
    }
}

TEST(SimProducts, EveryTableCountFromOneToFour) {
    for (const SimProfile& base : {SimProfile::pid4(), SimProfile::pid6(), SimProfile::pid205()}) {
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(base.name + " with " + std::to_string(n) + " tables");
            SimProfile p = base;
            // Bit 15 is set and the low byte is the count: 0x8003 gives three tables. This comes
            // before the controller is built, because it is built from the profile.
            ASSERT_TRUE(p.applyCountWord(0x8000 | n));
            EXPECT_EQ(p.tableCount, n);
            VirtualController vc(p);
            // Each table gets a fill value of its own, 0x12 for index 2. All are written before
            // any is read back, so a write that spilled into another table would show.
            for (int t = 0; t < n; ++t) {
                std::vector<std::uint8_t> image(static_cast<std::size_t>(p.tableSize),
                                                static_cast<std::uint8_t>(0x10 + t));
                ASSERT_TRUE(vc.setTable(t, image));
            }
            for (int t = 0; t < n; ++t)
                EXPECT_EQ(vc.table(t),
                          std::vector<std::uint8_t>(static_cast<std::size_t>(p.tableSize),
                                                    static_cast<std::uint8_t>(0x10 + t)));
            // Indexes run from 0 to n - 1, so n is the first one that must be refused.
            EXPECT_FALSE(vc.setTable(n, std::vector<std::uint8_t>(4, 0)));
            EXPECT_TRUE(vc.table(n).empty());
        }
    }
    SimProfile p = SimProfile::pid4();
    // Zero is accepted and means two tables. The two words after it ask for no table and for five,
    // and both must be refused and leave the count word at 0.
    EXPECT_TRUE(p.applyCountWord(0));
    EXPECT_EQ(p.tableCount, 2);
    EXPECT_FALSE(p.applyCountWord(0x8000));
    EXPECT_FALSE(p.applyCountWord(5));
    EXPECT_EQ(p.countWord, 0);
}

TEST(TorquillSim, CountWordAndTableDump) {
    ScratchDir dir;
    std::vector<std::uint8_t> image(512);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i);
    // The length is passed along because the image starts with a zero byte, which would end a
    // plain C string at once.
    const std::string imagePath = dir.write(
        "four.bin", std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    const std::vector<std::uint8_t> factory =
        SimFactory::defaultCalibration(SimProfile::pid205(), TORQUILL_APP_DIR);
    ASSERT_EQ(factory.size(), 512u);
    EXPECT_EQ(factory[0], 0xCD) << "SimCode of TransSim.def";
    // Table 1 leaves the factory programmed; --blank keeps every table erased.
    for (const bool blank : {false, true}) {
        SCOPED_TRACE(blank ? "--blank" : "programmed");
        // The program counts tables from 1, so image 4 is the last of the four and ends up in
        // table4.bin.
        std::vector<std::string> args = {"--product", "pid205", "--count-word", "4",
                                          "--table-image", "4:" + imagePath, "--dump-tables",
                                          dir.path()};
        if (blank)
            args.push_back("--blank");
        {
            // The process object lives only in this block, so it is gone before the dumped files
            // are read.
            SimProcess sim(args);
            ASSERT_TRUE(sim.running());
        }
        EXPECT_EQ(readBytes(dir.path() + "/table1.bin"),
                  blank ? std::vector<std::uint8_t>(512, 0xFF) : factory);
        // Tables that were given no image read as erased flash, 0xFF throughout, with or without
        // --blank.
        for (int t = 2; t <= 3; ++t)
            EXPECT_EQ(readBytes(dir.path() + "/table" + std::to_string(t) + ".bin"),
                      std::vector<std::uint8_t>(512, 0xFF));
        EXPECT_EQ(readBytes(dir.path() + "/table4.bin"), image);
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/table5.bin"));
    }

    std::string out, err;
    // A count of zero tables has to end the program with an error that names the option.
    EXPECT_NE(runProgram({TORQUILL_SIM_PATH, "--pty", "--count-word", "0x8000"}, out, err), 0);
    EXPECT_NE(err.find("--count-word"), std::string::npos);
}

} // namespace
