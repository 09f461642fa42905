// cal new, image, load-image, diff and info through the command-line program, against the
// product definitions and the image layouts data/README.md documents.

#include "cliprocess.h"
#include "support/logbuilder.h"
#include "support/scratchdir.h"
#include "support/scratchfifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing output shows up as a failed comparison and not as an exception.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using CalDir = CliAppDir;

// Two 16-bit sums of the little-endian words, at offsets that are multiples of 4 and the others.
std::uint32_t checksum32(const std::string& image, std::size_t length) {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    // Both sums wrap at 16 bits, and an odd last byte is left out. For the bytes 01 00 02 00 03 00
    // the words 1 and 3 go to low and 2 goes to high, which gives 0x00020004.
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        // The casts keep bytes from 0x80 up from being sign-extended where char is signed, which
        // would set the upper half of the word.
        const auto word = static_cast<std::uint16_t>(static_cast<unsigned char>(image[i]) |
                                                     static_cast<unsigned char>(image[i + 1]) << 8);
        (i % 4 == 0 ? low : high) += word;
    }
    return std::uint32_t{high} << 16 | low;
}

// What the image of a freshly created calibration must look like for one definition. checksumAt is
// both the place of the checksum and the number of bytes it covers: 0x3FC in a 1024-byte image
// leaves exactly the last four bytes for it.
struct Product {
    const char* def;
    std::size_t size;
    std::vector<std::pair<std::size_t, int>> bytes; // image offset, expected byte
    std::size_t checksumAt = 0;                     // CalChecksum32, 0 = none
};

// Sends each definition round the full circle: a new calibration, its image, a second calibration
// loaded from that image, and a diff of the two. The byte checks in the middle matter because
// writing and reading could share a wrong offset and still agree with each other.
TEST(CalCommands, NewImageLoadImageAndDiffForEveryProduct) {
    // Values wider than a byte are listed low byte first. 0x56 and 0x01 at offset 0x02 make 0x156,
    // which is 342, and 3.55f, stored as 0x40633333, shows 0x33 at 0x008 and 0x40 at 0x00B.
    const Product products[] = {
        // TransCode, CalLayout, AxleRatioX100 = 342, reserved 0x1D, SYCONFIG2, Shift12,
        // TCCApply, LinePressure; EEPROM: unwritten bytes 0x00.
        {"PID4/5/4L60E.def",
         256,
         {{0x00, 0x60},
          {0x01, 5},
          {0x02, 0x56},
          {0x03, 0x01},
          {0x1D, 0x00},
          {0x31, 0x0A},
          {0x60, 15},
          {0x61, 16},
          {0x69, 56},
          {0xD8, 53},
          {0xF6, 30},
          {0xFF, 190}}},
        {"PID4/5/4L80E.def",
         256,
         {{0x00, 0x80},
          {0x02, 0x75},
          {0x03, 0x01},
          {0x31, 0x0B},
          {0x60, 13},
          {0xF6, 40},
          {0xFF, 200}}},
        // TransFamily, TransVariant, CalLayout, AxleRatio 3.55f, ShiftConfig 0x189, Up12 with
        // its interpolated cell (9, 9.5 -> 10, 10), 16-bit LinePressure (45, 47.5 -> 48, 50);
        // flash: unwritten bytes 0xFF.
        {"PID6/3/6SpeedRWD.def",
         1024,
         {{0x000, 6},
          {0x001, 1},
          {0x002, 3},
          {0x008, 0x33},
          {0x00B, 0x40},
          {0x030, 0x89},
          {0x031, 0x01},
          {0x06E, 0xFF},
          {0x180, 9},
          {0x181, 10},
          {0x182, 10},
          {0x360, 45},
          {0x361, 0},
          {0x362, 48},
          {0x364, 50},
          {0x386, 0xFF},
          {0x3FB, 0xFF}},
         0x3FC},
        // SimCode, CalLayout, AxleRatioX100, GearCount, Up12, TCCApply, 16-bit LinePressure.
        {"PID205/1/TransSim.def",
         512,
         {{0x000, 0xCD},
          {0x001, 1},
          {0x002, 0x56},
          {0x01C, 5},
          {0x03F, 0xFF},
          {0x100, 14},
          {0x1A0, 60},
          {0x1B4, 60},
          {0x1B5, 0},
          {0x1B6, 66},
          {0x1C8, 0xFF}}},
    };
    for (const Product& p : products) {
        SCOPED_TRACE(p.def);
        // A directory per product, so a file left by the previous one cannot stand in for an
        // output that was not written.
        CalDir d;
        const std::string cal = d.path("new.gdc");
        CliRun run = d.run({"cal", "new", "--def", AppDir + "/" + p.def, "--out", cal});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The header is these six bytes, newline included. The failure test below swaps exactly
        // this part to fake other versions.
        EXPECT_EQ(readFile(cal).substr(0, 6), "GDC03\n");

        const std::string imagePath = d.path("image.bin");
        run = d.run({"cal", "image", cal, "--out", imagePath});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string image = readFile(imagePath);
        // Has to stop the test on a mismatch, since the offsets below index into the image without
        // a check of their own.
        ASSERT_EQ(image.size(), p.size);
        // Compared as unsigned char: where char is signed, an expected 190 would otherwise meet
        // -66.
        for (const auto& [offset, value] : p.bytes)
            EXPECT_EQ(static_cast<unsigned char>(image[offset]), value)
                << "offset 0x" << std::hex << offset;
        if (p.checksumAt != 0) {
            const std::uint32_t sum = checksum32(image, p.checksumAt);
            // The checksum is stored low byte first, so a sum of 0x00020004 is expected as 04 00
            // 02 00.
            for (std::size_t b = 0; b < 4; ++b)
                EXPECT_EQ(static_cast<unsigned char>(image[p.checksumAt + b]),
                          (sum >> (8 * b)) & 0xFF);
        }

        const std::string back = d.path("back.gdc");
        run = d.run({"cal", "load-image", cal, imagePath, "--out", back});
        ASSERT_EQ(run.status, 0) << run.err;
        run = d.run({"cal", "diff", cal, back});
        // The differences go to standard output, so that is what a failure prints here.
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "No differences.\n");
    }
}

// Builds a line of the text diff: the name padded to 40 characters, the first value to 24, the
// second left unpadded so that no trailing blanks are expected. The widths pad but do not cut; a
// line longer than the buffer would be cut at 159 characters.
std::string diffRow(const std::string& name, const std::string& a, const std::string& b) {
    char line[160];
    std::snprintf(line, sizeof line, "%-40s %-24s %s\n", name.c_str(), a.c_str(), b.c_str());
    return line;
}

// Changes two bytes of an image, one belonging to a plain variable and one to a table cell, and
// loads it into a second calibration, so the expected differences are known exactly. The exit
// status is part of the contract: 0 for equal, 1 for different, 2 when the comparison could not be
// made.
TEST(CalCommands, DiffNamesWhatDiffersAndExitsByResult) {
    CalDir d;
    const std::string a = d.path("a.gdc");
    ASSERT_EQ(d.run({"cal", "new", "--def", AppDir + "/PID4/5/4L60E.def", "--out", a}).status, 0);
    ASSERT_EQ(d.run({"cal", "image", a, "--out", d.path("a.bin")}).status, 0);
    std::string image = readFile(d.path("a.bin"));
    // 0x55 is the 85 the diff must show in column B.
    image[0x10] = 0x55; // WOTTPS
    // Shift12 starts at offset 0x60 with one byte per cell, so 0x63 is cell 3. Its value in a new
    // calibration is 20.
    image[0x63] = 99;   // Shift12, cell 3
    const std::string patched = d.dir.write("b.bin", image);
    const std::string b = d.path("b.gdc");
    ASSERT_EQ(d.run({"cal", "load-image", a, patched, "--out", b}).status, 0);

    const CliRun run = d.run({"cal", "diff", a, b});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, diffRow("Name", "A", "B") + diffRow("WOTTPS", "0", "85") +
                           diffRow("Shift12[3]", "20", "99") + "2 differences\n");
    // Differences keep status 1 in JSON too. A table cell carries its table index and cell number
    // besides the name, while a plain variable such as WOTTPS has neither.
    const CliRun json = d.run({"cal", "diff", a, b, "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(json.out, "{\"differences\":[{\"name\":\"WOTTPS\",\"a\":\"0\",\"b\":\"85\"},"
                        "{\"name\":\"Shift12[3]\",\"a\":\"20\",\"b\":\"99\",\"table\":"
                        "0,\"cell\":3}]}\n");
    const CliRun same = d.run({"cal", "diff", a, a, "--json"});
    EXPECT_EQ(same.status, 0) << same.err;
    // Equal files still print a complete object with an empty list, so a reader of the JSON needs
    // no special case for empty output.
    EXPECT_EQ(same.out, "{\"differences\":[]}\n");

    const CliRun missing = d.run({"cal", "diff", a, d.path("none.gdc")});
    EXPECT_EQ(missing.status, 2);
    // Counting line ends checks that the failure is reported in a single line. Leaving out the
    // second file, as below, also ends with 2 and not with the 1 that means different.
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
    EXPECT_EQ(d.run({"cal", "diff", a}).status, 2);
}

// Looks for fragments of the output and not for the whole text, so additional lines or fields do
// not break the test. The values tie in with the image test: TransCode is 96, the 0x60 expected at
// offset 0x00, and table 0 begins with the 15 and 16 expected at 0x60 and 0x61.
TEST(CalCommands, InfoShowsTheCalibrationAsTextOrJson) {
    CalDir d;
    const std::string cal = d.path("c.gdc");
    ASSERT_EQ(d.run({"cal", "new", "--def", AppDir + "/PID4/5/4L60E.def", "--out", cal}).status, 0);

    const CliRun text = d.run({"cal", "info", cal});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* part :
         {"Format: GDC03\n", "  TransmissionType     4L60E\n", "  DefinitionFile       4L60E.def\n",
          "  DeviceType           4\n", "  $TotalBlockSize          256\n",
          "Variables: ", "\nTransCode                                I8        1 0x0000 96\n",
          "\nTables:\n   0:     15     16     17"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part;

    const CliRun json = d.run({"cal", "info", cal, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // front() and the substr below need text to work on, so empty output has to stop the test
    // here.
    ASSERT_FALSE(json.out.empty());
    EXPECT_EQ(json.out.front(), '{');
    EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
    // Together with the ending checked above, a single line end means the whole object stands on
    // one line.
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
    for (const char* part :
         {"\"format\":\"GDC03\"", "\"TransmissionType\":\"4L60E\"", "\"$TotalBlockSize\":256",
          "{\"name\":\"TransCode\",\"kind\":\"I8\",\"count\":1,\"address\":0,\"raw\":96,"
          "\"value\":96}",
          "\"tables\":[[15,16,17,20,24,29,35,40,47,56],"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part;
}

// Builds one damaged or unsuitable input per kind of failure, then runs the commands on them and
// checks that the message names the cause. At the end it checks that the failed runs left no
// output behind and did not touch the good calibration.
TEST(CalCommands, FailuresExitNonZeroWithOneLine) {
    CalDir d;
    const std::string cal = d.path("c.gdc");
    ASSERT_EQ(d.run({"cal", "new", "--def", AppDir + "/PID4/5/4L60E.def", "--out", cal}).status, 0);
    const std::string bytes = readFile(cal);
    // The header is intact and the body stops halfway, so the file is recognized and must fail
    // later, while its parts are read.
    const std::string cut = d.dir.write("cut.gdc", bytes.substr(0, bytes.size() / 2));
    // The body is unchanged behind a version that is not accepted, so the refusal can come from
    // the header alone.
    const std::string v4 = d.dir.write("v4.gdc", "GDC04\n" + bytes.substr(6));
    // One byte less than the 256 this definition's image has. The message must state the size
    // found.
    const std::string shortImage = d.dir.write("short.bin", std::string(255, '\0'));
    const std::string noDecl = d.dir.write("x.def", "[ApplicationID]\nLogicalName x\n"
                                                    "TransmissionType T\nProdName P\n");
    // A GDC03 body behind a GDC02 header: the parts of the smaller version end early.
    const std::string v2 = d.dir.write("v2.gdc", "GDC02\n" + bytes.substr(6));
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Several cases share n.gdc as their output. None of them may create it, which the check after
    // the loop relies on.
    const Case cases[] = {
        {{"cal", "info", d.path("none.gdc")}, "could not be opened"},
        {{"cal", "info", cut}, "damaged or incomplete"},
        {{"cal", "info", v2}, "damaged or incomplete"},
        {{"cal", "diff", v2, cal}, "damaged or incomplete"},
        {{"cal", "image", cal, "--out", cal}, " is the calibration itself"},
        {{"cal", "image", v4, "--out", d.path("i.bin")}, "not recognized as a valid calibration"},
        {{"cal", "load-image", cal, shortImage, "--out", d.path("n.gdc")}, "255 bytes"},
        {{"cal", "new", "--def", d.path("none.def"), "--out", d.path("n.gdc")}, "cannot read"},
        {{"cal", "new", "--def", noDecl, "--out", d.path("n.gdc")}, "[Declarations]"},
        {{"cal", "new", "--def", noDecl}, "usage"},
        {{"cal", "new", "--def", AppDir + "/PID4/5/4L60E.def", "--out", d.path("no/dir.gdc")},
         "cannot write"},
    };
    for (const Case& c : cases) {
        const CliRun run = d.run(c.args);
        // Any failing status will do here, because the commands differ: cal diff uses 2 for a file
        // it cannot read, where cal info gives 1 for an input it refuses.
        EXPECT_NE(run.status, 0) << c.args[1];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // rfind with position 0 can match at the very start only, so this tests the prefix without
        // searching the rest of the message.
        EXPECT_EQ(run.err.rfind("torquill-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::ifstream(d.path("n.gdc")).good());
    // One case names the calibration as its own output, so its bytes are compared with those read
    // before the runs.
    EXPECT_EQ(readFile(cal), bytes);
}

// No command writes its output over one of its inputs, named directly, through a symbolic
// link or by a hard link: it refuses, naming the input, and every input stays as it was.
TEST(CalCommands, EveryOutputOntoAnInputIsRefused) {
    CalDir d;
    const std::string def = d.path("4L60E.def");
    // A copy in the scratch directory, so a command that did write over its definition would spoil
    // the copy and not the product file. It also puts the links below on the same file system as
    // their target, which a hard link requires.
    std::filesystem::copy_file(AppDir + "/PID4/5/4L60E.def", def);
    const std::string cal = d.path("c.gdc");
    ASSERT_EQ(d.run({"cal", "new", "--def", def, "--out", cal}).status, 0);
    const std::string image = d.path("i.bin");
    ASSERT_EQ(d.run({"cal", "image", cal, "--out", image}).status, 0);
    const std::string log = writeTestLog(d.dir, "l.LOG", 10);
    // The contents of the inputs by path, taken before the first refused command runs.
    std::map<std::string, std::string> before;
    for (const std::string& input : {def, cal, image, log})
        before[input] = readFile(input);

    struct Case {
        std::vector<std::string> args; // "OUT" stands for the output
        std::string input;             // that the output names
        const char* says;
    };
    // Commands with two inputs appear once for each of them, since guarding one does not guard the
    // other. For the controller commands /dev/null stands in as the port: the expected message is
    // about the calibration, so the output has to be checked before the port can cause an error of
    // its own.
    const Case cases[] = {
        {{"cal", "new", "--def", def, "--out", "OUT"}, def, " is the definition file itself"},
        {{"cal", "image", cal, "--out", "OUT"}, cal, " is the calibration itself"},
        {{"cal", "load-image", cal, image, "--out", "OUT"}, image, " is the image itself"},
        {{"cal", "load-image", cal, image, "--out", "OUT"}, cal, " is the calibration itself"},
        {{"log", "csv", log, "--cal", cal, "--out", "OUT"}, log, " is the log itself"},
        {{"log", "csv", log, "--cal", cal, "--out", "OUT"}, cal, " is the calibration itself"},
        {{"log", "filter", log, "--out", "OUT"}, log, " is the log itself"},
        {{"controller", "log", "--port", "/dev/null", "--cal", cal, "--seconds", "1", "--out",
          "OUT"},
         cal,
         " is the calibration itself"},
        {{"controller", "read", "--port", "/dev/null", "--cal", cal, "--out", "OUT"},
         cal,
         " is the calibration itself"},
    };
    for (const Case& c : cases) {
        const std::string symlink = d.path("symlink");
        const std::string hardlink = d.path("hardlink");
        // The links still point at the previous case's input, and creating a link under an
        // existing name throws. Removing a link leaves its target in place.
        std::filesystem::remove(symlink);
        std::filesystem::remove(hardlink);
        std::filesystem::create_symlink(c.input, symlink);
        std::filesystem::create_hard_link(c.input, hardlink);
        for (const std::string& out : {c.input, symlink, hardlink}) {
            SCOPED_TRACE(c.args[0] + " " + c.args[1] + " --out " + out);
            // The case is const and serves three outputs, so each run fills in a copy that still
            // has its placeholder.
            std::vector<std::string> args = c.args;
            // Matches whole arguments, so a path that merely contains OUT is left alone.
            std::replace(args.begin(), args.end(), std::string("OUT"), out);
            const CliRun run = d.run(args);
            EXPECT_EQ(run.status, 1);
            // The message repeats the path as it was given to --out, so for a link it shows the
            // link's name and not the file behind it.
            EXPECT_EQ(run.err, "torquill-cli: " + out + c.says + "\n");
            // Checks every input after each run, not just the one the output names. EXPECT_TRUE on
            // the comparison keeps a failure from printing the binary contents.
            for (const auto& [input, bytes] : before)
                EXPECT_TRUE(readFile(input) == bytes) << input << " changed";
        }
    }
}

// A FIFO (or any file that is not a regular one) given as an input is refused at once with a
// message saying so, instead of blocking until someone writes to it.
TEST(CalCommands, InputsThatAreNoRegularFilesAreRefused) {
    CalDir d;
    const std::string cal = d.path("c.gdc");
    ASSERT_EQ(d.run({"cal", "new", "--def", AppDir + "/PID4/5/4L60E.def", "--out", cal}).status, 0);
    const ScratchFifo fifo(d.path("fifo"));
    // Without a real FIFO the path would not exist, and the commands would fail for a different
    // reason than the one tested.
    ASSERT_TRUE(fifo.made());
    const std::string f = fifo.path();
    const std::string notRegular =
        f + " is not a regular file (a pipe, device or directory cannot be read)";
    // Calibrations are refused in the loader's own wording, so cal info expects this text where
    // the other inputs expect the shorter one.
    const std::string calibration = f + ": This is not a regular file (a pipe, device or "
                                        "directory) and could not be loaded as a calibration.";
    // The FIFO takes the place of a different kind of input in turn: calibration, image,
    // definition and log. The last case gives a directory, which must be refused with the same
    // words as a FIFO.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"cal", "info", f}, calibration},
        {{"cal", "load-image", cal, f, "--out", d.path("n.gdc")}, notRegular},
        {{"cal", "new", "--def", f, "--out", d.path("n.gdc")}, notRegular},
        {{"def", "listing", "--def", f}, notRegular},
        {{"log", "info", f}, notRegular},
        {{"log", "filter", f, "--out", d.path("n.LOG")}, notRegular},
        {{"log", "csv", f, "--cal", cal, "--out", d.path("n.CSV")}, notRegular},
        {{"cal", "info", d.dir.path()},
         d.dir.path() + ": This is not a regular file (a pipe, "
                        "device or directory) and could not be "
                        "loaded as a calibration."},
    };
    for (const auto& [args, message] : cases) {
        const CliRun run = d.run(args);
        EXPECT_EQ(run.status, 1) << args[1];
        // Compares the whole of standard error, so a second line or a different prefix fails as
        // well.
        EXPECT_EQ(run.err, "torquill-cli: " + message + "\n");
    }
    // A settings file that is a FIFO counts as empty: the default product directory.
    const CliRun listing = runCliProgram({"def", "listing", "--settings", f, "--app-dir", AppDir});
    EXPECT_EQ(listing.status, 0) << listing.err;
    // Finding a product path shows that the listing really came from the directory given with
    // --app-dir. Status 0 alone would also fit an empty listing.
    EXPECT_NE(listing.out.find("PID4/5"), std::string::npos);
}

} // namespace
