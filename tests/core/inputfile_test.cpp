// Inputs that are no regular files (a FIFO, a directory) are refused at once by every reader
// of the core, and bytes from outside are shown escaped in messages.
#include "base/atomicfile.h"
#include "base/inifile.h"
#include "base/inputfile.h"
#include "base/printable.h"
#include "calibration/calibrationfile.h"
#include "definition/definitiontext.h"
#include "document/calibrationload.h"
#include "document/oldimport.h"
#include "log/logcsv.h"
#include "log/logfile.h"
#include "support/docfixture.h"
#include "support/logbuilder.h"
#include "support/scratchfifo.h"
#include "transfer/transreadbackdecoder.h"
#include "viewer/dataviewermodel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A plain open of a FIFO for reading waits until a writer appears, and there is none here. A
// reader that skips the check for a regular file would therefore hang this test, not just fail it.
TEST(InputFiles, EveryReaderRefusesAFifoWithoutBlocking) {
    DocFixture f;
    // The name matters to the signature reader below, which is given only the directory and not a
    // path.
    const ScratchFifo fifo(f.scratch.path() + "/TransReadback.sig");
    ASSERT_TRUE(fifo.made());
    const std::string path = fifo.path();
    const std::string log = writeTestLog(f.scratch, "fifo_input.LOG", 3);
    CDataViewerModel viewer(&f.doc, nullptr);
    struct Case {
        const char* reader;
        std::function<bool()> read; // true when the reader took the FIFO as input
    };
    // Readers report success in different ways (a descriptor, a result object, a bool), so each is
    // wrapped to give one bool. The lambdas capture by reference and must run while the fixture,
    // the path and the viewer still exist.
    const Case cases[] = {
        {"open regular", [&] { return InputFile::openRegular(path) >= 0; }},
        {"calibration", [&] { return OpenCalibrationFile(f.doc, path).ok(); }},
        {"whole file",
         [&] {
             std::string bytes;
             bool tooLarge = false;
             return ReadWholeFile(path, 100, bytes, tooLarge);
         }},
        {"log", [&] { return LogFile().open(path); }},
        {"log records", [&] { return LogRecordReader().open(path); }},
        {"viewer", [&] { return viewer.OpenLogFile(path); }},
        {"CSV export", [&] { return ExportLogToCsv(&f.doc, f.scratch.path() + "/o.CSV", path); }},
        {"copy", [&] { return CopyFileAtomically(path, f.scratch.path() + "/copy"); }},
        {"definition", [&] { return DefinitionText().LoadDefinitionText(path); }},
        {"definition identity",
         [&] {
             std::string a, b, c;
             return PeekApplicationID(path, a, b, c);
         }},
        {"old type map",
         [&] {
             std::string name;
             return LookupOldType(path, "4L60E", name);
         }},
        {"signatures",
         [&] {
             std::string name;
             const std::uint8_t image[4] = {};
             return CTransReadbackDecoder(nullptr).DecodeReadback(f.scratch.path(), name, image);
         }},
        {"settings",
         [&] {
             // The constructor's outcome is not asked for, so the lookup stands in for it: getting
             // the default of -1 back means that no setting was taken from the FIFO.
             IniFile ini(path);
             return ini.getInt("HardwareProfile", "DeviceType", -1) != -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        EXPECT_FALSE(c.read());
    }
    // A refused input must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(f.scratch.path() + "/o.CSV"));
    EXPECT_FALSE(std::filesystem::exists(f.scratch.path() + "/copy"));

    // The calibration message says why; a directory is refused the same way.
    f.notifier.messages.clear();
    // The messages of the table above were cleared first, so what is found here comes from these
    // two inputs.
    for (const std::string& input : {path, f.scratch.path()}) {
        // Starts at the opposite of the expected value, so the check passes only if the call
        // really sets the status.
        InputFile::Status status = InputFile::Status::Opened;
        EXPECT_EQ(InputFile::openRegular(input, &status), -1);
        EXPECT_EQ(status, InputFile::Status::NotRegular);
        EXPECT_FALSE(OpenCalibrationFile(f.doc, input).ok());
        ASSERT_FALSE(f.notifier.messages.empty());
        EXPECT_EQ(f.notifier.messages.back().text,
                  "This is not a regular file (a pipe, device or directory) and could not be "
                  "loaded as a calibration.");
    }
    // A regular file still opens.
    InputFile::Status status = InputFile::Status::NotRegular;
    // On success the caller owns the descriptor and has to close it.
    const int fd = InputFile::openRegular(log, &status);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(status, InputFile::Status::Opened);
    ::close(fd);
}

TEST(InputFiles, OutsideBytesAreShownEscaped) {
    // Bytes outside printable ASCII become \x and two upper-case hex digits. The "1" after \xFD is
    // a separate literal because the compiler would otherwise read it as part of the hex escape.
    // The string with the zero byte is given its length, 3, since it would otherwise end after
    // "a".
    const std::pair<std::string, std::string> cases[] = {
        {"10", "10"},
        {"\xFD"
         "1",
         "\\xFD1"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1B[2J\n\x7F", "\\x1B[2J\\x0A\\x7F"},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(PrintableBytes(bytes), shown);
}

} // namespace
