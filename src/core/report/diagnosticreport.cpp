/*
 * Writes the controller's state as a text file and an HTML file. Both outputs are opened first,
 * then four memory regions are read while one link hold is in force, and only then are the bytes
 * and the variable listing formatted, written and committed. The reads share one failure flag:
 * after the first failed region the later ones stay unread, but the report is still written. The
 * completeness flag, not the result of the write, therefore tells a full report from a partial
 * one.
 */
#include "report/diagnosticreport.h"

#include "base/atomicfile.h"
#include "base/userchoices.h"
#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "transfer/calibrationtransfer.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

namespace {

constexpr const char* Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The fixed table keeps the names English under every locale, which strftime would not. The clamp
// keeps the index inside the table, so a tm_mon of 12 gives "Dec".
const char* monthName(const std::tm& time) {
    return Months[std::clamp(time.tm_mon, 0, 11)];
}

// The region reads ask the user nothing.
class NoChoices : public UserChoices {
public:
    int SelectTable(std::uint16_t, bool) override { return TableChoiceCancel; }
    int ChooseTransmissionType(const std::vector<std::string>&) override { return -1; }
    bool SaveModified(const std::string&) override { return false; }
    bool WriteWithoutTransmissionType() override { return false; }
};

} // namespace

std::tm LocalTimeNow() {
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    return local;
}

CDiagnosticReport::CDiagnosticReport(CGDXDoc& doc, std::string directory, ReportClock clock)
    : doc_(doc), directory_(std::move(directory)), clock_(std::move(clock)) {
    // Calling an empty std::function throws std::bad_function_call, so a null clock is replaced
    // here, once, before either use.
    if (!clock_)
        clock_ = LocalTimeNow;
}

std::string CDiagnosticReport::NameSuffix(const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "_%s%02d,%04d_%02d.%02d.%02d", monthName(t), t.tm_mday,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string CDiagnosticReport::RunTimeText(const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %04d %02d:%02d:%02d", monthName(t), t.tm_mday,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string CDiagnosticReport::TextPath(const std::string& name) const {
    return directory_ + "/" + name + ".txt";
}

std::string CDiagnosticReport::HtmlPath(const std::string& name) const {
    return directory_ + "/" + name + ".html";
}

ReportMemory CDiagnosticReport::readMemory(std::string& runTime) {
    using namespace ReportLayout;
    NoChoices noChoices;
    CalibrationTransfer transfer(doc_, noChoices);
    ReportMemory memory;
    bool gone = false;
    // Reads one region unless an earlier one failed; stops at its first failed step.
    const auto read = [&](ReportRegion& region, bool flash, int address) {
        if (gone)
            return;
        const int length = static_cast<int>(region.bytes.size());
        // Only a result of 1 counts as a full read; every other value marks the region, and
        // through it the rest of the report, as failed.
        region.ok =
            (flash
                 ? transfer.ReadFlashRegion(region.bytes, address, length, RegionFailure::Stop)
                 : transfer.ReadRamRegion(region.bytes, address, length, RegionFailure::Stop)) == 1;
        gone = !region.ok;
    };

    CXCU_Monitor::LinkHold hold = transfer.HoldLink();
    doc_.ShowStatusText(ReadingText);
    read(memory.operatingState, false, OperatingStateAddress);
    read(memory.oneTimeAdaptive, true, OneTimeAdaptiveAddress);
    // This is a second call of the clock, so the time inside the report can be later than the one
    // in the file names.
    runTime = RunTimeText(clock_());
    read(memory.dynamicLearn, true, DynamicLearnAddress);
    read(memory.initialLearn, true, InitialLearnAddress);
    readsComplete_ = !gone;
    doc_.ShowStatusText(CompleteText);
    hold.release();
    return memory;
}

bool CDiagnosticReport::WriteDiagnosticReport(std::string& name) {
    readsComplete_ = false;
    // The caller's string is changed before anything can fail, so it carries the suffix even when
    // the result is false.
    name += NameSuffix(clock_());
    AtomicFile text;
    AtomicFile html;
    // Opening comes before the reads, so an unwritable directory is found without touching the
    // controller.
    if (!text.open(TextPath(name)) || !html.open(HtmlPath(name)))
        return false;

    std::string runTime;
    const ReportMemory memory = readMemory(runTime);
    std::ostringstream listing;
    doc_.variables().WriteVariableListing(listing, doc_.GetPathName(), doc_.productDirectory(),
                                          doc_.identity().definitionFileName);
    const ReportTexts report = FormatDiagnosticReport(memory, runTime, listing.str());
    const bool written = text.write(report.text) && html.write(report.html);
    // Both or neither: the second is committed only when the first was.
    return written && text.commit() && html.commit();
}
