// The diagnostic report against the six-speed virtual controller through a real pseudo-terminal:
// the regions it reads and where from, the live stream and sampling gate around the reads, the
// files it writes, and a controller that stops answering.
#include "report/diagnosticreport.h"
#include "support/controllerdoc.h"
#include "support/reporttime.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

using namespace ReportLayout;

// Binary mode keeps line ends as written, since the result is compared byte for byte. A file that
// cannot be opened comes back as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The controller's memory as the virtual controller holds it.
ReportMemory controllerMemory(const VirtualController& c) {
    // Takes its sizes and addresses from the report's own layout: the operating state comes from
    // RAM, the other three regions from flash. Setting ok matters, because a region left without
    // it is printed as not read.
    ReportMemory m;
    const auto fill = [](ReportRegion& region, auto byteAt) {
        for (std::size_t i = 0; i < region.bytes.size(); ++i)
            region.bytes[i] = byteAt(static_cast<int>(i));
        region.ok = true;
    };
    fill(m.operatingState, [&](int i) { return c.ram(OperatingStateAddress + i); });
    fill(m.dynamicLearn, [&](int i) { return c.flash(DynamicLearnAddress + i); });
    fill(m.initialLearn, [&](int i) { return c.flash(InitialLearnAddress + i); });
    fill(m.oneTimeAdaptive, [&](int i) { return c.flash(OneTimeAdaptiveAddress + i); });
    return m;
}

std::string listing(CGDXDoc& doc) {
    std::ostringstream out;
    doc.variables().WriteVariableListing(out, doc.GetPathName(), doc.productDirectory(),
                                         doc.identity().definitionFileName);
    return out.str();
}

struct ReportRig : ControllerDoc {
    explicit ReportRig(SimProfile profile = SimProfile::pid6())
        : ControllerDoc(std::move(profile)) {}
    // The fixed time makes the file name and the heading predictable.
    CDiagnosticReport report() { return CDiagnosticReport(*doc, dir.path(), fixedTime); }
    ScratchDir dir;
};

TEST(DiagnosticReportSim, ReadsTheLearnMemoryOfTheSixSpeedController) {
    ReportRig rig;
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("6SpeedRWD.def"));
    rig.controller->setRam(0x27FF, 0xAB);
    rig.controller->setRam(0x14FE, 0x41);
    // The controller streams and the sampling timer runs, as in the program.
    rig.monitor().set_stream_parameters(10, 3);
    ASSERT_EQ(rig.monitor().start_stream(10, 3), 1);
    const ReportMemory expected = controllerMemory(*rig.controller);
    rig.pcSent();
    rig.notifier.statusTexts.clear();

    CDiagnosticReport report = rig.report();
    std::string name = CDiagnosticReport::BaseName;
    ASSERT_TRUE(report.WriteDiagnosticReport(name));
    EXPECT_EQ(name, "DiagnosticReport_Dec14,2026_15.40.12");
    EXPECT_TRUE(report.ReadsComplete());
    EXPECT_TRUE(rig.notifier.messages.empty());

    // The files hold the whole report of what the controller keeps.
    const ReportTexts texts =
        FormatDiagnosticReport(expected, "Dec 14, 2026 15:40:12", listing(*rig.doc));
    EXPECT_EQ(readFile(rig.dir.path() + "/" + name + ".txt"), texts.text);
    EXPECT_EQ(readFile(rig.dir.path() + "/" + name + ".html"), texts.html);
    EXPECT_EQ(report.TextPath(name), rig.dir.path() + "/" + name + ".txt");

    // Each flash block is loaded once: the one-time adaptive data from 0x28000, not a second
    // read of the initial learn block at 0x29000.
    const std::string sent = rig.pcSent();
    EXPECT_EQ(occurrences(sent, "r500"), 1) << "0x28000";
    EXPECT_EQ(occurrences(sent, "r520"), 1) << "0x29000";
    EXPECT_EQ(occurrences(sent, "r300"), 1) << "0x18000";
    EXPECT_LT(sent.find("s0000"), sent.find("r500")) << "the stream stops before the reads";
    EXPECT_TRUE(rig.controller->streaming()) << "and runs again afterwards";
    EXPECT_TRUE(rig.monitor().sampling_gate_open());
    // The status texts, without the growing dots of the block reads.
    std::vector<std::string> status;
    for (const std::string& text : rig.notifier.statusTexts)
        if (text.find_first_not_of('.') != std::string::npos)
            status.push_back(text);
    const std::vector<std::string> expectedStatus{CalibrationTransfer::PurgingText,
                                                  CDiagnosticReport::ReadingText,
                                                  CDiagnosticReport::CompleteText};
    EXPECT_EQ(status, expectedStatus);

    // What the six-speed controller has learned is in it, validated values marked.
    EXPECT_NE(texts.text.find("Test Temperature = 25C\n"), std::string::npos);
    EXPECT_NE(texts.text.find("* "), std::string::npos);
    EXPECT_NE(texts.html.find("color:#90EE90;\">"), std::string::npos);
    EXPECT_NE(texts.text.find("\n0x27F0 | "), std::string::npos);
    EXPECT_TRUE(texts.text.ends_with(" ab\n\n\n"));
    rig.monitor().stop_stream();
}

TEST(DiagnosticReportSim, HistoryRowsHaveFifteenCellsOfSix) {
    ReportRig rig;
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("6SpeedRWD.def"));
    CDiagnosticReport report = rig.report();
    std::string name = CDiagnosticReport::BaseName;
    ASSERT_TRUE(report.WriteDiagnosticReport(name));
    std::istringstream in(readFile(report.TextPath(name)));
    int rows = 0;
    int validated = 0;
    bool inHistory = false;
    int skip = 0;
    for (std::string line; std::getline(in, line);) {
        // A small state machine: the heading starts a table, its next two lines are skipped, and
        // rows are counted until an empty line ends it. Several tables can follow one another.
        if (line.starts_with("Learning History for ")) {
            inHistory = true;
            skip = 2; // axis and dashes
            continue;
        }
        if (!inHistory)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        if (line.empty()) {
            inHistory = false;
            continue;
        }
        ++rows;
        // Fifteen cells of six make 90. This has to stop the test on failure, since the cuts below
        // rely on the full length.
        ASSERT_EQ(line.size(), 90u) << line;
        for (std::size_t cell = 0; cell < 90; cell += 6) {
            // Position 4 of a cell holds the mark, '*' for a validated value and a space
            // otherwise.
            const std::string text = line.substr(cell, 6);
            EXPECT_TRUE(text == "      " || (text[4] == '*' || text[4] == ' ')) << line;
            validated += text[4] == '*' ? 1 : 0;
        }
    }
    EXPECT_GT(rows, 17);
    EXPECT_GT(validated, 0);
}

// The built-in demo controller keeps learn memory where the report reads it, so the report can
// be tried without the six-speed controller.
TEST(DiagnosticReportSim, TheDemoControllerHasEverythingTheReportReads) {
    ReportRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("TransSim.def"));
    CDiagnosticReport report = rig.report();
    std::string name = CDiagnosticReport::BaseName;
    ASSERT_TRUE(report.WriteDiagnosticReport(name));
    EXPECT_TRUE(report.ReadsComplete());
    EXPECT_TRUE(rig.notifier.messages.empty());
    const std::string text = readFile(report.TextPath(name));
    EXPECT_EQ(text.find("Read failed"), std::string::npos);
    EXPECT_EQ(text.find("6553.5"), std::string::npos) << "solenoid checks read from memory it has";
}

TEST(DiagnosticReportSim, AControllerThatStopsAnsweringIsReportedAsNotRead) {
    ReportRig rig;
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("6SpeedRWD.def"));
    // The first RAM step fails twice: that region and every one after it count as not read.
    rig.controller->arm(SimFault::corrupt('d', SimPhase::Trailer, 1, 0, 2));
    rig.pcSent();
    CDiagnosticReport report = rig.report();
    std::string name = CDiagnosticReport::BaseName;
    ASSERT_TRUE(report.WriteDiagnosticReport(name));
    EXPECT_FALSE(report.ReadsComplete());
    EXPECT_EQ(rig.captions(), std::vector<std::string>{"Controller Flash Memory Read Error:"});
    const std::string sent = rig.pcSent();
    EXPECT_EQ(occurrences(sent, "d0000FF"), 2) << "the failed step and its retry";
    EXPECT_EQ(sent.find("d0100"), std::string::npos) << "no RAM step after the failed one";
    EXPECT_EQ(sent.find("r"), std::string::npos) << "no flash read was tried";
    EXPECT_TRUE(rig.monitor().sampling_gate_open());

    ReportMemory none;
    const ReportTexts texts =
        FormatDiagnosticReport(none, "Dec 14, 2026 15:40:12", listing(*rig.doc));
    EXPECT_EQ(readFile(report.TextPath(name)), texts.text);
    EXPECT_EQ(readFile(report.HtmlPath(name)), texts.html);
    for (const char* failed : {OperatingStateFailedText, DynamicLearnFailedText,
                               InitialLearnFailedText, OneTimeAdaptiveFailedText})
        EXPECT_NE(texts.text.find(failed), std::string::npos) << failed;
}

TEST(DiagnosticReportSim, NothingIsReadWhenTheFilesCannotBeCreated) {
    ReportRig rig;
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("6SpeedRWD.def"));
    rig.pcSent();
    // The directory does not exist, so creating the files fails before the controller is asked for
    // anything. The name is still completed with the time stamp.
    CDiagnosticReport report(*rig.doc, rig.dir.path() + "/missing", fixedTime);
    std::string name = CDiagnosticReport::BaseName;
    EXPECT_FALSE(report.WriteDiagnosticReport(name));
    EXPECT_EQ(name, "DiagnosticReport_Dec14,2026_15.40.12");
    EXPECT_EQ(rig.pcSent(), "");
    EXPECT_TRUE(rig.notifier.messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(rig.dir.path()));
}

} // namespace
